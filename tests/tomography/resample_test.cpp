// Map series between time grids (identical grids, different grids, steps
// beyond the source grid with and without the Gaussian fill) and the
// bad-aware samplers of maps and model arrays.
#include "tomography/resample.h"

#include "util/array.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hv::tomography;
using hv::util::badr4;

namespace {

struct Series {
    int nlng, nlat, nt;
    std::vector<float> store;
    Series(int nlng_, int nlat_, int nt_)
        : nlng(nlng_), nlat(nlat_), nt(nt_), store(nlng_ * nlat_ * nt_) {}
    hv::util::View<float, 3> view() { return {store.data(), nlng, nlat, nt}; }
};

// Resamples SRC (days sb..se) onto NTT steps over tb..te.
Series resample(ResampleMode mode, Series& src, int ntt, double tb, double te, double sb, double se,
                float cnst = 1.0f) {
    Series dst(src.nlng, src.nlat, ntt);
    std::vector<float> scratch2d(src.nlng * ntt), series(src.nt);
    copyvtovdn(mode, tb, te, sb, se, src.nlng, src.nlat, src.nt, ntt, cnst, src.store.data(),
               dst.store.data(), scratch2d.data(), series.data());
    return dst;
}

} // namespace

TEST(Resample, IdenticalGridsReturnTheSourceUnchanged) {
    Series src(55, 10, 44);
    auto s = src.view();
    for (int t = 1; t <= 44; ++t)
        for (int j = 1; j <= 10; ++j)
            for (int i = 1; i <= 55; ++i)
                s(i, j, t) = 300.0f + 0.37f * float(i) + 11.3f * float(j) + 2.5f * float(t);
    s(7, 3, 10) = badr4(); // a bad element must not spread to its neighbours in time
    s(1, 1, 44) = badr4();
    Series dst = resample(ResampleMode::interpolate, src, 44, 101.125, 144.125, 101.125, 144.125);
    EXPECT_EQ(dst.store, src.store);
    std::vector<float> scratch2d(55 * 44), series(44);
    copydtodvn(ResampleMode::fill_in_time, 101.125, 144.125, 101.125, 144.125, 55, 10, 44, 44, 1.0f,
               src.store.data(), dst.store.data(), scratch2d.data(), series.data());
    auto d = dst.view();
    // Filling in time, a bad cell is filled from its own other times; weights
    // symmetric about it give the value of a series linear in time.
    EXPECT_NEAR(d(7, 3, 10), 300.0f + 0.37f * 7 + 11.3f * 3 + 25.0f, 1e-3f);
    d(7, 3, 10) = s(7, 3, 10);
    d(1, 1, 44) = s(1, 1, 44);
    EXPECT_EQ(dst.store, src.store);
}

// One-day velocity steps onto two-day density steps half a day later: a series
// linear in time comes back exactly; a bad source value spoils just the
// targets whose interpolation uses it.
TEST(Resample, BetweenTwoDifferentTimeGrids) {
    Series src(3, 2, 44);
    auto s = src.view();
    const double sb = 10.0, se = 53.0;
    for (int t = 1; t <= 44; ++t)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i)
                s(i, j, t) = 100.0f + 2.0f * float(sb + t - 1) + float(i) + 10.0f * float(j);
    s(2, 2, 21) = badr4(); // day 30
    const double tb = 10.5, te = 52.5;
    Series dst = resample(ResampleMode::interpolate, src, 22, tb, te, sb, se);
    auto d = dst.view();
    for (int t = 1; t <= 22; ++t) {
        const double day = tb + 2.0 * (t - 1);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) {
                if (i == 2 && j == 2 && (day > 29.0 && day < 31.0)) {
                    EXPECT_EQ(d(i, j, t), badr4()) << "t=" << t;
                } else {
                    EXPECT_NEAR(d(i, j, t),
                                100.0f + 2.0f * float(day) + float(i) + 10.0f * float(j), 2e-4f)
                        << i << j << t;
                }
            }
    }
}

