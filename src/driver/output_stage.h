// The output stage: after the last pass the source-surface maps are brought
// into three fill states (with holes, mostly filled, completely filled) and
// each state gives the products the dialogue asked for: time series along the
// bodies' paths, 3D reconstruction files, error files from the line-of-sight
// bookkeeping of the last pass and high-resolution files. The run ends here.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// Maps with holes rebuilt from the maps kept in the last pass (chain H), and
// the velocity copied onto the density grid.
void maps_with_holes(RunState& run);

// Error maps from the crossing and weight bookkeeping of the last pass: cells
// never crossed become holes, missing times are filled from the same cell's
// other times, small holes from their neighbours, and the values are scaled
// to a per-cell error figure.
void error_maps(RunState& run);

// Mostly filled maps: holes filled in time, the chain F of hole fills and a
// light angular smoothing, then the velocity onto the density grid.
void mostly_filled_maps(RunState& run);

// Completely filled maps (chain C and fillwholet) with their report lines,
// and VMAPD from VMAP.
void completely_filled_maps(RunState& run);

// The whole stage, products included; ends the run through say with the
// success message (exit status 1).
void output_stage(RunState& run);

} // namespace hv::driver
