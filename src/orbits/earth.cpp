// The Earth's heliographic longitude from the Sun's position (earth, earth8,
// hlngearth). A closed formula: the Carrington table build calls it thousands
// of times at every start.
#include "orbits/earth.h"

#include "time/frames.h"
#include "time/sun.h"

#include <cmath>

namespace hv::orbits {

float earth_ecliptic(int iyr, float doy) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::sunnewcomb(hv::time::SunTheory::unperturbed, iyr, doy, rlng, rlat, rau);
    return std::fmod(static_cast<float>(rlng) + 180.0f, 360.0f);
}

float earth_ecliptic8(int iyr, double doy) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, rlng, rlat, rau);
    return std::fmod(static_cast<float>(rlng) + 180.0f, 360.0f);
}

float earth(int iyr, float doy) {
    float lng = earth_ecliptic(iyr, doy);
    float lat = 0.0f; // minus the solar B-angle; not needed here
    hv::time::ecliptic_heliographic(hv::time::FrameDir::from_ecliptic, iyr, doy, lng, lat);
    return lng;
}

float earth8(int iyr, double doy) {
    float lng = earth_ecliptic8(iyr, doy);
    float lat = 0.0f;
    hv::time::ecliptic_heliographic8(hv::time::FrameDir::from_ecliptic, iyr, doy, lng, lat);
    return lng;
}

double hlngearth(const hv::time::TimeValue& t, const hv::time::TimeOrigin& o) {
    double rlng = 0.0, rlat = 0.0, rau = 0.0;
    hv::time::time2sunnewcomb(hv::time::SunTheory::unperturbed, t, rlng, rlat, rau, o);
    double lng = std::fmod(rlng + 180.0, 360.0);
    double lat = 0.0;
    hv::time::time2eclipticheliographic(hv::time::FrameDir::from_ecliptic, t, lng, lat, o);
    return lng;
}

} // namespace hv::orbits
