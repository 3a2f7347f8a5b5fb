// Kepler's equation (eqkepler), two-body orbits (keplerorbit) and the mean
// planetary orbits (planetorbit).
#include "orbits/kepler.h"

#include "time/calendar.h"
#include "time/frames.h"
#include "util/roots.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv::orbits {

namespace {
// Degrees to radians. The trig calls below take radians, while every angle kept in Elements,
// Position and Velocity is in degrees.
constexpr double kRad = std::numbers::pi / 180.0;

// Wraps an angle into [0, 360). std::fmod keeps the sign of x, so a negative remainder gets one
// turn added: -30 gives 330 and 725 gives 5.
double into_turn(double x) {
    x = std::fmod(x, 360.0);
    return x < 0.0 ? x + 360.0 : x;
}

// Mean elements at J2000 (a, e, i, node, perihelion, mean longitude) and their
// rates per Julian century (AU, 1, and arcseconds for the angles), with the
// whole turns of the mean longitude per century and the inverse masses.
// The Earth row is the Earth-Moon barycentre.
constexpr double EE[9][6] = {
    {0.38709894, 0.20563069, 7.00486994, 48.33166885, 77.45645142, 252.25083923},
    {0.72333199, 0.00677323, 3.39471006, 76.68068695, 131.53297424, 181.97973633},
    {1.00000012, 0.01671022, 0.00005, -11.26064014, 102.94718933, 100.46434784},
    {1.52366233, 0.09341233, 1.85061002, 49.57854080, 336.04083252, 355.45330811},
    {5.20336294, 0.04839266, 1.30530000, 100.55615234, 14.75384998, 34.40438080},
    {9.53707027, 0.05415060, 2.48446012, 113.71504211, 92.43193817, 49.94432068},
    {19.19126320, 0.04716771, 0.76986003, 74.22988129, 170.96423340, 313.23217773},
    {30.06896400, 0.00858587, 1.76917005, 131.72169495, 44.97135162, 304.88003540},
    {39.48168564, 0.24880765, 17.14175034, 110.30346680, 224.06675720, 238.92880249}};
// The rows follow EE and give rates per century. planetorbit adds columns 0 and 1 as they stand
// and divides columns 2 to 5 by 3600 to turn arcseconds into degrees.
constexpr double DEE[9][6] = {{0.00000066, 0.00002527, -23.51, -446.30, 573.57, 261628.30},
                              {0.00000092, -0.00004938, -2.86, -996.89, -108.80, 712136.06},
                              {-0.00000005, -0.00003804, -46.94, -18228.25, 1198.28, 1293740.63},
                              {-0.00007221, 0.00011902, -25.47, -1020.19, 1560.78, 217103.78},
                              {0.00060737, -0.00012880, -4.15, 1217.17, 839.93, 557078.38},
                              {-0.00301530, -0.00036762, 6.11, -1591.05, -1948.89, 513052.94},
                              {0.00152025, -0.00019150, -2.09, 1681.40, 1312.56, 246547.80},
                              {-0.00125196, 0.00002514, -3.64, -151.25, -844.43, 786449.19},
                              {-0.00076912, 0.00006465, 11.07, -37.33, -132.25, 522747.91}};
// These are the whole turns per century that the mean-longitude rate in DEE leaves out. For the
// Earth row, 99*360 + 1293740.63/3600 gives about 35999.37 degrees per century.
constexpr int NREVS[9] = {415, 162, 99, 53, 8, 3, 1, 0, 0};
// Inverse masses of the rows of EE. planetorbit passes 1/INVMASS as M2 against a central mass of
// 1.
constexpr double INVMASS[9] = {6023600.0, 408525.1, 328900.555, 3098710.0,  1047.3492,
                               3497.91,   22902.94, 19412.25,   130000000.0};
} // namespace

// For e < 1 this returns x - M - e*sin(x), in degrees (57.29577951 degrees per radian), which is
// zero at the eccentric anomaly. Otherwise it returns M + x - e*sinh(x), which is zero at the
// hyperbolic anomaly. For example, e = 0 and M = 90 give the zero at x = 90.
float eqkepler(float x, const KeplerRecord& k) {
    const double m = k.mean_anomaly, e = k.eccentricity;
    if (e < 1.0)
        return static_cast<float>(double(x) - m - e * 57.29577951 * std::sin(double(x) * kRad));
    return static_cast<float>(m + double(x) -
                              e * 57.29577951 * std::sinh(double(x) * 0.01745329252));
}

