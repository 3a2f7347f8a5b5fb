// Time values: origin records, units, standard form, arithmetic and the
// conversions to days, hours-minutes-seconds, calendar dates and epochs.
#include "time/timevalue.h"

#include "time/calendar.h"
#include "time/stop.h"
#include "util/say.h"
#include "util/timetext.h"

#include <cmath>
#include <cstdint>

namespace hv::time {

namespace {
constexpr int kMs = 86400000;
constexpr TimeOrigin kOriginMjd{-51544, 0, kMs};
// Its units part is half of kMs, so this origin's day begins at noon relative to 2000 January 1, 0
// UT.
constexpr TimeOrigin kOriginJd{-2451545, 43200000, kMs};

// Standard form of (days, units) with U units per day; wide integers so that a
// sum of two standard values cannot overflow on the way.
TimeValue standard(std::int64_t days, std::int64_t units, std::int64_t u) {
    // C++ % truncates towards zero, so a negative remainder borrows one more day: units -1 with u
    // 1000 give (days - 1, 999), and 2500 gives (days + 2, 500).
    const std::int64_t r = units % u;
    if (r < 0) {
        days += units / u - 1;
        units = u + r;
    } else {
        days += units / u;
        units = r;
    }
    return {static_cast<int>(days), static_cast<int>(units)};
}

TimeValue standard(std::int64_t days, std::int64_t units, const TimeOrigin& o) {
    return standard(days, units, std::int64_t{o[2]});
}

// Moves T from the fixed origin FIXED to the origin O (ID 1) or back (ID 0).
void change_origin(int id, const TimeOrigin& fixed, const TimeValue& t1, TimeValue& t2,
                   const TimeOrigin& o) {
    TimeValue other{};
    // The fixed origin rewritten in O's units, minus O itself, is the fixed origin's offset from
    // O, which ID 0 subtracts: from the 2000 origin to the MJD one dd is -51544, so ID 0 adds
    // 51544 days.
    time2convertunits(fixed[2], o[2], {fixed[0], fixed[1]}, other);
    const std::int64_t dd = std::int64_t{other[0]} - o[0];
    const std::int64_t du = std::int64_t{other[1]} - o[1];
    if (id == 0)
        t2 = standard(t1[0] - dd, t1[1] - du, o);
    else
        t2 = standard(t1[0] + dd, t1[1] + du, o);
}

// Day of year of a month and day, with the reform gap of 1582.
int doy_of_date(int iyr, int imon, int iday) {
    if (imon < 1 || imon > 12) detail::stop_direct("Time2YMD: invalid month");
    if (iday < 1 || iday > detail::month_length(iyr, imon))
        detail::stop_direct("Time2YMD: invalid day of month");
    int n = iday;
    // n is the day of year as if no days were dropped; in 1582 the ten values 278..287 end the run
    // and later values move down by ten, so 288 becomes 278.
    for (int m = 1; m < imon; ++m) n += detail::month_length(iyr, m);
    if (iyr == 1582) {
        if (n >= 278 && n <= 287) detail::stop_direct("Time2YMD: date in gap between calendars");
        if (n >= 288) n -= 10;
    }
    return n;
}
} // namespace

void time2getorigin(TimeOrigin& o, const TimeOrigin& origin) { o = origin; }
void time2putorigin(const TimeOrigin& o, TimeOrigin& origin) { origin = o; }
TimeOrigin time2setorigin2000(int u) { return time2changeunits(u, kOrigin2000); }
void time2getorigin2000(TimeOrigin& o) { o = kOrigin2000; }
TimeOrigin time2setoriginmjd(int u) { return time2changeunits(u, kOriginMjd); }
void time2getoriginmjd(TimeOrigin& o) { o = kOriginMjd; }
TimeOrigin time2setoriginjd(int u) { return time2changeunits(u, kOriginJd); }
void time2getoriginjd(TimeOrigin& o) { o = kOriginJd; }

int time2units(const TimeOrigin& o) { return o[2]; }

TimeOrigin time2changeunits(int u, const TimeOrigin& o) {
    // A zero U returns the origin unchanged, which is how the time2setorigin functions keep
    // milliseconds.
    if (u == 0) return o;
    TimeValue own{};
    time2convertunits(o[2], u, {o[0], o[1]}, own);
    return {own[0], own[1], u};
}

void time2convertunits(int u1, int u2, const TimeValue& t1, TimeValue& t2) {
    t2 = t1;
    if (u1 == u2) return;
    // Exact integer scaling when U2 is a multiple of U1, e.g. 1000 to 86400000 multiplies by
    // 86400; otherwise the units are rounded through a double. The day part is copied unchanged.
    if (u2 % u1 == 0)
        t2[1] = static_cast<int>(std::int64_t{t1[1]} * (u2 / u1));
    else
        t2[1] = static_cast<int>(std::llround(u2 * (static_cast<double>(t1[1]) / u1)));
}

void time2standardize(const TimeValue& t1, TimeValue& t2, const TimeOrigin& o) {
    t2 = standard(t1[0], t1[1], o);
}

void time2add(const TimeValue& t1, const TimeValue& t2, TimeValue& t3, const TimeOrigin& o) {
    t3 = standard(std::int64_t{t1[0]} + t2[0], std::int64_t{t1[1]} + t2[1], o);
}

void time2delta(const TimeValue& t1, const TimeValue& t2, TimeValue& t3, const TimeOrigin& o) {
    t3 = standard(std::int64_t{t1[0]} - t2[0], std::int64_t{t1[1]} - t2[1], o);
}

void time1to2(int n, TimeValue& t, const TimeOrigin& o) { t = standard(0, n, o); }

void time2to1(const TimeValue& t, int& n, const TimeOrigin& o) {
    // A plain count holds about 24 days of milliseconds; beyond that it wraps
    // as a 4-byte integer does.
    n = static_cast<int>(static_cast<std::uint32_t>(std::int64_t{t[0]} * o[2] + t[1]));
}

void time2day8(int id, TimeValue& t, double& days, const TimeOrigin& o) {
    const int u = o[2];
    if (id == 1) {
        // trunc moves towards zero, so a negative DAYS leaves a negative fraction for standard to
        // borrow from: -1.25 gives (-2, three quarters of a day).
        const double whole = std::trunc(days);
        t = standard(static_cast<std::int64_t>(whole), std::llround((days - whole) * u), o);
    } else {
        days = t[0] + static_cast<double>(t[1]) / u;
    }
}

void time2day(int id, TimeValue& t, float& days, const TimeOrigin& o) {
    double d = days;
    time2day8(id, t, d, o);
    // With ID 1 DAYS is the input and is left as given.
    if (id != 1) days = static_cast<float>(d);
}

void time2hms(int id, TimeValue& t, Hms& hms, const TimeOrigin& o) {
    const std::int64_t u = o[2];
    // Units per hour, minute and second come from integer division, exact only when U divides
    // evenly.
    const std::int64_t h = u / 24, m = u / 1440, s = u / 86400;
    if (id == 1) {
        // standard carries 24 hours and more into days: 25 hours in milliseconds give (1,
        // 3600000).
        t = standard(0, hms[0] * h + hms[1] * m + hms[2] * s + hms[3], o);
        return;
    }
    const TimeValue st = standard(t[0], t[1], o);
    // Units coarser than an hour, a minute or a second leave those fields 0.
    std::int64_t rest = st[1];
    auto take = [&rest](std::int64_t unit) {
        if (unit == 0) return 0;
        const auto n = static_cast<int>(rest / unit);
        rest %= unit;
        return n;
    };
    // In milliseconds, 3723004 units split into 1 h, 2 min, 3 s and 4 units.
    hms[0] = take(h);
    hms[1] = take(m);
    hms[2] = take(s);
    hms[3] = static_cast<int>(rest);
}

void time2twothousand(int id, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o) {
    change_origin(id, kOrigin2000, t1, t2, o);
}
void time2mjd(int id, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o) {
    change_origin(id, kOriginMjd, t1, t2, o);
}
void time2jd(int id, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o) {
    change_origin(id, kOriginJd, t1, t2, o);
}

void time2ydoy(int id, TimeValue& t, int& iyr, DayUnits& doyt, const TimeOrigin& o) {
    if (id == 1) {
        // The year's day count from detail::days_to_year plus the 1-based day of year, less one,
        // is built against the 2000 origin and then moved to O.
        const TimeValue t2k = standard(detail::days_to_year(iyr) + doyt[0] - 1, doyt[1], o);
        time2twothousand(1, t2k, t, o);
        return;
    }
    TimeValue t2k{};
    time2twothousand(0, t, t2k, o);
    int day = 0;
    detail::year_of_day(t2k[0], iyr, day);
    // year_of_day gives a 0-based day, hence the + 1.
    doyt = {day + 1, t2k[1]};
}

void time2ymd(int id, TimeValue& t, int& iyr, int& imon, DayUnits& dayt, const TimeOrigin& o) {
    if (id == 1) {
        DayUnits doyt{doy_of_date(iyr, imon, dayt[0]), dayt[1]};
        time2ydoy(1, t, iyr, doyt, o);
        return;
    }
    DayUnits doyt{};
    time2ydoy(0, t, iyr, doyt, o);
    // These checks end the run before month_of_doy sees a day outside the year; 1582 has 355 days
    // because doy_of_date drops ten.
    if (doyt[0] < 1 || doyt[0] > (leap_year(iyr) ? 366 : 365))
        detail::stop_direct("Time2YMD: invalid iDoy");
    if (iyr == 1582 && doyt[0] > 355) detail::stop_direct("Time2YMD: invalid iDoy for 1582");
    int iday = 0;
    detail::month_of_doy(iyr, doyt[0], imon, iday);
    dayt = {iday, doyt[1]};
}

void time2jepoch(int id, TimeValue& t, double& epoch, const TimeOrigin& o) {
    if (id % 2 == 1) {
        // Epochs are offset by half a day: epoch 2000.0 is day 0.5 from 2000 January 1, 0 UT, and
        // 2001.0 is day 365.75; the reverse path below subtracts the 0.5 again.
        double days = (id == 3 ? epoch : epoch - 2000.0) * 365.25 + 0.5;
        TimeValue t2k{};
        time2day8(1, t2k, days, o);
        time2twothousand(1, t2k, t, o);
        return;
    }
    TimeValue t2k{};
    time2twothousand(0, t, t2k, o);
    double days = 0.0;
    time2day8(0, t2k, days, o);
    epoch = (days - 0.5) / 365.25;
    if (id != 2) epoch += 2000.0;
}

void time2system(TimeValue& t, const TimeOrigin& o) {
    hv::util::TimeFields f;
    // If the clock cannot be read, the fields are reset with the year 2004 and the run goes on
    // after a console message.
    if (!hv::util::read_clock(f)) {
        f = hv::util::TimeFields{};
        f.year = 2004;
        hv::util::console_out() << "OSSystemTime: returning bogus system time "
                                << hv::util::time_template_fill("YYYY/MN/DD hh:mm:ss", f) << '\n';
    }
    // Two-digit years are taken as 20xx.
    if (f.year < 100) f.year += 2000;
    int iyr = f.year, imon = f.month;
    DayUnits dayt{f.day, 0};
    TimeValue date{};
    time2ymd(1, date, iyr, imon, dayt, o);
    Hms hms{f.hour, f.minute, f.second, 0};
    TimeValue clock{};
    time2hms(1, clock, hms, o);
    time2add(date, clock, t, o);
}

void time2local2ut(int ioffut, TimeValue& t, const TimeOrigin& o) {
    TimeValue now{};
    time2system(now, o);
    Hms hms{ioffut, 0, 0, 0};
    TimeValue offset{};
    time2hms(1, offset, hms, o);
    // IOFFUT is added as hours; a negative value subtracts, with standard borrowing from the day.
    time2add(now, offset, t, o);
}

void time2round(const Hms& hms, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o) {
    TimeValue d{};
    Hms h = hms;
    time2hms(1, d, h, o);
    TimeValue t = t1;
    int iyr = 0;
    DayUnits doyt{};
    time2ydoy(0, t, iyr, doyt, o);
    // Only two kinds of interval round: less than a day with a units part, or whole days alone;
    // any other interval, zero included, returns T1 in standard form. Rounding up can reach a full
    // day, e.g. 86000000 ms to the hour gives 86400000, which time2ydoy carries into the next day.
    if (d[0] == 0 && d[1] != 0) {
        doyt[1] = static_cast<int>(std::llround(static_cast<double>(doyt[1]) / d[1]) * d[1]);
    } else if (d[0] != 0 && d[1] == 0) {
        const double day = doyt[0] + static_cast<double>(doyt[1]) / o[2];
        // Whole days round the day of year counted from 0: doy 10.6 with 7 days gives 14, and doy
        // 3 gives 0, one day before doy 1.
        doyt = {static_cast<int>(std::llround(day / d[0]) * d[0]), 0};
    }
    time2ydoy(1, t2, iyr, doyt, o);
}

std::string_view time2dow(const TimeValue& t, const TimeOrigin& o) {
    static constexpr std::string_view kNames[7] = {"SAT", "SUN", "MON", "TUE", "WED", "THU", "FRI"};
    TimeValue t2k{};
    time2twothousand(0, t, t2k, o);
    // % is negative for days before 2000, so 7 is added back: day -1 gives index 6.
    int k = t2k[0] % 7;
    if (k < 0) k += 7;
    return kNames[k];
}

int time2month(std::string_view cmon) {
    std::string name(cmon);
    for (auto& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The match ignores case and trailing blanks but not leading ones; no match gives 0.
    for (int m = 12; m >= 1; --m)
        if (name == hv::util::month_name(m)) return m;
    return 0;
}

std::string_view time2monthstr(int imon) { return hv::util::month_name(imon); }

} // namespace hv::time
