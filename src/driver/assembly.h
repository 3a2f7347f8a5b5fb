// The observation assembly stage: the readers of the chosen sources fill the
// velocity set and the g-level staging set for the reading window, the values
// are screened against the dialogue's limits (and, in forecast mode, the
// present), the g-level working set is made, and the stage decides whether a
// velocity and a density reconstruction can be made at all.
#pragma once

#include "driver/run.h"

namespace hv::driver {

// The whole stage, up to the line "Before MkTimes MJDcntr =". Ends the program
// (status 0) when no reconstruction has valid data.
void assemble_observations(RunState& run);

// The stages one by one, in the order assemble_observations calls them.
void read_ips(RunState& run);
void read_insitu(RunState& run);
void screen_observations(RunState& run);
void fill_glevel_working_set(RunState& run);
void count_usable(RunState& run);

// The name of a Cambridge map cell from its sky position: XLL/5 and XDL/5
// rounded (halves away from zero), times 5, written I5 and I4.
std::string cambridge_cell_name(float xll, float xdl);

} // namespace hv::driver
