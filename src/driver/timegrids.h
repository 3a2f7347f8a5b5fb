// The time grids of the velocity and the density reconstruction, their report,
// the minimum-source test and the assignment of the observations to the time
// steps.
#pragma once

#include "driver/reconstruction.h"
#include "driver/run.h"

#include <span>

namespace hv::driver {

// Builds, shares and reports the two grids, applies the minimum-source test
// (ending the program, status 0, when neither reconstruction keeps enough
// sources) and assigns the observations to the steps.
void build_time_grids(RunState& run);

// The steps, one by one.

// The grids of V and D about the centre MJDCNTR, in Carrington variables of
// the JDCar table (mktimes, forecast or not by BFORECAST); the program ends
// when neither has observations. A reconstruction without a grid of its own,
// and V when the iteration shifts (BSHIFTITER), shares the other's.
void make_grids(const DialogueVars& d, double MJDCNTR, std::span<const double> jdcar,
                Reconstruction& V, Reconstruction& D);
void report_grids(const Reconstruction& V, const Reconstruction& D);
// Switches off a reconstruction with fewer than NLMIN sources (ending the
// program when both are off) and starts the maps of those that go on empty.
void minimum_sources(Reconstruction& V, Reconstruction& D);
// The observations of every step of each grid; ICAR turns the Carrington
// variables of the report lines into rotations.
void assign_steps(Reconstruction& V, Reconstruction& D, int ICAR);

} // namespace hv::driver
