// Seeded Gaussian noise: the same seed gives the same numbers on every run.
#pragma once

#include <cstdint>
#include <random>

namespace hv::synth {

class Noise {
  public:
    explicit Noise(std::uint64_t seed) : gen_(seed) {}
    // A standard normal number (Box-Muller on two uniform numbers of the
    // 64-bit Mersenne Twister, whose sequence is fixed by the standard).
    double gauss();

  private:
    double uniform(); // in (0, 1]
    std::mt19937_64 gen_;
};

} // namespace hv::synth
