// Time values: exact times as a pair of 4-byte integers, whole days since the
// process-wide origin and units since the start of that day. The origin record
// (its day and units relative to 2000 January 1, 0 UT, and the units per day)
// starts as (0, 0, 86400000): milliseconds since 2000 January 1, 0 UT.
//
// A time value is standard when 0 <= units < units per day; every routine that
// builds one standardises it. Text forms go through the named templates of
// util/timetext.h ("YMD", "YDOY", "KOVI" or a template given as it stands).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace hv::time {

using TimeValue = std::array<int, 2>; // [0] days since the origin, [1] units of the day
using TimeOrigin =
    std::array<int, 3>;         // [0] day, [1] units (from 2000 January 1, 0 UT), [2] units per day
using Hms = std::array<int, 4>; // hours, minutes, seconds, remaining units
using DayUnits = std::array<int, 2>; // integer day (of year or of month), units of the day

// The current origin record.
void time2getorigin(TimeOrigin& o);
void time2putorigin(const TimeOrigin& o);
// Make a fixed origin current and then change its units per day to U (0 keeps
// milliseconds), or return the fixed origin's record.
void time2setorigin2000(int u);
void time2getorigin2000(TimeOrigin& o);
void time2setoriginmjd(int u);
void time2getoriginmjd(TimeOrigin& o);
void time2setoriginjd(int u);
void time2getoriginjd(TimeOrigin& o);

int time2units();
// Changes the units per day of the current origin to U (0 leaves them).
void time2changeunits(int u);
// T1 counted in U1 units per day, expressed in U2 units per day.
void time2convertunits(int u1, int u2, const TimeValue& t1, TimeValue& t2);

void time2standardize(const TimeValue& t1, TimeValue& t2);
void time2add(const TimeValue& t1, const TimeValue& t2, TimeValue& t3);   // T3 = T1 + T2
void time2delta(const TimeValue& t1, const TimeValue& t2, TimeValue& t3); // T3 = T1 - T2
void time1to2(int n, TimeValue& t);
void time2to1(const TimeValue& t, int& n);

// ID 0: days from T; ID 1: T from DAYS.
void time2day(int id, TimeValue& t, float& days);
void time2day8(int id, TimeValue& t, double& days);
// ID 0: hours, minutes, seconds and units of the day part of T; ID 1: T from them.
void time2hms(int id, TimeValue& t, Hms& hms);
// ID 0: year and (day of year, units) of T; ID 1: T from them.
void time2ydoy(int id, TimeValue& t, int& iyr, DayUnits& doyt);
// ID 0: year, month and (day of month, units) of T; ID 1: T from them.
// Invalid dates end the run.
void time2ymd(int id, TimeValue& t, int& iyr, int& imon, DayUnits& dayt);

// Re-express a time value between the current origin and the JD, MJD or 2000
// origin: ID 0 from the current origin to the other, ID 1 back.
void time2jd(int id, const TimeValue& t1, TimeValue& t2);
void time2mjd(int id, const TimeValue& t1, TimeValue& t2);
void time2twothousand(int id, const TimeValue& t1, TimeValue& t2);

// ID 0: Julian epoch of T; ID 2: the same counted from 2000; ID 1: T from an
// epoch; ID 3: T from an epoch counted from 2000.
void time2jepoch(int id, TimeValue& t, double& epoch);

// The computer clock's local date and time (whole seconds).
void time2system(TimeValue& t);
// The clock time plus IOFFUT hours.
void time2local2ut(int ioffut, TimeValue& t);
// T1 rounded to a multiple of the interval HMS (halves away from zero).
void time2round(const Hms& hms, const TimeValue& t1, TimeValue& t2);

std::string time2template(std::string_view name);
std::string time2str(std::string_view name, const TimeValue& t);
// Reads TEXT with the template NAME. An unreadable field ends the run.
void time2split(std::string_view name, std::string_view text, TimeValue& t);

std::string_view time2dow(const TimeValue& t);
int time2month(std::string_view cmon);
std::string_view time2monthstr(int imon);

} // namespace hv::time
