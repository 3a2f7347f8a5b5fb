// Year and day of year <-> Julian dates (julian, julian8), month and day <->
// day of year (date_doy), and the clock time in UT (local2ut).
#include "time/calendar.h"

#include "time/stop.h"
#include "time/timevalue.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace hv::time {

namespace {
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Base of each kind of day count, added to the days since 2000 January 1, 12 UT.
double count_base(JulianMode id) {
    switch ((static_cast<int>(id) / 10) % 10) {
    case 0: return 2451545.0;
    case 1: return 51544.5;
    default: return 0.5;
    }
}

// The units digit of the mode: 0 when the date is given, 1 when it is made.
bool makes_date(JulianMode id) { return static_cast<int>(id) % 10 != 0; }

std::string_view month_text(int imonth) { return kMonths.substr(3 * (imonth - 1), 3); }

// Days since 2000 January 1, 12 UT, of a year and day of year.
double days_from_noon(int iyr, double doy) {
    return static_cast<double>(detail::days_to_year(iyr)) + (doy - 1.5);
}

// Splits a day count D (from 2000 January 1, 12 UT) into year, day offset and
// fraction of the day.
void split_days(double d, int& iyr, int& day, double& fraction) {
    const double c = d + 0.5;
    const double k = std::floor(c);
    fraction = c - k;
    detail::year_of_day(static_cast<long long>(k), iyr, day);
}
} // namespace

bool leap_year(int iyr) {
    if (iyr <= 1582) return iyr % 4 == 0;
    return iyr % 4 == 0 && (iyr % 100 != 0 || iyr % 400 == 0);
}

int days_in_year(int iyr) {
    if (iyr == 1582) return 355;
    return leap_year(iyr) ? 366 : 365;
}

namespace detail {

long long days_to_year(int iyr) {
    // Clamping M at the value for 1582 freezes the century terms for all
    // earlier years: that is the Julian calendar before the reform.
    const long long n = iyr > 2000 ? iyr - 2001LL : iyr - 2000LL;
    const long long m = std::max(n, -418LL);
    long long l = n / 4 - m / 100 + m / 400;
    if (iyr > 2000) ++l;
    long long d = 365LL * iyr - 730000 + l;
    if (iyr <= 1582) d += 10;
    return d;
}

void year_of_day(long long k, int& iyr, int& day) {
    // Dividing by 366 never overshoots: the search approaches the year from
    // the side of 2000 and ends within a year of the date.
    long long f = 0;
    long long r = k;
    while (std::llabs(r) > 365) {
        f += r / 366;
        const long long n = f > 0 ? f - 1 : f;
        const long long m = std::max(n, -418LL);
        long long l = n / 4 - m / 100 + m / 400;
        if (f > 0) ++l;
        r = k - 365 * f - l;
        if (f <= -418) r -= 10;
    }
    long long y;
    if (r >= 0) {
        y = 2000 + f;
    } else {
        y = 1999 + f;
        if (y == 1582) {
            r += 355;
            if (r < 0) y = 1581;
        }
        if (r < 0) r += 365 + (leap_year(static_cast<int>(y)) ? 1 : 0);
    }
    if (r == days_in_year(static_cast<int>(y))) {
        ++y;
        r = 0;
    }
    iyr = static_cast<int>(y);
    day = static_cast<int>(r);
}

int month_length(int iyr, int imonth) {
    if (imonth == 2) return leap_year(iyr) ? 29 : 28;
    return kDays[imonth - 1];
}

void month_of_doy(int iyr, int idoy, int& imonth, int& iday) {
    int m = 1;
    int rest = idoy;
    for (;;) {
        const int len = (iyr == 1582 && m == 10) ? 21 : month_length(iyr, m);
        if (rest <= len || m == 12) break;
        rest -= len;
        ++m;
    }
    if (iyr == 1582 && m == 10 && rest > 4) rest += 10;
    imonth = m;
    iday = rest;
}

} // namespace detail

void julian(JulianMode id, int& iyr, float& doy, double& xjd, double& yr) {
    double d8 = doy;
    julian8(id, iyr, d8, xjd, yr);
    if (makes_date(id)) doy = static_cast<float>(d8);
}

void julian8(JulianMode id, int& iyr, double& doy, double& xjd, double& yr) {
    const double base = count_base(id);
    if (!makes_date(id)) {
        const double d = days_from_noon(iyr, doy);
        xjd = base + d;
        yr = 2000.0 + d / 365.25;
        return;
    }
    const double d = xjd - base;
    yr = 2000.0 + d / 365.25;
    int day = 0;
    double fraction = 0.0;
    split_days(d, iyr, day, fraction);
    doy = day + 1 + fraction;
}

std::string_view date_doy_fault(DateDoy id, int iyr, std::string_view cmonth, int imonth, int iday,
                                int idoy) {
    if (id != DateDoy::doy_from_date && id != DateDoy::date_from_doy) return "invalid ID";
    if (id == DateDoy::doy_from_date) {
        const std::string name = hv::util::upper(hv::util::trimmed(cmonth));
        for (int m = 1; m <= 12; ++m)
            if (name == month_text(m)) imonth = m;
        if (imonth < 1 || imonth > 12) return "invalid month";
        if (iday < 1 || iday > detail::month_length(iyr, imonth)) return "invalid iDay";
        int n = iday;
        for (int m = 1; m < imonth; ++m) n += detail::month_length(iyr, m);
        if (iyr == 1582 && n >= 278 && n <= 287) return "date in gap between calendars";
        return {};
    }
    if (idoy < 1 || idoy > (leap_year(iyr) ? 366 : 365)) return "invalid iDoy";
    if (iyr == 1582 && idoy > 355) return "invalid iDoy for 1582";
    return {};
}

void date_doy(DateDoy id, int iyr, std::string& cmonth, int& imonth, int& iday, int& idoy) {
    if (const auto fault = date_doy_fault(id, iyr, cmonth, imonth, iday, idoy); !fault.empty())
        detail::stop_direct("DATE_DOY: " + std::string(fault));
    if (id == DateDoy::doy_from_date) {
        hv::util::uppercase(cmonth);
        const auto name = hv::util::trimmed(cmonth);
        for (int m = 1; m <= 12; ++m)
            if (name == month_text(m)) imonth = m;
        cmonth = month_text(imonth);
        int n = iday;
        for (int m = 1; m < imonth; ++m) n += detail::month_length(iyr, m);
        if (iyr == 1582 && n >= 288) n -= 10;
        idoy = n;
        return;
    }
    detail::month_of_doy(iyr, idoy, imonth, iday);
    cmonth = month_text(imonth);
}

void local2ut(int ioffut, int& iyr, float& doy) {
    TimeValue t{};
    time2local2ut(ioffut, t);
    DayUnits doyt{};
    time2ydoy(TimeDir::from_time, t, iyr, doyt);
    doy = static_cast<float>(doyt[0] + static_cast<double>(doyt[1]) / time2units());
}

} // namespace hv::time
