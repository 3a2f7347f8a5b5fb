// The iteration loop: NITERT + 1 passes, each improving the velocity maps
// against the velocity observations and then the density maps against the
// g-level and in-situ density observations, with the maps of each kind filled,
// smoothed and carried onto the other time grid between the halves; after the
// last pass the good-source files and the removal report.
#pragma once

#include "driver/run.h"
#include "tomography/losarrays.h"
#include "util/array.h"

#include <vector>

namespace hv::driver {

// The whole loop with its reports, from the first outflow model to the
// removal report.
void iterate(RunState& run);

// One half of pass ITER for reconstruction R, the NH-th half of its kind:
// the model of its observations, their comparison and the map update.
void half(RunState& run, Reconstruction& r, int iter, int nh);

// The fills of the kind's own maps between the halves (with the anti-Earth
// limits of the kind).
void fill_own_maps(RunState& run, Reconstruction& r, int iter);

// How the density half treats the in-situ densities.
struct InSituFit {
    bool BDINSITU = false; // fit the g-levels to the in-situ densities
    bool BFITG = false;    // move the g-level mean to theirs
    float PWG = 0.35f;     // power of the g-level measure
    float GLIMM = 0.2f, GLIMP = 4.0f;
};
InSituFit insitu_fit(const RunState& run);

// The fit values GOBSS of the density half from GOBS of D (in-situ densities
// turned into the g-level measure and, with BDINSITU, moved to the g-level
// mean GM). An observation whose first line-of-sight weight WTS(1, n) (or
// in-situ weight) is 0 takes no part.
void fit_values(Reconstruction& d, const InSituFit& f, const Normalisation& norm,
                util::View<const float, 2> wts, const tomography::InSituPoints& ins,
                tomography::ObsResults& res);

// The 1 AU density and the g-level mean moved to the means of the usable
// in-situ densities of D, with their report lines (the final ones when LAST).
void normalise_density(const Reconstruction& d, const InSituFit& f,
                       const tomography::InSituPoints& ins, bool last, Normalisation& norm);

// True when the summed ratio of half NH is no longer converging, judged
// against the two halves before it (RATIOS indexed by the half number).
bool not_converging(const std::vector<float>& ratios, int nh);

// The good-source files after the last pass, opened on UNITS.
void write_good_sources(util::Units& units, const RunState& run);
void removal_report(Reconstruction& v, Reconstruction& d);

} // namespace hv::driver
