// An independent forward model of the truth, sharing nothing with the
// reconstruction's outflow model or its line-of-sight weights: only the
// calendar, the Carrington frame and the planets' orbits are common.
//
// Propagation: the wind leaves the source surface radially and is carried out
// along radial columns fixed in a non-rotating heliographic frame, each column
// fed at its foot by the source-surface truth passing underneath as the Sun
// turns. Along a column the speed obeys the inviscid Burgers equation
// dv/dt + v dv/dr = 0 (pressureless, so fast wind overtakes slow wind, stream
// fronts steepen into shocks and merge), solved by a conservative first-order
// upwind scheme; the density follows from mass conservation,
// d(n r^2)/dt + d(n v r^2)/dr = 0, with the same scheme, so compression piles
// up at stream interfaces.
//
// IPS: each line of sight is integrated from the observer outward in fine
// steps past 3 AU. A layer at distance z from the observer contributes
// scintillation power G(z) dn^2 dz, with dn proportional to n^p and G the
// weak-scattering response of a point-like source of finite size to a
// Kolmogorov spectrum of density fluctuations at 327 MHz (Fresnel filtering
// suppresses the layers close to the observer, the source size the far
// ones). The velocity is the power-weighted mean of the wind's component
// perpendicular to the line of sight; the g-level is the root of the power
// relative to that of a mean wind n0 (1 AU/r)^2.
#pragma once

#include "synth/clock.h"
#include "synth/truth.h"

#include <cstddef>
#include <vector>

namespace hv::synth {

// A place and time where the wind is wanted: Julian date, Carrington
// longitude and heliographic latitude (degrees), heliocentric distance (AU).
struct WindPoint {
    double jd = 0.0;
    double lon = 0.0;
    double lat = 0.0;
    double r = 1.0;
};

struct WindValue {
    float speed = 0.0f;   // km/s
    float density = 0.0f; // cm^-3 at the point
};

// The resolution of the propagation. The defaults are several times finer
// than the reconstruction's 20-degree, 0.1 AU, one-day grid.
struct WindGrid {
    double dlon = 5.0;         // degrees between columns in longitude
    double dlat = 5.0;         // and in latitude (-90 to +90)
    double dr = 0.025;         // AU between levels
    double rmax = 3.3;         // AU, the outermost level
    double dt_hours = 1.0;     // time step, within the Courant limit below 900 km/s
    double spinup_days = 20.0; // before the first point: the start state flows out of 3 AU
};

// Solar rotation of the Carrington frame, degrees per day.
inline constexpr double kCarringtonRate = 360.0 / 25.38;
// Light travel time per AU, days.
inline constexpr double kLightDaysPerAu = 499.004784 / 86400.0;

// The propagated truth at POINTS (any order). Points inside the source
// surface take its value there; points beyond RMAX the value at RMAX.
std::vector<WindValue> propagate_truth(const Truth& truth, const std::vector<WindPoint>& points,
                                       const WindGrid& grid = {});

// Carrington longitude and heliographic latitude (degrees) of the
// heliocentric ecliptic direction LNG, LAT (degrees, ecliptic of date) at JD.
void carrington_of_ecliptic(double jd, double lng, double lat, double& clon, double& clat);

// The weak-scattering response G(z) of a layer Z AU from the observer
// (relative units; 0 at the observer, rising through the Fresnel zone and
// falling again once the source's angular size smears the pattern).
double scattering_response(double z);

// One line of sight: the observer's heliocentric ecliptic longitude, latitude
// (degrees) and distance (AU), the source's geocentric ecliptic longitude and
// latitude (degrees, of date), and the time of the observation.
struct LineOfSight {
    double jd = 0.0;
    double obs_lng = 0.0, obs_lat = 0.0, obs_dist = 1.0;
    double src_lng = 0.0, src_lat = 0.0;
};

struct IpsForwardOptions {
    double power = 1.0; // dn proportional to n^power
    double step = 0.01; // AU along the line of sight
    double rmax = 3.2;  // AU: the integration ends beyond this distance from the Sun
    double n0 = 7.0;    // cm^-3 at 1 AU, density of the reference wind of the g-level
};

struct IpsValues {
    std::vector<float> speed;  // km/s
    std::vector<float> glevel; // relative to the reference wind
};

// The sample points of lines of sight, in the order they were added: the
// points of line L are FIRST[L] .. FIRST[L + 1] - 1 of the points added, each
// with its distance from the observer (AU), its distance from the Sun (AU)
// and the sine of the angle between its radial direction and the line.
struct LosSamples {
    std::vector<std::size_t> first{0};
    std::vector<float> z, r, sine;
};

// Appends the sample points of LOS to POINTS and their geometry to S: from
// the observer outward every STEP AU until the line has passed the Sun and
// lies beyond RMAX from it.
void add_line_of_sight(const LineOfSight& los, const IpsForwardOptions& opt,
                       std::vector<WindPoint>& points, LosSamples& s);

// IPS speed and g-level of each line of S, from the wind VALUES at its points
// (the values of S's first point at VALUES[OFFSET]).
IpsValues ips_from_wind(const LosSamples& s, const std::vector<WindValue>& values,
                        std::size_t offset, const IpsForwardOptions& opt);

} // namespace hv::synth
