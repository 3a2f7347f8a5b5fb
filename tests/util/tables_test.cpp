// Table search and interpolation: nrhunt from any guess, Neville and rational
// interpolation on data they reproduce exactly, their stops, and nrinterpol.
#include "util/tables.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace hv::util;

// An input value and the jlo that nrhunt must return for it, whatever the starting guess.
struct HuntCase {
    float x;
    int jlo;
};

// jlo is counted from 1 and brackets x, so up[jlo] <= x < up[jlo+1]: x = 9 gives 3 and x = 30
// gives 5. A value below the table gives 0 and a value above it gives 6. A value equal to the last
// element gives 5, not 6. The guesses -1 and 7 lie outside the table and must still give the same
// answers.
TEST(NrHunt, SameBracketFromEveryGuess) {
    const std::vector<float> up = {1, 4, 9, 16, 25, 36};
    std::vector<float> down(up.rbegin(), up.rend());
    const HuntCase cases[] = {{0.5f, 0},  {1.0f, 1},  {3.0f, 1}, {9.0f, 3},
                              {30.0f, 5}, {36.0f, 5}, {40.0f, 6}};
    const HuntCase down_cases[] = {{40.0f, 0}, {36.0f, 1}, {30.0f, 1}, {9.0f, 3},
                                   {3.0f, 5},  {1.0f, 5},  {0.5f, 6}};
    for (int guess : {-1, 0, 1, 3, 6, 7}) {
        for (const auto& c : cases) {
            int jlo = guess;
            nrhunt(up.data(), 6, c.x, jlo);
            EXPECT_EQ(jlo, c.jlo) << "x=" << c.x << " guess " << guess;
        }
        for (const auto& c : down_cases) {
            int jlo = guess;
            nrhunt(down.data(), 6, c.x, jlo);
            EXPECT_EQ(jlo, c.jlo) << "descending x=" << c.x << " guess " << guess;
        }
    }
}

// Four nodes fix a cubic, so Neville's scheme reproduces it exactly, including the extrapolated
// points -1.5 and 3.0. The tolerance is relative to |f|, with a floor of 1.
TEST(NrPolint, ReproducesACubic) {
    const auto f = [](float x) { return 2 * x * x * x - x + 0.5f; };
    const std::vector<float> xa = {-1.0f, 0.0f, 0.5f, 2.0f};
    std::vector<float> ya;
    for (float x : xa) ya.push_back(f(x));
    for (float x : {-1.5f, 0.25f, 0.5f, 1.7f, 3.0f}) {
        float y, dy;
        nrpolint(xa.data(), ya.data(), 4, x, y, dy);
        EXPECT_NEAR(y, f(x), 1.0e-4f * std::max(1.0f, std::abs(f(x)))) << x;
    }
}

// A ratio of two linear terms is fixed by three points. At the node x = 1 the result must equal
// ya[1] exactly, with an error estimate of 0.
TEST(NrRatint, ReproducesARationalFunction) {
    const auto f = [](float x) { return (x + 1) / (x + 2); };
    const std::vector<float> xa = {0.0f, 1.0f, 2.0f};
    const std::vector<float> ya = {f(0), f(1), f(2)};
    float y, dy;
    for (float x : {0.7f, 1.5f, 3.0f}) {
        nrratint(xa.data(), ya.data(), 3, x, y, dy);
        EXPECT_NEAR(y, f(x), 1.0e-5f) << x;
    }
    nrratint(xa.data(), ya.data(), 3, 1.0f, y, dy);
    EXPECT_EQ(y, ya[1]);
    EXPECT_EQ(dy, 0.0f);
}

