// Rotations between the ecliptic, equatorial and heliographic (Carrington)
// frames, and the general rotation of a point on the sphere they are built on.
// Angles in degrees; longitudes come out in 0..360.
#pragma once

#include "time/timevalue.h"

namespace hv::time {

// Rotates the point (PHI, THETA) in place: the new pole lies BETA degrees from
// the old pole towards old longitude ALFA, and the old longitude ALFA + 90
// receives new longitude 90 - GAMMA. A latitude beyond +-90 ends the run.
void rotate(float alfa, float beta, float gamma, float& phi, float& theta);
void rotated(double alfa, double beta, double gamma, double& phi, double& theta);

// ID 0: ecliptic -> equatorial (right ascension, declination); ID 1: back.
void ecliptic_equator(int id, int iyr, float doy, float& rlng, float& rlat);
void ecliptic_equator8(int id, int iyr, double doy, float& rlng, float& rlat);

// ID 0: ecliptic -> heliographic; ID 1: back. Another ID ends the run.
void ecliptic_heliographic(int id, int iyr, float doy, float& rlng, float& rlat);
void ecliptic_heliographic8(int id, int iyr, double doy, float& rlng, float& rlat);
// The same for a time value counted from the origin O, all in 8-byte reals
// (ID 0 forward, else back).
void time2eclipticheliographic(int id, const TimeValue& t, double& rlng, double& rlat,
                               const TimeOrigin& o = kOrigin2000);

} // namespace hv::time
