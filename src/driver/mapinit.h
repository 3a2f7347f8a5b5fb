// The starting maps of the reconstruction: every source-surface map of the two
// time grids gets its first values (from the observations of its time step,
// from a proxy map, or constants when that reconstruction is off), the
// line-of-sight weights of the observations are computed, too-small sets of
// remote sources are switched off, and the series are filled and smoothed
// once before the first pass.
#pragma once

#include "driver/reconstruction.h"
#include "driver/run.h"
#include "driver/workspace.h"
#include "maps/smoothing.h"
#include "tomography/losweights.h"
#include "util/units.h"

namespace hv::driver {

// The whole stage, after the time grids and the assignment of the
// observations to the time steps.
void initialise_maps(RunState& run);

// The gridding of a step's observations into its starting map: ICAR places
// the step's proxy map in rotations, DAV is mapgrid's averaging and the
// window the latitude range and rotations that mapgrid clamps.
struct StartGridding {
    int ICAR;
    float DAV;
    GriddingWindow& window;
};

// A density map made of g-levels: they are kept in PPGMAP, and the map itself
// becomes densities at the map's reference distance RRG with the run's
// normalisation (the g-level mean GM and the 1 AU density DEN1AU).
struct DensityConversion {
    Map& PPGMAP;
    float RRG;
    const Normalisation& norm;
};

// The stages one by one, in the order initialise_maps calls them.

// The maps of a reconstruction made, with the line-of-sight weights of its
// observations (WEIGHTS, from the IPS weight integrals kept in INTEGRALS) and
// a first angular smoothing.
void start_maps_of(util::Units& units, Reconstruction& r, const StartGridding& gridding,
                   const DensityConversion& dens, tomography::LosWeights& weights,
                   tomography::IpsWeightTable& integrals, maps::SmoothingTables& smoothing);
// The maps of one that is not: the traceback speed SPEED or the g-level 1.0
// everywhere, copied into the other kind's maps on this grid (OTHER_MAPO).
void constant_maps(Reconstruction& r, Map& other_mapo, float SPEED, const DensityConversion& dens);
void remote_source_counts(Reconstruction& V, Reconstruction& D);
// The last good values and the counts of the good observations; BVINSITU and
// BDINSITU tell whether the in-situ ones are reported.
void last_value_reports(const Reconstruction& V, const Reconstruction& D, const DialogueVars& d);
void first_filling(Reconstruction& V, Reconstruction& D, int NITERT,
                   maps::SmoothingTables& smoothing, Workspace& w);

} // namespace hv::driver
