// The iteration loop: NITERT + 1 passes, each improving the velocity maps
// against the velocity observations and then the density maps against the
// g-level and in-situ density observations, with the maps of each kind filled,
// smoothed and carried onto the other time grid between the halves; after the
// last pass the good-source files and the removal report.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// The whole loop with its reports, from the first outflow model to the
// removal report.
void iterate(RunState& run);

// The parts of a pass, in the order iterate calls them.
void velocity_half(RunState& run, int iter, int nv);
void density_maps_between(RunState& run, int iter);
void density_half(RunState& run, int iter, int nd);
void normalise_density(RunState& run, int iter);
void velocity_maps_after(RunState& run, int iter);

// The fit values GOBSS of the density half from GOBS (in-situ densities
// turned into the g-level measure and, with BDINSITU, moved to the g-level
// mean GM).
void fit_values(RunState& run);

// True when the summed ratio of half NH is no longer converging, judged
// against the two halves before it (RATIOS indexed by the half number).
bool not_converging(const std::vector<float>& ratios, int nh);

// The good-source files and the removal report after the last pass.
void write_good_sources(RunState& run);
void removal_report(RunState& run);

} // namespace hv::driver
