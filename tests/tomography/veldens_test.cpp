// The g-level relations, g-level to density, the equatorial means and the
// mv^2 = constant conversions, with bad elements passed through.
#include "tomography/veldens.h"

#include "util/array.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hv::tomography;
using hv::util::badr4;

using Law = GLevelDensityLaw;

struct GtodenCase {
    Law law;
    float g;
    float expected; // NAN for the bad value
};

class Gtoden : public ::testing::TestWithParam<GtodenCase> {};

TEST_P(Gtoden, Relation) {
    const auto c = GetParam();
    const float v = gtoden(c.law, c.g);
    if (std::isnan(c.expected))
        EXPECT_EQ(v, badr4());
    else
        EXPECT_NEAR(v, c.expected, 2e-6f * std::abs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    VelDens, Gtoden,
    ::testing::Values(
        GtodenCase{Law::linear, 2.5f, 2.5f}, GtodenCase{Law::square, 2.0f, 36.0f},
        GtodenCase{Law::power_3_4, 1.0f, 10.4f},
        GtodenCase{Law::power_3_4, 2.0f, 10.4f * 10.556063f},
        GtodenCase{Law::power_5_1, 1.0f, 9.5f}, GtodenCase{Law::power_5_1, 2.0f, 9.5f * 34.296751f},
        GtodenCase{Law::inverse_square, 36.0f, 2.0f},
        GtodenCase{Law::inverse_power_3_4, 10.4f, 1.0f},
        GtodenCase{Law::inverse_power_3_4, 10.4f * 10.556063f, 2.0f},
        GtodenCase{Law::inverse_power_5_1, 9.5f * 34.296751f, 2.0f},
        // Values that name no law.
        GtodenCase{static_cast<Law>(5), 1.0f, NAN}, GtodenCase{static_cast<Law>(-4), 1.0f, NAN},
        GtodenCase{Law::power_3_4, badr4(), NAN}, GtodenCase{Law::linear, badr4(), NAN}));

TEST(VelDens, Convertg2dBothModesAndBadElements) {
    const std::vector<float> g = {1.0f, badr4(), 2.0f};
    std::vector<float> d(3);
    convertg2d(GLevelLaw::power_3_4, 3, g.data(), d.data(), 1.0f, 5.0f, 0.35f);
    EXPECT_FLOAT_EQ(d[0], 10.4f);
    EXPECT_EQ(d[1], badr4());
    convertg2d(GLevelLaw::power_3_4, 3, g.data(), d.data(), 0.1f, 5.0f, 0.35f);
    EXPECT_NEAR(d[0], 1040.0f, 1e-3f);
    EXPECT_EQ(d[1], badr4());
    // The fit's power: G^(1/PWG) * DEN1AU / R^2; with PWG 0.5, 2^2 * 5 / 0.5^2.
    convertg2d(GLevelLaw::fit_power, 3, g.data(), d.data(), 0.5f, 5.0f, 0.5f);
    EXPECT_FLOAT_EQ(d[0], 20.0f);
    EXPECT_EQ(d[1], badr4());
    EXPECT_FLOAT_EQ(d[2], 80.0f);
}

// The equatorial rows of the standard grid are 5, 6 and 7 (-10, +10, +30
// degrees); everything else, and bad elements, must not count.
TEST(VelDens, EquatorialMeansUseRowsFiveToSevenOnly) {
    const int nlng = 55, nlat = 10, nt = 3;
    std::vector<float> store(nlng * nlat * nt, 9999.0f);
    hv::util::View<float, 3> m(store.data(), nlng, nlat, nt);
    for (int t = 1; t <= nt; ++t)
        for (int j = 5; j <= 7; ++j)
            for (int i = 1; i <= nlng; ++i) m(i, j, t) = (i % 2 == 0) ? 300.0f : 500.0f;
    // Bad elements among them take no part (they would drag the mean down).
    for (int i = 1; i <= nlng; i += 2) m(i, 6, 2) = badr4();
    float speedeq = -1.0f;
    veleq3(nlng, nlat, nt, store.data(), speedeq);
    // Per map: 27 x 300 and 28 x 500 in each of three rows, minus the 28 bad ones.
    const float expected = (9.0f * 27 * 300 + 8.0f * 28 * 500) / (9.0f * 27 + 8.0f * 28);
    EXPECT_NEAR(speedeq, expected, 1e-3f);

    float deneq = -1.0f;
    deneq3(nlng, nlat, nt, store.data(), 0.5f, 2.0f, deneq);
    EXPECT_NEAR(deneq, 0.25f * expected, 1e-3f);

    for (int t = 1; t <= nt; ++t)
        for (int j = 5; j <= 7; ++j)
            for (int i = 1; i <= nlng; ++i) m(i, j, t) = badr4();
    veleq3(nlng, nlat, nt, store.data(), speedeq);
    EXPECT_EQ(speedeq, 0.0f);
    deneq3(nlng, nlat, nt, store.data(), 0.5f, 2.0f, deneq);
    EXPECT_EQ(deneq, 0.0f);
    veleq3(0, nlat, nt, store.data(), speedeq);
    EXPECT_EQ(speedeq, 0.0f);
}

TEST(VelDens, MassFluxRelationBothWays) {
    const float speedeq = 420.0f, den1au = 5.0f;
    const std::vector<float> v = {speedeq, 2.0f * speedeq, badr4()};
    std::vector<float> d(3);
    mk_v2dn(3, v.data(), d.data(), speedeq, den1au, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(d[0], den1au);
    EXPECT_FLOAT_EQ(d[1], den1au / 4.0f);
    EXPECT_EQ(d[2], badr4());
    // (1/R)^P: half the distance with P = 2 is four times the density.
    mk_v2dn(3, v.data(), d.data(), speedeq, den1au, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(d[0], 4.0f * den1au);

    // Back again with the same constant: the speeds return.
    std::vector<float> back(3);
    mk_d2vn(3, d.data(), back.data(), den1au, speedeq, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(back[0], v[0]);
    EXPECT_FLOAT_EQ(back[1], v[1]);
    EXPECT_EQ(back[2], badr4());
}
