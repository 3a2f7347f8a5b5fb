// Time templates: expansion of template names and filling of keywords.
#include "util/timetext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace hv::util {

namespace {
// Indexed by month - 1; month_name clamps the month first.
constexpr std::string_view kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// WIDTH is a minimum: (5, 2) gives "05", and 12345 at width 4 stays "12345".
std::string zero_padded(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}

bool starts(std::string_view s, std::size_t i, std::string_view key) {
    // substr stops at the end of S, so a key that runs past the end simply fails to match.
    return s.substr(i, key.size()) == key;
}

// Days from 1970-01-01 to a Gregorian civil date (proleptic).
long long days_from_civil(int y, int m, int d) {
    // Counts January and February in the previous year, so that a leap day falls at the end of the
    // shifted year.
    y -= m <= 2;
    // Floors negative years into their 400-year era; for example (1970, 1, 1) gives y 1969, era 4,
    // yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
} // namespace

// A month outside 1..12 gives "JAN" or "DEC" instead of indexing outside the table.
std::string_view month_name(int month) { return kMonths[std::clamp(month, 1, 12) - 1]; }

std::string time_template_expand(std::string_view name) {
    const auto blank = name.find_last_not_of(' ') == std::string_view::npos;
    if (blank) return "YYYY/MN/DD hh:mm:ss";
    // Only the prefix is tested, and the rest is kept: "YMD.fff" gives "YYYY/MN/DD hh:mm:ss.fff".
    if (name.substr(0, 3) == "YMD") return "YYYY/MN/DD hh:mm:ss" + std::string(name.substr(3));
    if (name.substr(0, 4) == "YDOY") return "YYYY/DOY hh:mm:ss" + std::string(name.substr(4));
    if (name.substr(0, 4) == "KOVI") return "YYYY_DOY_hhmmss" + std::string(name.substr(4));
    return std::string(name);
}

int time_template_fraction_digits(std::string_view tmpl) {
    const auto b = tmpl.find('f');
    if (b == std::string_view::npos) return 0;
    const auto e = tmpl.find_first_not_of('f', b);
    return static_cast<int>((e == std::string_view::npos ? tmpl.size() : e) - b);
}

std::string time_template_fill(std::string_view s, const TimeFields& t) {
    std::string out;
    out.reserve(s.size() + 16);
    // Two-digit year: 2023 gives 23, and 1999 gives 99.
    const int yy = t.year >= 2000 ? t.year - 2000 : t.year - 1900;
    for (std::size_t i = 0; i < s.size();) {
        // Longer keys are tested before their prefixes ("YYYY" before "YY"), so a four-letter year
        // is not read as two "YY"s; the keys are case-sensitive, so "mm" is minutes and "MN" is
        // the month.
        if (starts(s, i, "YEAR") || starts(s, i, "YYYY")) {
            out += zero_padded(t.year, 4);
            i += 4;
        } else if (starts(s, i, "JEPOCH")) {
            char buf[32];
            // Width 9 with 4 decimals, for example "2000.0000".
            std::snprintf(buf, sizeof buf, "%09.4f", t.jepoch);
            out += buf;
            i += 6;
        } else if (starts(s, i, "IJD")) {
            // The floor of JD: 2460000.5 gives "2460000".
            out += zero_padded(static_cast<long long>(std::floor(t.jd)), 7);
            i += 3;
        } else if (starts(s, i, "RJD")) {
            char buf[32];
            // Width 12 holds a Julian date in the millions with 4 decimals, for example
            // "2451545.0000".
            std::snprintf(buf, sizeof buf, "%012.4f", t.jd);
            out += buf;
            i += 3;
        } else if (starts(s, i, "DOY")) {
            out += zero_padded(t.doy, 3);
            i += 3;
        } else if (starts(s, i, "MON")) {
            out += month_name(t.month);
            i += 3;
        } else if (starts(s, i, "YY")) {
            out += zero_padded(yy, 2);
            i += 2;
        } else if (starts(s, i, "MN")) {
            out += zero_padded(t.month, 2);
            i += 2;
        } else if (starts(s, i, "DD")) {
            out += zero_padded(t.day, 2);
            i += 2;
        } else if (starts(s, i, "hh")) {
            out += zero_padded(t.hour, 2);
            i += 2;
        } else if (starts(s, i, "mm")) {
            out += zero_padded(t.minute, 2);
            i += 2;
        } else if (starts(s, i, "ss")) {
            out += zero_padded(t.second, 2);
            i += 2;
        } else if (s[i] == 'f' && t.has_fraction) {
            auto e = s.find_first_not_of('f', i);
            if (e == std::string_view::npos) e = s.size();
            const int n = static_cast<int>(e - i);
            const double scaled = std::round(t.fraction * std::pow(10.0, n));
            // The digits are capped at 10^n - 1: a fraction of 0.9996 in "fff" rounds to 1000 and
            // is written "999", so the run never outgrows its width.
            const long long digits = std::min(static_cast<long long>(scaled),
                                              static_cast<long long>(std::pow(10.0, n)) - 1);
            out += zero_padded(digits, n);
            i = e;
        } else {
            out += s[i++];
        }
    }
    return out;
}

TimeFields clock_fields() {
    TimeFields t;
    // The result of read_clock is ignored; when the clock gives no date, the defaults (2000-01-01
    // 00:00:00) come back.
    read_clock(t);
    return t;
}

bool read_clock(TimeFields& out) {
    const std::time_t now = std::time(nullptr);
    std::tm lt{};
    // localtime_r fills a local copy, so no shared static tm is touched.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &lt) == nullptr) return false;
    TimeFields t;
    t.year = lt.tm_year + 1900;
    t.month = lt.tm_mon + 1;
    t.day = lt.tm_mday;
    // tm_yday counts from 0, and DOY counts from 1.
    t.doy = lt.tm_yday + 1;
    t.hour = lt.tm_hour;
    t.minute = lt.tm_min;
    t.second = lt.tm_sec;
    t.fraction = 0.0;
    // The clock has no sub-second part, so "f" runs are filled with zeros.
    t.has_fraction = true;
    // 2440587.5 is the Julian date of 1970-01-01 at midnight: 2000-01-01 12:00:00 gives 2440587.5
    // + 10957 + 0.5 = 2451545.0, and so a Julian epoch of exactly 2000.0.
    t.jd = 2440587.5 + static_cast<double>(days_from_civil(t.year, t.month, t.day)) +
           (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    t.jepoch = 2000.0 + (t.jd - 2451545.0) / 365.25;
    // OUT is written only after every step has succeeded, so on failure it is left as it was.
    out = t;
    return true;
}

} // namespace hv::util
