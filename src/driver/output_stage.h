// The output stage: after the last pass the source-surface maps are brought
// into three fill states (with holes, mostly filled, completely filled) and
// each state gives the products the dialogue asked for: time series along the
// bodies' paths, 3D reconstruction files, error files from the line-of-sight
// bookkeeping of the last pass and high-resolution files. The run ends here.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// Maps with holes rebuilt from the maps kept in the last pass (chain H), and
// the velocity copied onto the density grid. The anti-Earth holes are traced
// back from the source surface RRS with the speed SPEED.
void maps_with_holes(const RunParameters& p, Reconstruction& V, Reconstruction& D, Workspace& w);

// Error maps from the crossing and weight bookkeeping of the last pass: cells
// never crossed become holes, missing times are filled from the same cell's
// other times, small holes from their neighbours, and the values are scaled
// to a per-cell error figure. The gridding deviations of both kinds (VDEV,
// GDEV) are the scratch.
void error_maps(Reconstruction& V, Reconstruction& D, Workspace& w);

// Mostly filled maps: holes filled in time, the chain F of hole fills and a
// light angular smoothing on the run's smoothing tables, then the velocity
// onto the density grid.
void mostly_filled_maps(const RunParameters& p, maps::SmoothingTables& smoothing, Reconstruction& V,
                        Reconstruction& D, Workspace& w);

// Completely filled maps (chain C and fillwholet) with their report lines,
// and VMAPD from VMAP (resampled with the velocity's time hole filter CONSTV
// when the grids differ).
void completely_filled_maps(const RunParameters& p, Reconstruction& V, Reconstruction& D,
                            Workspace& w);

// The whole stage, products included; ends the run through say with the
// success message (exit status 1).
void output_stage(RunState& run);

} // namespace hv::driver
