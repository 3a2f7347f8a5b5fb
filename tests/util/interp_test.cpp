// flint/flint8: edge extrapolation, validity range, dropped size-one
// dimensions, bad-value awareness, fraction snapping and a 3-D case.
#include "util/interp.h"

#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using hv::util::badr4;
using hv::util::flint;
using hv::util::flint8;

namespace {
// F(i) = i*i, so linear interpolation differs visibly from the function.
std::vector<float> squares(int n) {
    std::vector<float> f(n);
    for (int i = 1; i <= n; ++i) f[i - 1] = float(i * i);
    return f;
}
} // namespace

struct Flint1D {
    float r;
    float expected; // NAN for the bad value
};

class FlintEdges : public ::testing::TestWithParam<Flint1D> {};

TEST_P(FlintEdges, SizeTenArray) {
    const auto c = GetParam();
    const auto f = squares(10);
    const int nd[1] = {10};
    for (int n : {1, -1}) {
        const float v = flint(n, nd, f.data(), &c.r, 2.0e-5f);
        if (std::isnan(c.expected))
            EXPECT_EQ(v, badr4()) << "r=" << c.r;
        else
            EXPECT_FLOAT_EQ(v, c.expected) << "r=" << c.r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flint, FlintEdges,
    ::testing::Values(Flint1D{0.5f, 1.5f * 1 - 0.5f * 4},        // extrapolated from F(1), F(2)
                      Flint1D{0.0f, 2.0f * 1 - 4},               // lower limit accepted
                      Flint1D{11.0f, 2.0f * 100 - 81},           // upper limit: 2F(10) - F(9)
                      Flint1D{11.5f, NAN}, Flint1D{-0.25f, NAN}, // outside [0, ND+1]
                      Flint1D{NAN, NAN},                         // a NaN position is no position
                      Flint1D{3.25f, 9 + 0.25f * 7}, Flint1D{10.0f, 100}, Flint1D{1.0f, 1}));

TEST(Flint, GridPointWithBadNeighboursIsTheElement) {
    const float b = badr4();
    // 3x3, only the centre (2,2) is good.
    const std::vector<float> f = {b, b, b, b, 5.0f, b, b, b, b};
    const int nd[2] = {3, 3};
    const float on[2] = {2.0f, 2.0f};
    EXPECT_EQ(flint(-2, nd, f.data(), on, 0.0f), 5.0f);
    const float off[2] = {2.5f, 2.0f};
    EXPECT_EQ(flint(-2, nd, f.data(), off, 0.0f), b);
    // Without bad awareness the sentinel is just a (very negative) number.
    EXPECT_FLOAT_EQ(flint(2, nd, f.data(), off, 0.0f), 0.5f * 5.0f + 0.5f * b);
}

TEST(Flint, FractionsWithinEpsSnapToTheGridPoint) {
    const float b = badr4();
    const std::vector<float> f = {1, 2, 3, b, 5, 6};
    const int nd[1] = {6};
    const float just_above3 = 3.0f + 1.0e-6f;
    const float just_below4 = 4.0f - 1.0e-6f;
    EXPECT_EQ(flint(-1, nd, f.data(), &just_above3, 2.0e-5f), 3.0f);
    EXPECT_EQ(flint(-1, nd, f.data(), &just_above3, 0.0f), b);
    // Snapped up onto the bad element.
    EXPECT_EQ(flint(-1, nd, f.data(), &just_below4, 2.0e-5f), b);
    EXPECT_EQ(flint(1, nd, f.data(), &just_below4, 2.0e-5f), b);
}

TEST(Flint, SizeOneDimensionsAcceptAnyPositionAndAreIgnored) {
    const auto f = squares(4);
    const int nd[3] = {1, 4, 1};
    const float r[3] = {7.0f, 2.5f, -3.0f};
    EXPECT_FLOAT_EQ(flint(3, nd, f.data(), r, 0.0f), 6.5f);

    // Up to ten size-one dimensions are dropped; an eleventh gives the bad value.
    int nd12[12];
    float r12[12];
    for (int k = 0; k < 12; ++k) nd12[k] = 1, r12[k] = 1.0f;
    nd12[0] = 4, r12[0] = 2.5f;
    EXPECT_FLOAT_EQ(flint(11, nd12, f.data(), r12, 0.0f), 6.5f);
    EXPECT_EQ(flint(12, nd12, f.data(), r12, 0.0f), badr4());
}

TEST(Flint, NoDimensionsOrEmptyExtentsGiveBad) {
    const float f[2] = {1.0f, 2.0f};
    const int nd[2] = {1, 0};
    const float r[2] = {1.0f, 0.5f};
    EXPECT_EQ(flint(0, nd, f, r, 0.0f), badr4());
    // An extent of 0 has no elements to read.
    EXPECT_EQ(flint(2, nd, f, r, 0.0f), badr4());
}

TEST(Flint, TrilinearInThreeDimensions) {
    // 4 x 3 x 2 array, first index fastest.
    std::vector<float> f(24);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i)
                f[(i - 1) + 4 * (j - 1) + 12 * (k - 1)] = float(i * i + 10 * j + 100 * k * j);
    const int nd[3] = {4, 3, 2};
    const float r[3] = {2.25f, 1.5f, 1.75f};
    // By hand: i-fraction 0.25 between 2 and 3 gives i*i -> 4 + 0.25*5 = 5.25;
    // 10*j at j=1.5 -> 15; 100*k*j is bilinear in (j,k): 100*1.75*1.5 = 262.5.
    EXPECT_FLOAT_EQ(flint(3, nd, f.data(), r, 2.0e-5f), 282.75f);
    EXPECT_FLOAT_EQ(flint(-3, nd, f.data(), r, 2.0e-5f), 282.75f);
}

TEST(Flint8, TableInterpolationInDoublePrecision) {
    // A Julian-date table: needs more digits than a float holds.
    const std::vector<double> jd = {2446066.2, 2446093.5, 2446120.8, 2446148.1};
    const int nd[1] = {4};
    const double r = 2.25;
    EXPECT_DOUBLE_EQ(flint8(1, nd, jd.data(), &r, 0.0), 2446093.5 + 0.25 * 27.3);
    const double out = 5.5;
    EXPECT_EQ(flint8(1, nd, jd.data(), &out, 0.0), hv::util::badr8());
}
