// The guard against numbers that are no numbers: a NaN or an infinity in a
// map or in the outflow model never heals (every later pass and product would
// carry it), so the run stops where it first appears.
#pragma once

#include "driver/run.h"

#include <span>
#include <string_view>

namespace hv::driver {

// An array of the run by the name the stop message gives it.
struct NamedValues {
    const char* name;
    std::span<const float> values;
};

// Stops the run ("HLVX2020", E, "NotFinite": STAGE, then the array) when
// one of ARRAYS holds a NaN or an infinity. The bad-value flag is a finite
// number and passes.
void stop_if_not_finite(std::string_view stage, std::span<const NamedValues> arrays);

// The same for the source-surface maps of both grids and the outflow model.
void stop_if_not_finite(const RunState& run, std::string_view stage);

} // namespace hv::driver
