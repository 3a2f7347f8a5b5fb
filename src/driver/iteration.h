// The iteration loop: NITERT + 1 passes, each improving the velocity maps
// against the velocity observations and then the density maps against the
// g-level and in-situ density observations, with the maps of each kind filled,
// smoothed and carried onto the other time grid between the halves; after the
// last pass the good-source files and the removal report.
#pragma once

#include "driver/reconstruction.h"
#include "driver/run.h"
#include "driver/workspace.h"
#include "maps/smoothing.h"
#include "tomography/losarrays.h"
#include "util/array.h"
#include "util/units.h"

#include <vector>

namespace hv::driver {

// The whole loop with its reports, from the first outflow model to the
// removal report.
void iterate(RunState& run);

// What a half reads of the run besides the two reconstructions: the answers,
// the 1 AU density and g-level mean of the models and fit values, the
// rotation number ICAR of the files it writes, and where it stands in the
// loop: pass ITER, the NH-th half of its kind (the last one when NH = NITERT).
struct HalfInputs {
    const RunParameters& p;
    const DialogueVars& d;
    const Normalisation& norm;
    int ICAR = 0;
    int iter = 0;
    int nh = 0;
};

// One half for reconstruction R: the model of its observations, their
// comparison and the map update, in the workspace W with the smoothing tables
// of the run. OTHER is the other kind's reconstruction: with MV2 its maps are
// derived from R's first, and the velocity model reads the densities on R's
// grid, OTHER.MAPO. The last half writes the model-comparison and
// line-of-sight files on UNITS when they are asked for.
void half(util::Units& units, const HalfInputs& in, Reconstruction& r, Reconstruction& other,
          maps::SmoothingTables& smoothing, Workspace& w);

// The fills of the kind's own maps between the halves of pass ITER (with the
// anti-Earth limits of the kind).
void fill_own_maps(maps::SmoothingTables& smoothing, const RunParameters& p, Reconstruction& r,
                   int iter, Workspace& w);

// How the density half treats the in-situ densities.
struct InSituFit {
    bool BDINSITU = false; // fit the g-levels to the in-situ densities
    bool BFITG = false;    // move the g-level mean to theirs
    float PWG = 0.35f;     // power of the g-level measure
    float GLIMM = 0.2f, GLIMP = 4.0f;
};
// From the answers and the density reconstruction (its PW is the PWG).
InSituFit insitu_fit(const RunParameters& p, const DialogueVars& d, const Reconstruction& density);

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

// The good-source files of the velocity reconstruction V and the density
// reconstruction G after the last pass (BSOURCE), opened on UNITS.
void write_good_sources(util::Units& units, const RunParameters& p, const DialogueVars& d,
                        const Reconstruction& v, const Reconstruction& g);
void removal_report(Reconstruction& v, Reconstruction& d);

} // namespace hv::driver
