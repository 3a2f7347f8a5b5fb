// Time values: exact times as a pair of 4-byte integers, whole days since an
// origin and units since the start of that day. An origin record holds the
// origin's day and units relative to 2000 January 1, 0 UT, and the units per
// day. It is a value the caller holds: every routine whose result depends on it
// takes it as its last argument, and without one counts in the program's own
// origin, kOrigin2000 = (0, 0, 86400000): milliseconds since 2000 January 1,
// 0 UT. Routines that make an origin return the new record and change nothing.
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

// The program's own origin: milliseconds since 2000 January 1, 0 UT.
inline constexpr TimeOrigin kOrigin2000{0, 0, 86400000};

// The record a caller holds, read and replaced: time2getorigin copies ORIGIN
// (the program's own when none is given) into O, time2putorigin stores O in
// the caller's ORIGIN.
void time2getorigin(TimeOrigin& o, const TimeOrigin& origin = kOrigin2000);
void time2putorigin(const TimeOrigin& o, TimeOrigin& origin);
// A fixed origin with its units per day changed to U (0 keeps milliseconds),
// or the fixed origin's record.
TimeOrigin time2setorigin2000(int u);
void time2getorigin2000(TimeOrigin& o);
TimeOrigin time2setoriginmjd(int u);
void time2getoriginmjd(TimeOrigin& o);
TimeOrigin time2setoriginjd(int u);
void time2getoriginjd(TimeOrigin& o);

int time2units(const TimeOrigin& o = kOrigin2000);
// The origin O counted in U units per day (0 leaves it as it is): its own
// units part is converted to U.
TimeOrigin time2changeunits(int u, const TimeOrigin& o = kOrigin2000);
// T1 counted in U1 units per day, expressed in U2 units per day.
void time2convertunits(int u1, int u2, const TimeValue& t1, TimeValue& t2);

void time2standardize(const TimeValue& t1, TimeValue& t2, const TimeOrigin& o = kOrigin2000);
// T3 = T1 + T2
void time2add(const TimeValue& t1, const TimeValue& t2, TimeValue& t3,
              const TimeOrigin& o = kOrigin2000);
// T3 = T1 - T2
void time2delta(const TimeValue& t1, const TimeValue& t2, TimeValue& t3,
                const TimeOrigin& o = kOrigin2000);
void time1to2(int n, TimeValue& t, const TimeOrigin& o = kOrigin2000);
void time2to1(const TimeValue& t, int& n, const TimeOrigin& o = kOrigin2000);

// ID 0: days from T; ID 1: T from DAYS.
void time2day(int id, TimeValue& t, float& days, const TimeOrigin& o = kOrigin2000);
void time2day8(int id, TimeValue& t, double& days, const TimeOrigin& o = kOrigin2000);
// ID 0: hours, minutes, seconds and units of the day part of T; ID 1: T from them.
void time2hms(int id, TimeValue& t, Hms& hms, const TimeOrigin& o = kOrigin2000);
// ID 0: year and (day of year, units) of T; ID 1: T from them.
void time2ydoy(int id, TimeValue& t, int& iyr, DayUnits& doyt, const TimeOrigin& o = kOrigin2000);
// ID 0: year, month and (day of month, units) of T; ID 1: T from them.
// Invalid dates end the run.
void time2ymd(int id, TimeValue& t, int& iyr, int& imon, DayUnits& dayt,
              const TimeOrigin& o = kOrigin2000);

// Re-express a time value between the origin O and the JD, MJD or 2000
// origin (each counted in O's units): ID 0 from O to the other, ID 1 back.
void time2jd(int id, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o = kOrigin2000);
void time2mjd(int id, const TimeValue& t1, TimeValue& t2, const TimeOrigin& o = kOrigin2000);
void time2twothousand(int id, const TimeValue& t1, TimeValue& t2,
                      const TimeOrigin& o = kOrigin2000);

// ID 0: Julian epoch of T; ID 2: the same counted from 2000; ID 1: T from an
// epoch; ID 3: T from an epoch counted from 2000.
void time2jepoch(int id, TimeValue& t, double& epoch, const TimeOrigin& o = kOrigin2000);

// The computer clock's local date and time (whole seconds).
void time2system(TimeValue& t, const TimeOrigin& o = kOrigin2000);
// The clock time plus IOFFUT hours.
void time2local2ut(int ioffut, TimeValue& t, const TimeOrigin& o = kOrigin2000);
// T1 rounded to a multiple of the interval HMS (halves away from zero).
void time2round(const Hms& hms, const TimeValue& t1, TimeValue& t2,
                const TimeOrigin& o = kOrigin2000);

std::string time2template(std::string_view name);
std::string time2str(std::string_view name, const TimeValue& t, const TimeOrigin& o = kOrigin2000);
// Reads TEXT with the template NAME. An unreadable field ends the run.
void time2split(std::string_view name, std::string_view text, TimeValue& t,
                const TimeOrigin& o = kOrigin2000);

std::string_view time2dow(const TimeValue& t, const TimeOrigin& o = kOrigin2000);
int time2month(std::string_view cmon);
std::string_view time2monthstr(int imon);

} // namespace hv::time
