// The configuration dialogue: every question of a run in the order asked,
// with its default, its condition and the values derived from the answers.
// One routine per block of questions; dialogue() asks them all in order.
#pragma once

#include "driver/run.h"

#include <span>
#include <string>
#include <string_view>

namespace hv::driver {

// The whole dialogue, after startup().
void dialogue(RunState& run);

// The blocks, in the order dialogue() asks them. Each takes the answers it
// sets and what it reads besides.
void ask_run_kind(Answers& a);          // forecast mode, iterations, distance, what to deconvolve
void ask_velocity_sources(Answers& a);  // (A) velocity data and in-situ velocity
void ask_density_sources(Answers& a);   // (B) g-level data and in-situ density
void ask_fit_and_cambridge(Answers& a); // mean g-level fit, Cambridge set-up
// (C) file templates from the command line, for the sources the answers D chose.
void choose_templates(RunParameters& p, const DialogueVars& d, const CommandLine& cmd);
void ask_time_values(Answers& a);     // day combining, hours from midnight, time values
void ask_velocity_limits(Answers& a); // (D)
void ask_glevel_limits(Answers& a);   // (E)
// Filters, powers, falloffs, traceback speed, extraction distance.
void ask_filters(RunParameters& p, const DialogueVars& d);
// (F) rotation or forecast MJD: the period T, the JDCar table and ICAR
// rebuilt around it, and in forecast mode the forecast time of the 3D headers.
void ask_period(Answers& a, Period& t, std::span<double> jdcar, int& icar, output::T3dStore& t3d);
// Output switches, bodies of the time series (by the period's year IYR),
// magnetic map with the field-map collections named on the command line.
void ask_products(Answers& a, int iyr, const CommandLine& cmd, bfield::FieldMaps& fieldmaps);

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
