// Text forms of times: named templates ("YMD", "YDOY", "KOVI") and the filling
// of a template's keywords (YYYY, YY, DOY, MON, MN, DD, hh, mm, ss, runs of f,
// IJD, RJD, JEPOCH) from a broken-down time. The calendar arithmetic that
// produces the broken-down time belongs to the time library; messages stamp
// the clock time through the same filling.
#pragma once

#include <string>
#include <string_view>

namespace hv::util {

struct TimeFields {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // day of month
    int doy = 1;   // integer day of year
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0.0;     // fraction of the second, already rounded by the caller
    bool has_fraction = false; // false: runs of "f" are left as they stand
    double jd = 2451544.5;     // Julian date
    double jepoch = 2000.0;    // Julian epoch
};

// Expands a template name: blank or "YMD..." gives "YYYY/MN/DD hh:mm:ss",
// "YDOY..." "YYYY/DOY hh:mm:ss", "KOVI..." "YYYY_DOY_hhmmss", each followed by
// the rest of the name; any other name is itself the template.
std::string time_template_expand(std::string_view name);

// Number of characters in the first run of "f" in a template (0 if none).
int time_template_fraction_digits(std::string_view tmpl);

// Writes the fields into the (expanded) template; every number has leading zeros.
std::string time_template_fill(std::string_view tmpl, const TimeFields& t);

// The three-letter month name of month 1..12 (clamped).
std::string_view month_name(int month);

// The computer clock's local date and time, to whole seconds.
TimeFields clock_fields();
// The same into T; false (T untouched) when the clock gives no date.
bool read_clock(TimeFields& t);

} // namespace hv::util