// Source days 0..9, target days 5..14 in half days. Up to one source step
// beyond the source grid the series is extrapolated; farther target steps are
// bad when only interpolated and a Gaussian-in-time mean of the cell when
// filled in time.
TEST(Resample, StepsBeyondTheSourceGrid) {
    Series src(2, 1, 10);
    auto s = src.view();
    for (int t = 1; t <= 10; ++t) {
        s(1, 1, t) = float(t);
        s(2, 1, t) = badr4(); // a cell without any value
    }
    const int ntt = 19; // half-day steps over days 5..14
    Series d0 = resample(ResampleMode::interpolate, src, ntt, 5.0, 14.0, 0.0, 9.0);
    auto a = d0.view();
    EXPECT_FLOAT_EQ(a(1, 1, 1), 6.0f);   // day 5
    EXPECT_FLOAT_EQ(a(1, 1, 10), 10.5f); // day 9.5: extrapolated from days 8 and 9
    EXPECT_FLOAT_EQ(a(1, 1, 11), 11.0f); // day 10: exactly one step beyond
    EXPECT_EQ(a(1, 1, 12), badr4());     // day 10.5
    EXPECT_EQ(a(1, 1, 19), badr4());     // day 14
    for (int t = 1; t <= ntt; ++t) EXPECT_EQ(a(2, 1, t), badr4());

    Series d1 = resample(ResampleMode::fill_in_time, src, ntt, 5.0, 14.0, 0.0, 9.0);
    auto b = d1.view();
    EXPECT_FLOAT_EQ(b(1, 1, 10), 10.5f); // valid targets are kept
    // Day 12 is six target steps after day 9 (a^2 = 36) and eight after day 8
    // (a^2 = 64, out): only day 9, value 10, takes part.
    EXPECT_FLOAT_EQ(b(1, 1, 15), 10.0f);
    // Day 10.5: three target steps after day 9, five after day 8 (a^2 = 25 < 50).
    const float w9 = std::exp(-9.0f), w8 = std::exp(-25.0f), w7 = std::exp(-49.0f);
    EXPECT_FLOAT_EQ(b(1, 1, 12), (10.0f * w9 + 9.0f * w8 + 8.0f * w7) / (w9 + w8 + w7));
    // CONST scales the time difference: with 0.5 day 12 sees days 9 to 5.
    Series dh = resample(ResampleMode::fill_in_time, src, ntt, 5.0, 14.0, 0.0, 9.0, 0.5f);
    EXPECT_LT(dh.view()(1, 1, 15), 10.0f);
    EXPECT_GT(dh.view()(1, 1, 15), 9.9f);
    for (int t = 1; t <= ntt; ++t) EXPECT_EQ(b(2, 1, t), badr4());
}

namespace {
// Values linear in every index, so multi-linear interpolation is exact.
float linear(float i, float j, float k, float t) {
    return i + 10.0f * j + 100.0f * k + 1000.0f * t;
}
} // namespace

