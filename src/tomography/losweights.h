// Weights of the points of an IPS line of sight: the IPS weighting function of
// a point radio source of finite size seen through the Fresnel filter, or the
// Thomson-scattering weight of the electrons at the point.
#pragma once

#include "util/array.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hv::tomography {

// The IPS weights already integrated in a run: the lines of sight of all steps
// and of both halves put their points at the same few distances (steps DS
// times the observer's distance, which repeats from observation to
// observation), so each integral is taken once and kept, keyed by the
// configuration and the exact bits of the distance. A value is the integral
// itself, whichever call first needed it. A sorted array per configuration (8
// bytes an entry, about 1 MB for a run) adds next to nothing to the run's peak
// memory. The run owns one; calls that share it must not run at the same time.
struct IpsWeightTable {
    struct Entry {
        std::uint32_t z; // bits of the distance
        float w;
    };
    std::array<std::vector<Entry>, 3> sorted; // by distance, configurations 1..3
    // Scratch of the calls, kept so that they do not allocate each time: the
    // distances not yet in the table, and the table being merged.
    std::vector<Entry> fresh, merged;
};

// Fills W(1..NW, 1..N) for N consecutive observations with elongations XE(N)
// (degrees, signed) and observer distances DIST(N) (AU); point l lies
// (l - 0.5)*DS observer distances along the line of sight.
//   NLOSW 1..3  IPS weighting of the configuration numbered NLOSW
//               (IpsConfiguration, aips_wtf); each weight is then divided by
//               r^((2 - PWR)*2), r the point's distance from the Sun in units
//               of the observer's, unless PWR = 2
//   NLOSW 5..7  Thomson-scattering weight of configuration NLOSW - 4 (thom_wtf)
//               times the step DS*DIST
// Other values of NLOSW select configurations that do not exist.
void mklosweightsm(IpsWeightTable& table, int nlosw, float ds, int nw, int n, const float* xe,
                   const float* dist, util::View<float, 2> w, float pwr);

// The IPS observing configurations: the observing frequency and the angular
// size of the radio sources. The value is the configuration's number NLOSW.
enum class IpsConfiguration {
    mhz327 = 1,  // 327 MHz, 0.1" sources
    mhz81_5 = 2, // 81.5 MHz, 0.3" sources
    mhz73_8 = 3  // 73.8 MHz, 0.3" sources
};

// The scales of the IPS weighting at the distance Z (AU) from the observer for
// the configuration MODE.
struct IpsScales {
    float fqips = 0.0f; // wavelength times distance, km^2
    float fqs = 0.0f;   // source size in radians times distance, km
};
IpsScales ips_scales(IpsConfiguration mode, float z);

// IPS weighting function at the distance Z (AU) from the observer for the
// configuration MODE: ipsfuncq with the scales of MODE and Z integrated over
// the spatial wavenumbers the source size lets through. 0 where the source
// size scale is 0.
float aips_wtf(IpsConfiguration mode, float z);

// The integrand of aips_wtf at the spatial wavenumber Q (1/km) for the scales
// S: the Fresnel filter sin^2 times the source-size cut-off, over Q^2. 0 at
// Q = 0.
float ipsfuncq(const IpsScales& s, float q);

// The Thomson-scattering configurations by the limb-darkening coefficient u
// of the Sun's disk at the observed wavelength. The value is the
// configuration's number NLOSW less 4.
enum class ThomsonLimbDarkening {
    u0_80 = 1, // u = 0.80
    u0_77 = 2, // u = 0.77
    u0_62 = 3  // u = 0.62
};

// Thomson-scattering weight of a point S (AU) along a line of sight from an
// observer D (AU) from the Sun at elongation ELO (degrees), for the
// limb-darkening configuration MODE.
float thom_wtf(float d, float s, float elo, ThomsonLimbDarkening mode);

} // namespace hv::tomography
