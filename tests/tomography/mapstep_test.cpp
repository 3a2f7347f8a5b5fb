// The nearest step of a fractional time index: halves away from zero, clamped
// to the time axis, as std::lround and a clamp give it, on steps, halves and
// their floating-point neighbours; and the step's column range.
#include "tomography/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace hv::tomography;

namespace {

long lround_clamped(double tau, int nt) {
    long it = std::lround(tau);
    if (it < 1) it = 1;
    if (it > nt) it = nt;
    return it;
}

TEST(NearestStep, AgreesWithLroundOnStepsHalvesAndTheirNeighbours) {
    for (int nt : {1, 2, 3, 44, 54}) {
        std::vector<double> taus = {-1e12, -3.5, -0.5, -0.0, 0.0, 1e-300, 1e12};
        for (int q = -16; q <= 8 * (nt + 2); ++q) {
            const double tau = double(q) / 8.0;
            taus.push_back(tau);
            taus.push_back(std::nextafter(tau, -1e9));
            taus.push_back(std::nextafter(tau, 1e9));
            taus.push_back(tau + 1.0 / 3.0);
        }
        int compared = 0;
        for (double tau : taus) {
            ASSERT_EQ(nearest_step(tau, nt), lround_clamped(tau, nt))
                << "tau " << tau << " nt " << nt;
            ++compared;
        }
        EXPECT_GT(compared, 8 * nt);
    }
    // An index that is no number lies off the axis; the step is then the first.
    EXPECT_EQ(nearest_step(std::numeric_limits<double>::quiet_NaN(), 44), 1);
}

// Day 21.5 of steps centred on days 20..23 is index 2.5: step 3's range.
TEST(NearestStep, MapStepTakesTheNearestStepsColumnRange) {
    const std::vector<float> xcbe = {1.5f, 2.1f, 1.6f, 2.2f, 1.7f, 2.3f, 1.8f, 2.4f};
    const MapStep s = map_step(xcbe.data(), 20.0, 23.0, 4, 21.5);
    EXPECT_EQ(s.tau, 2.5f);
    EXPECT_EQ(s.xb, 1.7f);
    EXPECT_EQ(s.xe, 2.3f);
    const MapStep below = map_step(xcbe.data(), 20.0, 23.0, 4, 21.4999);
    EXPECT_EQ(below.xb, 1.6f);
    EXPECT_EQ(map_step(xcbe.data(), 20.0, 23.0, 4, 40.0).xe, 2.4f); // clamped to the last
}

} // namespace
