// The time grids of the velocity and the density reconstruction, their report,
// the minimum-source test and the assignment of the observations to the time
// steps.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// Builds, shares and reports the two grids, applies the minimum-source test
// (ending the program, status 0, when neither reconstruction keeps enough
// sources) and assigns the observations to the steps.
void build_time_grids(RunState& run);

// The steps, one by one.
void make_grids(RunState& run);
void report_grids(const RunState& run);
void minimum_sources(RunState& run);
void assign_steps(RunState& run);

} // namespace hv::driver
