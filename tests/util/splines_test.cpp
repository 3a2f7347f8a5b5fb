// Cubic splines: exactness on cubics, natural ends, resampling of 2-D arrays
// with bad values, periodic wrap, and the stops on work-space and ranges.
#include "util/splines.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace hv::util;

namespace {
const float B = badr4();
const float PI = std::numbers::pi_v<float>;
float cubic(float x) { return x * x * x - 2 * x * x + 3; }
float dcubic(float x) { return 3 * x * x - 4 * x; }
} // namespace

TEST(Spline, EndSlopesReproduceACubicInEitherOrder) {
    std::vector<float> x = {0.0f, 0.5f, 1.3f, 2.0f, 3.0f};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> y, y2(x.size());
        for (float xi : x) y.push_back(cubic(xi));
        nrspline(x.data(), y.data(), 5, dcubic(x.front()), dcubic(x.back()), y2.data());
        for (float p : {0.2f, 1.0f, 1.31f, 2.7f, 3.0f})
            EXPECT_NEAR(nrsplint(x.data(), y.data(), y2.data(), 5, p), cubic(p), 1.0e-4f)
                << p << " pass " << pass;
        std::reverse(x.begin(), x.end());
    }
}

TEST(Spline, NaturalSplineFollowsSine) {
    // sin has zero second derivative at 0 and pi, as a natural spline does.
    std::vector<float> x(11), y(11), y2(11);
    for (int i = 0; i < 11; ++i) x[i] = PI * float(i) / 10, y[i] = std::sin(x[i]);
    nrspline(x.data(), y.data(), 11, spline_natural, spline_natural, y2.data());
    EXPECT_EQ(y2.front(), 0.0f);
    EXPECT_EQ(y2.back(), 0.0f);
    EXPECT_NEAR(y2[5], -1.0f, 0.01f);
    for (float p : {0.1f, 1.0f, 2.0f, 3.1f})
        EXPECT_NEAR(nrsplint(x.data(), y.data(), y2.data(), 11, p), std::sin(p), 1.0e-4f);
}

TEST(SplineResample, BadValuesShortLinesAndNearestBad) {
    constexpr int nx = 11, ny = 4, nout = 4;
    std::vector<float> x(nx), z(nx * ny, B);
    for (int i = 0; i < nx; ++i) {
        x[i] = PI * float(i) / 10;
        z[i] = std::sin(x[i]);          // line 1: sine
        z[2 * nx + i] = std::sin(x[i]); // line 3: sine with a hole at pi/2
    }
    z[2 * nx + 5] = B;
    z[nx + 0] = 0.0f; // line 2: two valid points give a straight line
    z[nx + 10] = 10.0f;
    z[3 * nx + 4] = 1.0f; // line 4: a single valid point gives nothing
    const std::vector<float> xout = {0.1f, 1.0f, 1.55f, 2.9f};
    std::vector<float> plain(nout * ny), nearest(nout * ny);
    splinex(nx, ny, z.data(), x.data(), nout, xout.data(), plain.data(), 0);
    splinex(nx, ny, z.data(), x.data(), nout, xout.data(), nearest.data(), spline_badnearest);
    for (int j = 0; j < nout; ++j) {
        const float p = xout[j];
        EXPECT_NEAR(plain[j], std::sin(p), 1.0e-4f);
        EXPECT_EQ(nearest[j], plain[j]);
        EXPECT_NEAR(plain[nout + j], 10.0f * p / PI, 1.0e-4f);
        EXPECT_NEAR(plain[2 * nout + j], std::sin(p), 2.0e-3f);
        EXPECT_EQ(plain[3 * nout + j], B);
        EXPECT_EQ(nearest[3 * nout + j], B);
    }
    // Only the point nearest to a valid input survives the nearest-bad rule.
    EXPECT_EQ(nearest[nout + 0], plain[nout + 0]);
    for (int j = 1; j < nout; ++j) EXPECT_EQ(nearest[nout + j], B);
    EXPECT_EQ(nearest[2 * nout + 2], B);
    EXPECT_EQ(nearest[2 * nout + 1], plain[2 * nout + 1]);

    // The same along the second dimension of the transposed array.
    std::vector<float> zt(nx * ny), outt(ny * nout);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) zt[j + ny * i] = z[i + nx * j];
    spliney(ny, nx, zt.data(), x.data(), nout, xout.data(), outt.data(), spline_badnearest);
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nout; ++k) EXPECT_EQ(outt[j + ny * k], nearest[k + nout * j]);
}

