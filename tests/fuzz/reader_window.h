// The Carrington table and the window the reader targets read with: a table
// from 1985 (offset 1757) and rotations 1960-1969, which lie within the year
// 2000, so that one yearly file named for 2000 holds every line a reader asks for.
#pragma once

#include "fuzz_support.h"

#include "orbits/earth.h"
#include "time/carrington.h"

#include <vector>

namespace hv::fuzz {

inline constexpr int kIcar = 1757;
inline constexpr int kNcar = 300;
inline constexpr float kXcBeg = 203.0f;
inline constexpr float kXcEnd = 212.0f;
inline constexpr float kRrs = 0.0697861f; // 15 solar radii

inline const double* jdcar() {
    static const std::vector<double> table = [] {
        std::vector<double> t(kNcar);
        time::map_tzero(orbits::earth, 1985, 1.0f, 0.01f, kNcar, t.data());
        return t;
    }();
    return table.data();
}

} // namespace hv::fuzz
