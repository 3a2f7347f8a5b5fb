// Nagoya IPS files: one line per observation, giving the point of closest
// approach of the line of sight and its Carrington coordinates directly.
// Layout (A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5), 66 characters: source name,
// two-digit year, month, day, UT hours, distance of the point from the Sun
// (AU), its heliocentric ecliptic latitude and longitude minus the Earth's,
// its Carrington latitude and longitude, the rotation of that longitude,
// velocity (km/s), velocity error (not used) and g-value.
#pragma once

#include "readers/ips.h"

namespace hv::readers {

// Reads the next line of unit IU into the Nagoya buffer (IFIRST 1 starts the
// line count of a new file). Result ips_read::kOk, kEnd, or kBad with WHY
// naming the field that holds no number.
int ireadnagoyan8(int iu, int ifirst, std::string& why);

// Turns the buffered line into OUT; result ips_process::kSkip (no velocity,
// or a time outside the table), kCandidate, or kStop (past XCEND).
int iprocessnagoyan8(int ncar, const double* jdcar, int icar, float xcend, float rrs,
                     IpsSource& out);

inline constexpr IpsStation kNagoya{ireadnagoyan8, iprocessnagoyan8};

} // namespace hv::readers