TEST(SplineResample, PeriodicGridRepeatsEveryRotation) {
    // One rotation of 9 columns running from 1 down to 0 (last = first), two rows;
    // 25 output columns over three rotations from 3 down to 0.
    constexpr int nx = 9, ny = 2, nout = 25;
    std::vector<float> z(nx * ny);
    for (int i = 0; i < nx; ++i) {
        const float xc = 1.0f - float(i) / 8.0f;
        z[i] = std::cos(2 * PI * xc);
        z[nx + i] = 5.0f;
    }
    std::vector<float> out(nout * ny);
    splinegridx(nx, ny, z.data(), 1.0f, 0.0f, nout, 3.0f, 0.0f, out.data(),
                spline_periodic | spline_badnearest);
    for (int j = 0; j + 8 < nout; ++j) {
        EXPECT_EQ(out[j], out[j + 8]) << j;
        EXPECT_NEAR(out[j], std::cos(2 * PI * (3.0f - float(j) / 8.0f)), 1.0e-5f) << j;
        EXPECT_NEAR(out[nout + j], 5.0f, 1.0e-5f);
    }
    // Off the input grid the spline still follows the cosine.
    float mid[2];
    splinegridx(nx, 1, z.data(), 1.0f, 0.0f, 2, 2.5625f, 1.0625f, mid, spline_periodic);
    EXPECT_NEAR(mid[0], std::cos(2 * PI * 0.5625f), 0.01f);
    EXPECT_NEAR(mid[1], std::cos(2 * PI * 0.0625f), 0.01f);

    // Latitude-like regular grid along the second dimension: 3 rows onto 5.
    const std::vector<float> rows = {-90, 0, 90};
    std::vector<float> lat(5);
    splinegridy(1, 3, rows.data(), -90.0f, 90.0f, 5, -90.0f, 90.0f, lat.data(), 0);
    EXPECT_EQ(lat, (std::vector<float>{-90, -45, 0, 45, 90}));
}

TEST(SplineStops, WorkSpaceRangeAndAbscissaStops) {
    std::vector<float> big(1001, 1.0f), out(1001);
    const std::vector<float> x3 = {1, 2, 1}, z3 = {1, 2, 3}, dup = {0, 1, 1};
    const std::string nmax = "scratch space. Increase parameter NMAX\n$";
    const std::string range = "in- and output range must be non-zero\n$";
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { nrspline(big.data(), big.data(), 1001, spline_natural, spline_natural, out.data()); },
        2, "^%nrSpline-E-Stop, Too small parameter NMAX\n$"));
    EXPECT_TRUE(
        hv::testing::stops_with([&] { nrsplint(dup.data(), z3.data(), z3.data(), 3, 1.5f); }, 2,
                                "^%nrSplint-E-Stop, Identical elements in array XA\n$"));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { splinegridx(1001, 1, big.data(), 0, 1, 2, 0, 1, out.data(), 0); }, 2,
        "^%SplineGridX-E-Not enough, " + nmax));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { spliney(1, 3, z3.data(), x3.data(), 1001, big.data(), out.data(), 0); }, 2,
        "^%SplineY-E-Not enough, " + nmax));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { splinex(3, 1, z3.data(), x3.data(), 1, z3.data(), out.data(), 0); }, 2,
        "^%SplineX-E-zero range, " + range));
    EXPECT_TRUE(
        hv::testing::stops_with([&] { splinegridy(1, 3, z3.data(), 0, 1, 3, 5, 5, out.data(), 0); },
                                2, "^%SplineGridY-E-zero range, " + range));
}
