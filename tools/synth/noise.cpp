// Seeded Gaussian noise.
#include "synth/noise.h"

#include <cmath>
#include <numbers>

namespace hv::synth {

// Taking the top 53 bits, adding one and scaling by 2^-53 gives a value in (0, 1], never 0, so
// gauss never takes log(0).
double Noise::uniform() { return static_cast<double>((gen_() >> 11) + 1) * 0x1.0p-53; }

double Noise::gauss() {
    const double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

} // namespace hv::synth
