// Rotation of a point on the sphere (rotate, rotated) and the frame changes
// built on it: ecliptic <-> equatorial and ecliptic <-> heliographic.
#include "time/frames.h"

#include "time/calendar.h"
#include "time/stop.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv::time {

namespace {
constexpr double kRad = std::numbers::pi / 180.0;

void rotate_core(const char* tag, double alfa, double beta, double gamma, double& phi,
                 double& theta) {
    if (std::fabs(theta) > 90.0) hv::util::say(tag, "E", "invalid", "latitude");
    const double p = phi - alfa;
    const double st = std::sin(theta * kRad), ct = std::cos(theta * kRad);
    const double sb = std::sin(beta * kRad), cb = std::cos(beta * kRad);
    const double sp = std::sin(p * kRad), cp = std::cos(p * kRad);
    const double z = st * cb + ct * sb * cp;
    double x, y;
    if (std::fabs(z) != 1.0) {
        x = ct * cb * cp - st * sb;
        y = sp * ct;
    } else {
        // On a pole the longitude would be undefined; keep a meaningful one.
        y = sp;
        x = sb == 0.0 ? cp * cb : cp;
    }
    phi = std::fmod(std::fmod(std::atan2(y, x) / kRad - gamma, 360.0) + 360.0, 360.0);
    // Rounding can put z a hair beyond +-1, where arccos has no value.
    theta = 90.0 - std::acos(std::clamp(z, -1.0, 1.0)) / kRad;
}

// Longitude of the ascending node of the solar equator minus 90 degrees, from
// the year as a 4-byte real.
float node_minus_90(int iyr, float doy) {
    const float y = static_cast<float>(iyr) + (doy - 1.0f) / 365.25f;
    return (y - 1850.0f) * 0.5025f / 36.0f - 16.333332f;
}

// Longitude of the Carrington prime meridian term for a Julian date.
double prime_meridian(double jd) {
    const double c = jd - 2398220.0;
    const double r = c - std::trunc(c / 25.38) * 25.38;
    const double f = r / 25.38 + 0.25;
    return 360.0 * (f - std::trunc(f));
}

void heliographic(int id, float a, double d, float& rlng, float& rlat) {
    constexpr float kIncl = 7.25f;
    const auto df = static_cast<float>(d);
    if (id == 0)
        rotate(a, kIncl, df, rlng, rlat);
    else
        rotate(-df, -kIncl, -a, rlng, rlat);
}
} // namespace

void rotated(double alfa, double beta, double gamma, double& phi, double& theta) {
    rotate_core("rotated", alfa, beta, gamma, phi, theta);
}

void rotate(float alfa, float beta, float gamma, float& phi, float& theta) {
    double p = phi, t = theta;
    rotate_core("rotate", alfa, beta, gamma, p, t);
    phi = static_cast<float>(p);
    theta = static_cast<float>(t);
}

void ecliptic_equator(int id, int iyr, float doy, float& rlng, float& rlat) {
    double d8 = doy;
    ecliptic_equator8(id, iyr, d8, rlng, rlat);
}

void ecliptic_equator8(int id, int iyr, double doy, float& rlng, float& rlat) {
    double xjd = 0.0, yr = 0.0;
    julian8(0, iyr, doy, xjd, yr);
    double eps = 23.439291 - 0.00013004 * (yr - 2000.0);
    if (id == 1) eps = -eps;
    // About the direction of the equinox.
    rotate(90.0f, static_cast<float>(eps), -90.0f, rlng, rlat);
}

void ecliptic_heliographic(int id, int iyr, float doy, float& rlng, float& rlat) {
    if (id != 0 && id != 1) detail::stop_direct("ECLIPTIC_HELIOGRAPHIC: invalid ID");
    double xjd = 0.0, yr = 0.0;
    julian(0, iyr, doy, xjd, yr);
    heliographic(id, node_minus_90(iyr, doy), prime_meridian(xjd), rlng, rlat);
}

void ecliptic_heliographic8(int id, int iyr, double doy, float& rlng, float& rlat) {
    if (id != 0 && id != 1) detail::stop_direct("ECLIPTIC_HELIOGRAPHIC: invalid ID");
    double xjd = 0.0, yr = 0.0;
    julian8(0, iyr, doy, xjd, yr);
    heliographic(id, node_minus_90(iyr, static_cast<float>(doy)), prime_meridian(xjd), rlng, rlat);
}

void time2eclipticheliographic(int id, const TimeValue& t, double& rlng, double& rlat,
                               const TimeOrigin& o) {
    TimeValue tt = t;
    int iyr = 0;
    DayUnits doyt{};
    time2ydoy(0, tt, iyr, doyt, o);
    const double u = time2units(o);
    const double y = iyr + (doyt[0] - 1 + doyt[1] / u) / 365.25;
    const double a = (y - 1850.0) * 0.5025 / 36.0 - 16.333332;
    TimeValue tjd{};
    time2jd(0, tt, tjd, o);
    const double d = prime_meridian(tjd[0] + tjd[1] / u);
    if (id == 0)
        rotated(a, 7.25, d, rlng, rlat);
    else
        rotated(-d, -7.25, -a, rlng, rlat);
}

} // namespace hv::time
