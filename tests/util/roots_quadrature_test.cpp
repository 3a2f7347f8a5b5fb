// nrzbrent on known roots and its stop; simpson on exact and smooth integrands.
#include "util/quadrature.h"
#include "util/roots.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using hv::util::nrzbrent;
using hv::util::simpson;

TEST(NrZBrent, FindsKnownRoots) {
    EXPECT_NEAR(nrzbrent([](float x) { return x * x - 2.0f; }, 0.0f, 2.0f, 1.0e-6f),
                std::sqrt(2.0f), 2.0e-6f);
    // Kepler's equation in degrees, M = 30, e = 0.5, bracketed by 0 and 360.
    const auto kepler = [](float x) {
        return x - 30.0f - 0.5f * 57.29577951f * std::sin(x * 0.01745329252f);
    };
    const float x = nrzbrent(kepler, 0.0f, 360.0f, 1.0e-5f);
    EXPECT_NEAR(kepler(x), 0.0f, 1.0e-3f);
    EXPECT_NEAR(x, 52.8271f, 1.0e-3f);
    // A root at an end point is returned as it is.
    EXPECT_EQ(nrzbrent([](float t) { return t - 1.0f; }, 1.0f, 3.0f, 1.0e-6f), 1.0f);
}

TEST(NrZBrentStops, UnbracketedRootStops) {
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { nrzbrent([](float x) { return x * x + 1.0f; }, -1.0f, 1.0f, 1.0e-6f); }, 2,
        "^%nrZBrent-E-Stop, root is not bracketed\n$"));
}

TEST(Simpson, ExactForCubicsAfterOneRefinement) {
    int n = -1;
    EXPECT_FLOAT_EQ(
        simpson([](float x) { return x * x * x - 2.0f * x + 1.0f; }, 0.0f, 2.0f, 1.0e-5f, 13, n),
        2.0f);
    EXPECT_EQ(n, 1);
}

TEST(Simpson, SmoothIntegrandAndRefinementLimits) {
    const auto f = [](float x) { return std::exp(x); };
    const float exact = std::exp(1.0f) - 1.0f;
    int n = -1;
    EXPECT_NEAR(simpson(f, 0.0f, 1.0f, 1.0e-5f, 13, n), exact, 2.0e-5f * exact);
    EXPECT_GT(n, 1);
    EXPECT_LT(n, 13);
    // A tolerance <= 0 means 1e-4, which is met long before 13 refinements.
    simpson(f, 0.0f, 1.0f, 0.0f, 13, n);
    EXPECT_LT(n, 13);
    // Reversed limits give the negative integral.
    EXPECT_NEAR(simpson(f, 1.0f, 0.0f, 1.0e-5f, 13, n), -exact, 2.0e-5f * exact);
    // No refinement allowed: the three-point Simpson value.
    EXPECT_FLOAT_EQ(simpson(f, 0.0f, 1.0f, 1.0e-5f, 0, n),
                    (1.0f + 4.0f * std::exp(0.5f) + std::exp(1.0f)) / 6.0f);
    EXPECT_EQ(n, 0);
    // A tolerance that cannot be met stops at NMAX.
    simpson(f, 0.0f, 1.0f, 1.0e-12f, 5, n);
    EXPECT_EQ(n, 5);
}

TEST(Simpson, EqualLimitsGiveZero) {
    int n = -1;
    EXPECT_EQ(simpson([](float) { return 7.0f; }, 2.0f, 2.0f, 1.0e-5f, 13, n), 0.0f);
    EXPECT_EQ(n, 0);
}
