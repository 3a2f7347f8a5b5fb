// The starting maps of the reconstruction: every source-surface map of the two
// time grids gets its first values (from the observations of its time step,
// from a proxy map, or constants when that reconstruction is off), the
// line-of-sight weights of the observations are computed, too-small sets of
// remote sources are switched off, and the series are filled and smoothed
// once before the first pass.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// The whole stage, after the time grids and the assignment of the
// observations to the time steps.
void initialise_maps(RunState& run);

// The stages one by one, in the order initialise_maps calls them.
void start_maps_of(RunState& run, Reconstruction& r); // the maps of a reconstruction made
void constant_maps(RunState& run, Reconstruction& r); // the maps of one that is not
void remote_source_counts(RunState& run);
void last_value_reports(RunState& run);
void first_filling(RunState& run);

} // namespace hv::driver
