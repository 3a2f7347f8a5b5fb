// The Earth's heliographic longitude from the Sun's position (earth, earth8,
// hlngearth). A closed formula: the Carrington table build calls it thousands
// of times at every start.
#include "orbits/earth.h"

#include "time/frames.h"
#include "time/sun.h"

#include <cmath>
#include <cstdlib>

namespace hv::orbits {

float earth(int iyr, float doy) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::sunnewcomb(0, std::abs(iyr), doy, rlng, rlat, rau);
    float lng = std::fmod(static_cast<float>(rlng) + 180.0f, 360.0f);
    if (iyr < 0) return lng;
    float lat = 0.0f; // minus the solar B-angle; not needed here
    hv::time::ecliptic_heliographic(0, iyr, doy, lng, lat);
    return lng;
}

float earth8(int iyr, double doy) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::sunnewcomb8(0, std::abs(iyr), doy, rlng, rlat, rau);
    float lng = std::fmod(static_cast<float>(rlng) + 180.0f, 360.0f);
    if (iyr < 0) return lng;
    float lat = 0.0f;
    hv::time::ecliptic_heliographic8(0, iyr, doy, lng, lat);
    return lng;
}

double hlngearth(const hv::time::TimeValue& t, const hv::time::TimeOrigin& o) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::time2sunnewcomb(0, t, rlng, rlat, rau, o);
    double lng = std::fmod(rlng + 180.0, 360.0);
    double lat = 0.0;
    hv::time::time2eclipticheliographic(0, t, lng, lat, o);
    return lng;
}

} // namespace hv::orbits