void keplerorbit(double time, float m1, float m2, const Elements& orb, Position& pos,
                 Velocity& vel) {
    // Masses that are not positive fall back to the documented defaults before they enter the
    // combined mass gm.
    if (m1 <= 0.0f) m1 = 1.0f;
    if (m2 <= 0.0f) m2 = 0.0f;
    const float a = orb[0], e = orb[1], incl = orb[2], node = orb[3], peri = orb[4], lmean = orb[5];
    // With no inclination, longitudes are measured directly in the ecliptic.
    const double omega = incl == 0.0f ? double(peri) : static_cast<double>(peri) - double(node);
    const double gm = (static_cast<double>(m1) + double(m2)) * 0.13271244;
    const double aa = double(a) * 1.4959787;
    // The mean motion goes as a^-1.5 for a fixed combined mass, so halving a multiplies n by about
    // 2.83.
    const double n = std::sqrt(gm / (aa * aa * aa)) * 0.0864 * 57.29578; // degrees per day

    KeplerRecord rec;
    // The mean anomaly is n*time plus the mean longitude minus the longitude of perihelion,
    // wrapped to [0, 360). When lmean equals peri, as the spacecraft callers pass it, this is just
    // n*time.
    rec.mean_anomaly = static_cast<float>(into_turn(n * time - double(peri) + double(lmean)));
    rec.eccentricity = e;
    // For e < 1 and M in [0, 360), eqkepler is -M at 0 and 360 - M at 360, so the root lies inside
    // the searched interval. The tolerance is 1e-5 degrees.
    const double x =
        hv::util::nrzbrent([&rec](float ea) { return eqkepler(ea, rec); }, 0.0f, 360.0f, 1e-5f);

    const double xr = x * kRad;
    double nu, r;
    if (e < 1.0f) {
        // True anomaly from the eccentric anomaly; r is the distance in units of a, so pos[2]
        // below is a*r. For example, e = 0.5 and x = 90 give nu = atan2(0.866, -0.5) = 120 degrees
        // and r = 1.
        nu = std::atan2(std::sqrt(1.0 - double(e * e)) * std::sin(xr), std::cos(xr) - double(e));
        r = 1.0 - double(e) * std::cos(xr);
    } else {
        nu = std::atan2(std::sqrt(static_cast<double>(e) * double(e) - 1.0) * std::sinh(xr),
                        double(e) - std::cosh(xr));
        r = double(e) * std::cosh(xr) - 1.0;
    }
    nu /= kRad;
    const double u = into_turn(omega + nu); // argument of latitude

    // Speeds in units of sqrt(GM/a).
    const double s = e <= 1.0f ? 1.0 : -1.0;
    // This is vis-viva in units of GM/a. s is 1 for an ellipse and -1 for a hyperbola, whose a is
    // kept as its absolute value.
    const double v2 = 2.0 / r - s;
    // Square of the tangential speed: the angular momentum squared over r^2. The max below keeps
    // rounding from making the radial part negative.
    const double vt2 = s * (1.0 - static_cast<double>(e) * double(e)) / (r * r);
    const double v = std::sqrt(v2), vt = std::sqrt(vt2);
    double vr = std::sqrt(std::max(v2 - vt2, 0.0));
    // The radial speed is negative while the true anomaly is negative, that is, before perihelion,
    // while the body closes in on the Sun.
    if (nu < 0.0) vr = -vr;
    // Direction of motion: the argument of latitude turned by the velocity's angle from the
    // radius. At perihelion vr = 0, so the direction lies 90 degrees ahead of the body.
    const double dir = into_turn(u + std::atan2(vt, vr) / kRad);

    float plng = static_cast<float>(u), plat = 0.0f;
    float dlng = static_cast<float>(dir), dlat = 0.0f;
    // One rotation takes both the position and the direction of motion into ecliptic coordinates.
    // With zero inclination both stay at latitude 0.
    if (incl != 0.0f) {
        // From the orbital plane to the ecliptic.
        hv::time::rotate(-90.0f, -incl, 90.0f - node, plng, plat);
        hv::time::rotate(-90.0f, -incl, 90.0f - node, dlng, dlat);
    }
    const double f = std::sqrt(gm / aa) * 0.057754833; // to AU per day
    pos = {plng, plat, static_cast<float>(double(a) * r)};
    vel = {dlng, dlat, static_cast<float>(v * f), static_cast<float>(vt * f),
           static_cast<float>(vr * f)};
}

void planetorbit(int iplanet, int iyr, float doy, Position& pos, Velocity& vel) {
    // An invalid number is reported as an error before p is used as a row index into the tables.
    if (iplanet < 1 || iplanet > 9)
        hv::util::say("PlanetOrbit", "E", "planet",
                      "invalid planet number " + hv::util::int2str(iplanet));
    const int p = iplanet - 1;
    double xjd = 0.0, yr = 0.0;
    int y = iyr;
    float d = doy;
    hv::time::julian(hv::time::JulianMode::days2000_from_date, y, d, xjd, yr);
    // t counts centuries from 2000 in the year returned by julian; a year of 2050 gives t = 0.5.
    const double t = (yr - 2000.0) / 100.0;
    Elements el;
    el[0] = static_cast<float>(EE[p][0] + DEE[p][0] * t);
    el[1] = static_cast<float>(EE[p][1] + DEE[p][1] * t);
    for (int j = 2; j < 5; ++j) el[j] = static_cast<float>(EE[p][j] + DEE[p][j] / 3600.0 * t);
    // The whole turns of NREVS are added to the arcsecond rate, so el[5] can far exceed 360.
    // keplerorbit wraps the mean anomaly it derives from it.
    el[5] = static_cast<float>(EE[p][5] + DEE[p][5] / 3600.0 * t + NREVS[p] * 360.0 * t);
    // The date is already in the elements.
    keplerorbit(0.0, 1.0f, static_cast<float>(1.0 / INVMASS[p]), el, pos, vel);
}

} // namespace hv::orbits
