// The configuration dialogue: every question of a run in the order asked,
// with its default, its condition and the values derived from the answers.
// One routine per block of questions; dialogue() asks them all in order.
#pragma once

#include "driver/run.h"

#include <string>
#include <string_view>

namespace hv::driver {

// The whole dialogue, after startup().
void dialogue(RunState& run);

// The blocks, in the order dialogue() asks them.
void ask_run_kind(RunState& run);         // forecast mode, iterations, distance, what to deconvolve
void ask_velocity_sources(RunState& run); // (A) velocity data and in-situ velocity
void ask_density_sources(RunState& run);  // (B) g-level data and in-situ density
void ask_fit_and_cambridge(RunState& run); // mean g-level fit, Cambridge set-up
void choose_templates(RunState& run);      // (C) file templates from the command line
void ask_time_values(RunState& run);       // day combining, hours from midnight, time values
void ask_velocity_limits(RunState& run);   // (D)
void ask_glevel_limits(RunState& run);     // (E)
void ask_filters(RunState& run);           // filters, powers, falloffs, traceback speed, extraction
void ask_period(RunState& run);            // (F) rotation or forecast MJD
void ask_products(RunState& run);          // output switches, bodies, magnetic map

// A distance answer in AU: negative answers are solar radii; the result is at
// least one solar radius, so 0 means the solar surface.
float distance_au(float answer);

// QUESTION with the range [LOW, HIGH] within which the run's arrays and
// numerics hold ("$LOW$HIGH$LOW"): the prompt shows the range and asks again
// for an answer outside it. The stop value is the lower bound, so that no
// value outside the range gets through as a stop.
std::string ranged(std::string_view question, float low, float high);

// High-resolution level (0.1 AU apart from RRS) of height H: 1 at or below
// RRS, else nint((H - RRS)/0.1) + 1, at most 31.
int hr_level(float h, float rrs);

} // namespace hv::driver
