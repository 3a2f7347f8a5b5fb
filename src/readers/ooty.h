// Ooty IPS files: one line per observation, giving the radio source's sky
// position, from which the point of closest approach is computed. Layout
// (2X,3I2,F8.3,2X,A8,1X,2(1X,6I3),F7.2,F7.3,I6,F6.1,2F7.3), 105 characters:
// two-digit year, month, day, UT hours, source name, right ascension and
// declination of 1950 (not used), right ascension (h m s) and declination
// (d m s) of date, elongation, size (not used), velocity (km/s),
// signal-to-noise and scintillation index (not used), g-value.
#pragma once

#include "readers/ips.h"

#include <cstdint>

namespace hv::readers {

// A reader of Ooty lines: ireadootyn8 and iprocessootyn8 on a buffer of its
// own. IREAD gives ips_read::kOk, kEnd, or kBad with WHY naming the field that
// holds no number (IFIRST 1 starts the line count of a new file); IPROCESS
// gives ips_process::kSkip (no positive velocity, or a time outside the
// table), kCandidate, or kStop (past XCEND).
std::unique_ptr<IpsLineReader> ootyreader();

inline constexpr IpsStation kOoty{ootyreader};

// An angle of three fields, each with its own sign: A + (B + C/60)/60, so that
// -10 -30 0 is -10.5 and -10 30 0 is -9.5.
float ooty_angle(std::int32_t a, std::int32_t b, std::int32_t c);

} // namespace hv::readers
