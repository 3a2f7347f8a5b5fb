// The Sun's geometric position from Newcomb's theory (without the planetary
// and lunar perturbations) and Greenwich mean sidereal time.
#pragma once

#include "time/timevalue.h"

namespace hv::time {

// Sun's ecliptic longitude RLNG (degrees, 0..360), latitude RLAT (arcseconds,
// always 0 in this theory) and distance RAU (AU), mean ecliptic and equinox of
// date. Every ID gives the same unperturbed theory.
void sunnewcomb(int id, int iyr, float doy, double& rlng, double& rlat, double& rau);
void sunnewcomb8(int id, int iyr, double doy, double& rlng, double& rlat, double& rau);
// The same for a time value counted from the origin O.
void time2sunnewcomb(int id, const TimeValue& t, double& rlng, double& rlat, double& rau,
                     const TimeOrigin& o = kOrigin2000);

// Greenwich mean sidereal time in degrees for year IYR (1901..2099, else the
// run ends), integer day of year IDOY and SECONDS of the day.
float t_gst(int iyr, int idoy, float seconds);

} // namespace hv::time