// Maps whose column range moves from step to step: the column position is
// taken in the map of the nearest step (halves away from zero).
TEST(Sample, Get3dtvalUsesTheNearestStepsColumnRange) {
    const int nlng = 7, nlat = 5, nt = 4;
    Series maps(nlng, nlat, nt);
    auto m = maps.view();
    for (int t = 1; t <= nt; ++t)
        for (int j = 1; j <= nlat; ++j)
            for (int i = 1; i <= nlng; ++i) m(i, j, t) = linear(float(i), float(j), 0, float(t));
    // Column 1 at XCBE(2,t) = 2 + 0.1 t, column 7 at XCBE(1,t) = 2 + 0.1 t - 0.6.
    std::vector<float> xcbe;
    for (int t = 1; t <= nt; ++t) {
        xcbe.push_back(1.4f + 0.1f * float(t));
        xcbe.push_back(2.0f + 0.1f * float(t));
    }
    const double tb = 20.0, te = 23.0; // one day per step
    const std::vector<float> xc = {2.0f, 2.0f, 1.55f, 5.0f, 2.0f};
    const std::vector<float> lat = {0.0f, 0.0f, -90.0f, 0.0f, 90.0f};
    const std::vector<double> t = {21.4, 21.5, 20.0, 21.0, 25.5};
    std::vector<float> out(5);
    get3dtval(xcbe.data(), tb, te, nlng, nlat, nt, maps.store.data(), 5, xc.data(), lat.data(),
              t.data(), out.data());
    // tau 2.4 -> step 2 (XCBE(2) = 2.2): column (2.2 - 2)/0.1 + 1 = 3; row 3.
    EXPECT_NEAR(out[0], linear(3.0f, 3.0f, 0, 2.4f), 1e-3f);
    // tau 2.5 -> step 3 (XCBE(2) = 2.3): column 4.
    EXPECT_NEAR(out[1], linear(4.0f, 3.0f, 0, 2.5f), 1e-3f);
    // Step 1 (XCBE(2) = 2.1): column 6.5, the south pole row.
    EXPECT_NEAR(out[2], linear(6.5f, 1.0f, 0, 1.0f), 1e-3f);
    EXPECT_EQ(out[3], badr4()); // far outside the columns
    // Day 25.5: tau 6.5 clamps the map to step 4 but the time position is outside.
    EXPECT_EQ(out[4], badr4());
}

TEST(Sample, Get4dvalKArraysAtGridPointsAndBetween) {
    const int nlng = 5, nlat = 4, nrad = 3, nt = 3, k = 2;
    const int size = nlng * nlat * nrad * nt;
    std::vector<float> arrays(k * size);
    hv::util::View<float, 5> a(arrays.data(), nlng, nlat, nrad, nt, k);
    for (int c = 1; c <= k; ++c)
        for (int t = 1; t <= nt; ++t)
            for (int r = 1; r <= nrad; ++r)
                for (int j = 1; j <= nlat; ++j)
                    for (int i = 1; i <= nlng; ++i)
                        a(i, j, r, t, c) =
                            float(c) * linear(float(i), float(j), float(r), float(t));
    // Every neighbour of the grid point (3, 2, 2, 2) of array 1 is bad.
    for (int t = 1; t <= nt; ++t)
        for (int r = 1; r <= nrad; ++r)
            for (int j = 1; j <= nlat; ++j)
                for (int i = 1; i <= nlng; ++i)
                    if (!(i == 3 && j == 2 && r == 2 && t == 2) && std::abs(i - 3) <= 1 &&
                        std::abs(j - 2) <= 1)
                        a(i, j, r, t, 1) = badr4();
    const std::vector<float> xcbe = {0.0f, 0.4f, 0.0f, 0.4f, 0.0f, 0.4f}; // 0.1 per column
    const float r0 = 0.07f, dr = 0.1f;
    // Point 1: exactly on (3, 2, 2, 2); point 2: halfway between columns 3 and 4.
    const std::vector<double> t = {11.0, 11.0};
    const std::vector<float> xc = {0.2f, 0.15f};
    const std::vector<float> lat = {-30.0f, -30.0f};
    const std::vector<float> r = {0.17f, 0.17f};
    std::vector<float> out(k * 2);
    get4dval(k, xcbe.data(), 10.0, 12.0, r0, dr, nlng, nlat, nrad, nt, arrays.data(), 2, t.data(),
             xc.data(), lat.data(), r.data(), out.data());
    EXPECT_FLOAT_EQ(out[0], linear(3, 2, 2, 2));        // OUT(1,1): the element itself
    EXPECT_FLOAT_EQ(out[1], 2.0f * linear(3, 2, 2, 2)); // OUT(2,1)
    EXPECT_EQ(out[2], badr4());                         // OUT(1,2): a bad corner
    EXPECT_NEAR(out[3], 2.0f * linear(3.5f, 2, 2, 2), 1e-2f);
}