TEST(NrInterpol, MethodsOnKnownData) {
    // The field-map use: 30 values at sine-latitudes onto -70..70 in steps of 5.
    std::vector<float> lat(30), val(30), out(29), target(29);
    // s runs from -29/30 to 29/30 in steps of 1/15. The targets ±70 lie inside the node range of
    // about ±75 degrees, so no target is extrapolated.
    for (int k = 1; k <= 30; ++k) {
        const float s = (2.0f * float(k) - 31.0f) / 30.0f;
        lat[k - 1] = std::asin(s) * 180.0f / std::numbers::pi_v<float>;
        val[k - 1] = s; // the sine of the latitude itself
    }
    for (int i = 0; i < 29; ++i) target[i] = -70.0f + 5.0f * float(i);
    // The widest node spacing is at the ends (about 12 degrees): 2e-3 there, a
    // third of what straight lines would give.
    nrinterpol(InterpMethod::spline, 30, lat.data(), val.data(), 29, target.data(), out.data());
    for (int i = 0; i < 29; ++i)
        EXPECT_NEAR(out[i], std::sin(target[i] * std::numbers::pi_v<float> / 180.0f), 2.5e-3f);

    const std::vector<float> xa = {0, 1, 2, 3, 4}, x = {-1.0f, 0.5f, 2.0f, 3.5f, 6.0f};
    std::vector<float> y(5), ya;
    for (float v : xa) ya.push_back(3 * v - 1);
    // The targets -1 and 6 lie outside 0..4. The exact results, -4 and 17, show the line is
    // extended beyond the ends rather than clamped.
    nrinterpol(InterpMethod::linear, 5, xa.data(), ya.data(), 5, x.data(), y.data());
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(y[j], 3 * x[j] - 1) << x[j];

    ya.clear();
    for (float v : xa) ya.push_back(v * v * v - v * v);
    // Five nodes fit a polynomial of degree 4, which contains this cubic exactly, so the
    // extrapolated targets also match.
    nrinterpol(InterpMethod::polynomial, 5, xa.data(), ya.data(), 5, x.data(), y.data());
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(y[j], x[j] * x[j] * x[j] - x[j] * x[j], 1.0e-4f) << x[j];

    // The values are (v + 1) / (v + 2) at v = 0, 1, 2. Starting at x.data() + 1 evaluates them at
    // 0.5 and at the node 2.
    const std::vector<float> ra = {1.0f / 2, 2.0f / 3, 3.0f / 4};
    nrinterpol(InterpMethod::rational, 3, xa.data(), ra.data(), 2, x.data() + 1, y.data());
    EXPECT_NEAR(y[0], 1.5f / 2.5f, 1.0e-6f);
    EXPECT_NEAR(y[1], 3.0f / 4.0f, 1.0e-6f);

    // With one point the result is that point's value. With none it is the bad value.
    nrinterpol(InterpMethod::spline, 1, xa.data(), ra.data(), 2, x.data(), y.data());
    EXPECT_EQ(y[0], ra[0]);
    nrinterpol(InterpMethod::linear, 0, xa.data(), ra.data(), 2, x.data(), y.data());
    EXPECT_EQ(y[1], badr4());
}

TEST(TablesStops, Stops) {
    std::vector<float> big(101);
    for (int i = 0; i < 101; ++i) big[i] = float(i);
    const std::vector<float> dup = {1, 2, 2}, y3 = {1, 2, 3}, xp = {0, 1}, yp = {1, -1};
    float y, dy;
    // NMAX is 100, so 101 points stop both nrpolint and nrratint.
    EXPECT_TRUE(
        hv::testing::stops_with([&] { nrpolint(big.data(), big.data(), 101, 0.5f, y, dy); }, 2,
                                "^%nrPolint-E-Stop, maximum dimension XA,YA is NMAX=100\n$"));
    EXPECT_TRUE(hv::testing::stops_with([&] { nrpolint(dup.data(), y3.data(), 3, 1.5f, y, dy); }, 2,
                                        "^%nrPolint-E-Stop, identical input XA values\n$"));
    EXPECT_TRUE(
        hv::testing::stops_with([&] { nrratint(big.data(), big.data(), 101, 0.5f, y, dy); }, 2,
                                "^%nrRatint-E-Stop, Dimension XA must be less/equal NMAX\n$"));
    // -0.5/(x - 0.5) passes through both points.
    EXPECT_TRUE(hv::testing::stops_with([&] { nrratint(xp.data(), yp.data(), 2, 0.5f, y, dy); }, 2,
                                        "^%nrRatint-E-Pole, function has pole at 0.5\n$"));
}
