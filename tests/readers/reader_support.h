// Shared by the reader tests: a JDCar table from 1985 (offset 1757, like the
// main program's but shorter), and a console capture.
#pragma once

#include "orbits/earth.h"
#include "time/carrington.h"
#include "util/say.h"

#include <sstream>
#include <string>
#include <vector>

namespace hv::testing {

inline constexpr int kIcar = 1757; // the rotation in progress on 1985 day 1.0
inline constexpr int kTableSize = 300; // rotations from 1985 to 2007

inline const std::vector<double>& jdcar_1985() {
    static const std::vector<double> table = [] {
        std::vector<double> t(kTableSize);
        std::ostream* const before = &util::console_out();
        std::ostringstream quiet;
        util::set_console_out(&quiet);
        time::map_tzero(orbits::earth, 1985, 1.0f, 0.01f, kTableSize, t.data());
        util::set_console_out(before);
        return t;
    }();
    return table;
}

// Captures what say() writes for the lifetime of the object.
class ConsoleCapture {
public:
    ConsoleCapture() { util::set_console_out(&out_); }
    ~ConsoleCapture() { util::set_console_out(nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

} // namespace hv::testing
