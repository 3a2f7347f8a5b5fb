// Newcomb's Sun (sunnewcomb, sunnewcomb8, time2sunnewcomb) and Greenwich mean
// sidereal time (t_gst).
#include "time/sun.h"

#include "time/calendar.h"
#include "time/stop.h"

#include <cmath>
#include <numbers>

namespace hv::time {

namespace {
// Degree forms of sine and cosine; every angle in newcomb is in degrees.
constexpr double kRad = std::numbers::pi / 180.0;
double sind(double x) { return std::sin(x * kRad); }
double cosd(double x) { return std::cos(x * kRad); }

// Newcomb's Tables of the Sun in their compact form, for the epoch YR in
// Julian years. No aberration and no nutation.
void newcomb(double yr, double& rlng, double& rlat, double& rau) {
    const double t = (yr - 1900.0) / 100.0; // Julian centuries from 1900 January 0.5
    const double p = (1.882 - 0.016 * t) * sind(57.24 + 150.27 * t) +
                     6.4 * sind(231.19 + 20.2 * t) + 0.266 * sind(31.8 + 119.0 * t);
    // The fmod keeps the large 35999 t and 36000 t terms within one turn before the small terms,
    // in arcseconds and divided by 3600, are added.
    const double g =
        std::fmod(35999.0 * t, 360.0) + 358.4758333 + ((179.1 - 0.54 * t) * t + p) / 3600.0;
    const double l0 = std::fmod(36000.0 * t, 360.0) + 279.6966778;
    const double l1 = (1.089 * t + 2768.13) * t + 0.202 * sind(315.6 + 893.3 * t) + p;
    const double c = (6910.057 - 17.24 * t) * sind(g) + (72.338 - 0.361 * t) * sind(2.0 * g) +
                     1.054 * sind(3.0 * g);
    const double logr = 3.057e-5 - 1.5e-7 * t + (1.814e-5 * t - 0.00727412) * cosd(g) +
                        (4.6e-7 * t - 9.138e-5) * cosd(2.0 * g) - 1.45e-6 * cosd(3.0 * g);
    // fmod keeps the sign of its first argument, so adding 360 and taking fmod again is what puts
    // the longitude in 0..360: a sum of -10 gives -10, then 350.
    rlng = std::fmod(std::fmod(l0 + (l1 + c) / 3600.0, 360.0) + 360.0, 360.0);
    rlat = 0.0;
    // The distance comes from its common logarithm, so logr = 0 gives exactly 1 AU.
    rau = std::pow(10.0, logr);
}
} // namespace

void sunnewcomb(int /*id*/, int iyr, float doy, double& rlng, double& rlat, double& rau) {
    double xjd = 0.0, yr = 0.0;
    // Only the Julian epoch yr feeds the theory; the Julian date xjd is filled and then left
    // unused.
    julian(0, iyr, doy, xjd, yr);
    newcomb(yr, rlng, rlat, rau);
}

void sunnewcomb8(int /*id*/, int iyr, double doy, double& rlng, double& rlat, double& rau) {
    double xjd = 0.0, yr = 0.0;
    julian8(0, iyr, doy, xjd, yr);
    newcomb(yr, rlng, rlat, rau);
}

void time2sunnewcomb(int /*id*/, const TimeValue& t, double& rlng, double& rlat, double& rau,
                     const TimeOrigin& o) {
    // A copy, since time2jepoch takes its time value by non-const reference.
    TimeValue tt = t;
    double yr = 0.0;
    time2jepoch(0, tt, yr, o);
    newcomb(yr, rlng, rlat, rau);
}

float t_gst(int iyr, int idoy, float seconds) {
    if (iyr < 1901 || iyr > 2099) detail::stop_direct("T_GST: Year must be in [1901,2099]");
    // d adds 365 days per year plus one day for each fourth year after 1901, a leap rule that
    // holds only inside the range checked above; for 1905, (iyr - 1901) / 4 adds 1.
    const int d = idoy + 365 * iyr + (iyr - 1901) / 4 - 693500;
    const double e = double(seconds) / 86400.0;
    return static_cast<float>(
        std::fmod(360.0 * e + 459.690983 + (d + e - 0.5) * 0.9856473354, 360.0));
}

} // namespace hv::time
