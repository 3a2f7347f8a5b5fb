// Pieces shared by the station record routines (nagoya.cpp, ooty.cpp).
#pragma once

#include "readers/ips.h"

#include <istream>
#include <string>

namespace hv::readers::detail {

// Factor that turns a travel distance in AU divided by a speed in km/s into
// Carrington rotations.
inline constexpr double kAuPerKmsInRotations = 68.2134744988644;

// The next line of unit IU of UNITS, without its end-of-line; false at end of
// file.
bool next_line(util::Units& units, int iu, std::string& line);

// True when IYR, IMONTH, IDAY is a date of the calendar; otherwise WHY says
// what is wrong with it ("invalid month (year 1998, month 13, day 1)"), so
// that the line is reported and skipped like any other damaged line.
bool valid_date(int iyr, int imonth, int iday, std::string& why);

// The common start of the process routines: the day of year of the line's
// date (IYR, IMONTH, IDAY) and time of day UT (hours), the Earth's Carrington
// variable then, and the Sun's longitude and distance. Returns kSkip for a
// time outside the JDCar table, kStop for one past XCEND, else kCandidate.
int observation_time(int iyr, int imonth, int iday, float ut, int ncar, const double* jdcar,
                     float xcend, IpsSource& out);

// A difference of right ascension brought into -180..180.
float wrap_dra(float dra);

} // namespace hv::readers::detail
