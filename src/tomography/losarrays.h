// Per-observation sample arrays of one observation set: the points of every
// IPS line of sight (point l of observation n), their weights, the single point
// of every in-situ observation, and the per-observation results of the model
// comparison. Allocated once by the driver with the capacities of the grid.
#pragma once

#include "tomography/grid.h"
#include "util/array.h"

#include <cstdint>

namespace hv::tomography {

// Points of the IPS lines of sight, (NLOS, NSMAX), indexed (l, n).
struct LosPoints {
    util::Array<double, 2> xctim{NLOS, NSMAX}; // day sampled (continuing count)
    util::Array<float, 2> xlonp{NLOS, NSMAX};  // Carrington variable of the point
    util::Array<float, 2> xlat{NLOS, NSMAX};   // heliographic latitude, degrees
    util::Array<float, 2> rpx{NLOS, NSMAX};    // heliocentric distance, AU
    util::Array<float, 2> xlon{NLOS, NSMAX}; // Carrington variable projected to the source surface
    util::Array<float, 2> xlproj{NLOS, NSMAX};      // latitude projected to the source surface
    util::Array<double, 2> xctpr{NLOS, NSMAX};      // day projected to the source surface
    util::Array<std::int32_t, 2> lon{NLOS, NSMAX};  // integer column of the projected point
    util::Array<std::int32_t, 2> lat{NLOS, NSMAX};  // integer row
    util::Array<std::int32_t, 2> itim{NLOS, NSMAX}; // integer time index
    util::Array<float, 2> dfac{NLOS, NSMAX};        // DDFACT interpolated at the point
    util::Array<float, 2> vfac{NLOS, NSMAX};        // DVFACT interpolated at the point
};

// The single point of every in-situ observation m (the observation NIPS + m).
struct InSituPoints {
    util::Array<std::int32_t, 1> itim{NSMAX}, lat{NSMAX}, lon{NSMAX};
    util::Array<double, 1> xctim{NSMAX}, xctpr{NSMAX};
    util::Array<float, 1> rpx{NSMAX}, xlat{NSMAX}, xlproj{NSMAX}, xlonp{NSMAX}, xlon{NSMAX};
    util::Array<float, 1> dfac{NSMAX}, vfac{NSMAX};
    util::Array<float, 1> vwtij{NSMAX}, gwtij{NSMAX}, wtsv{NSMAX}, wtsd{NSMAX}, wtpv{NSMAX},
        wtpd{NSMAX};
};

// Weights of the points 1..NLOSW of every line of sight, (NLOSW, NSMAX).
struct LosWeights {
    util::Array<float, 2> wts{NLOSW, NSMAX};  // line-of-sight weighting (WTSV or WTSG)
    util::Array<float, 2> wtij{NLOSW, NSMAX}; // weight in the model sum (VWTIJ or GWTIJ)
    util::Array<float, 2> wtp{NLOSW, NSMAX};  // share in the map update (WTPV or WTPD)
};

// Per-observation results of the model comparison, (NSMAX). The participation
// flags NBSV/NBSG and deviations VSSIG/GSSIG belong to the observation stage
// (the driver's run state) and are passed separately.
struct ObsResults {
    util::Array<float, 1> vmod{NSMAX};  // model velocity, km/s
    util::Array<float, 1> gmod2{NSMAX}; // model g-level measure
    util::Array<float, 1> gmwti{NSMAX}; // reference sum of the g-level measure
    util::Array<float, 1> gobss{NSMAX}; // values the density half fits
    util::Array<float, 1> fix{NSMAX};   // observed over model, clipped to [0.1, 10]
    util::Array<std::int32_t, 1> nsrv{NSMAX},
        nsrg{NSMAX}; // scratch flags of the time-series writer
};

} // namespace hv::tomography
