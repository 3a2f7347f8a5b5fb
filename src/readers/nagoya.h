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

// A reader of Nagoya lines: ireadnagoyan8 and iprocessnagoyan8 on a buffer of
// its own. IREAD gives ips_read::kOk, kEnd, or kBad with WHY naming the field
// that holds no number (IFIRST 1 starts the line count of a new file);
// IPROCESS gives ips_process::kSkip (no velocity, or a time outside the
// table), kCandidate, or kStop (past XCEND).
std::unique_ptr<IpsLineReader> nagoyareader();

inline constexpr IpsStation kNagoya{nagoyareader};

} // namespace hv::readers
