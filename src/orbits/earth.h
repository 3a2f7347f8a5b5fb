// The Earth's heliographic longitude: the hand of the Carrington clock and the
// position function the Carrington routines are given.
#pragma once

#include "time/timevalue.h"

namespace hv::orbits {

// Heliographic (Carrington) longitude of the Earth in degrees (0..360) at IYR,
// DOY.
float earth(int iyr, float doy);
float earth8(int iyr, double doy);
// The Earth's ecliptic longitude in degrees (0..360) at IYR, DOY.
float earth_ecliptic(int iyr, float doy);
float earth_ecliptic8(int iyr, double doy);
// The same for a time value counted from the origin O, in 8-byte reals.
double hlngearth(const hv::time::TimeValue& t,
                 const hv::time::TimeOrigin& o = hv::time::kOrigin2000);

} // namespace hv::orbits
