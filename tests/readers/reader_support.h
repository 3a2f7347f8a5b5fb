// Shared by the reader tests: a JDCar table from 1985 (offset 1757, like the
// main program's but shorter), and a console capture.
#pragma once

#include "orbits/earth.h"
#include "time/carrington.h"
#include "util/say.h"
#include "util/test_support.h"

#include <sstream>
#include <string>
#include <vector>

namespace hv::testing {

inline constexpr int kIcar = 1757;     // the rotation in progress on 1985 day 1.0
inline constexpr int kTableSize = 300; // rotations from 1985 to 2007

// A JDCar table of N rotations from YEAR day 1.0, built without its report lines.
inline std::vector<double> quiet_jdcar(int year, float precision, int n) {
    std::vector<double> t(static_cast<std::size_t>(n));
    Capture quiet;
    time::map_tzero(orbits::earth, year, 1.0f, precision, n, t.data());
    return t;
}

inline const std::vector<double>& jdcar_1985() {
    static const std::vector<double> table = quiet_jdcar(1985, 0.01f, kTableSize);
    return table;
}

using ConsoleCapture = Capture;

} // namespace hv::testing
