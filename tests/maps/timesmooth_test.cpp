// timesmooth: Gaussian means along the time index, the cut-off, the two modes,
// bad values, and the same result for any number of threads.
#include "maps/timesmooth.h"

#include "util/badvalue.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

using hv::maps::timesmooth;
using Mode = hv::maps::TimeSmoothMode;
using hv::util::badr4;

namespace {

// A series Z(nLng, nLat, nTim) with its scratch.
struct Series {
    int nlng, nlat, ntim;
    std::vector<float> z, tmp;
    Series(int lng, int lat, int tim, float v = 0.0f)
        : nlng(lng), nlat(lat), ntim(tim), z(static_cast<std::size_t>(lng * lat * tim), v),
          tmp(z.size(), -7.0f) {}
    float& at(int j, int i, int k) {
        return z[static_cast<std::size_t>((j - 1) + nlng * ((i - 1) + nlat * (k - 1)))];
    }
    void run(Mode mode, float twidth, float tcut) {
        timesmooth(nlng, nlat, ntim, z.data(), mode, twidth, tcut, tmp.data());
    }
};

// The mean at time k of the valid values VALS (nan = bad) with the Gaussian
// weights of the time offsets up to NMAX, formed independently in double.
double gauss_mean(const std::vector<double>& vals, int k, double twidth, int nmax) {
    double s = 0.0, w = 0.0;
    for (int l = 0; l < static_cast<int>(vals.size()); ++l) {
        const int n = std::abs(l - k);
        if (n > nmax || std::isnan(vals[static_cast<std::size_t>(l)])) continue;
        const double g = std::exp(-(n * n) / (twidth * twidth));
        s += g * vals[static_cast<std::size_t>(l)];
        w += g;
    }
    return s / w;
}

} // namespace

// Every point of a 55 x 10 x 44 series carries its own offset plus a step
// from 0 to 1000 after time 20; each point must get the Gaussian mean of its
// own series, and a constant series stays constant.
TEST(TimeSmooth, StepInTimeSmoothedPointByPoint) {
    Series s(55, 10, 44);
    for (int k = 1; k <= 44; ++k)
        for (int i = 1; i <= 10; ++i)
            for (int j = 1; j <= 55; ++j)
                s.at(j, i, k) = static_cast<float>(j + 100 * i) + (k > 20 ? 1000.0f : 0.0f);
    s.run(Mode::valid_points, 2.5f, 0.0f); // cut-off 2.5/0.11: the whole series
    std::vector<double> step(44);
    for (int k = 0; k < 44; ++k) step[static_cast<std::size_t>(k)] = k >= 20 ? 1000.0 : 0.0;
    for (int k = 1; k <= 44; ++k) {
        const double frac = gauss_mean(step, k - 1, 2.5, 43);
        for (int i = 1; i <= 10; ++i)
            for (int j = 1; j <= 55; ++j)
                ASSERT_NEAR(s.at(j, i, k), j + 100 * i + frac, 2e-3) << j << " " << i << " " << k;
    }

    Series c(3, 2, 9, 437.5f);
    c.run(Mode::valid_points, 3.0f, 0.0f);
    for (float v : c.z) EXPECT_FLOAT_EQ(v, 437.5f);
}

// The weights of one point: a time k sees k -+ 1 with e^-1/4 and k -+ 2 with
// e^-1 at width 2; the cut-off TCUT = 1.5 admits offsets up to 2/1.5.
TEST(TimeSmooth, WeightsAndCutOff) {
    struct Case {
        float tcut;
        int nmax;
    } cases[] = {{0.0f, 4}, {1.5f, 1}, {0.9f, 2}};
    for (const Case& c : cases) {
        Series s(1, 1, 5);
        const std::vector<double> v = {8.0, -4.0, 16.0, 2.0, 64.0};
        for (int k = 1; k <= 5; ++k)
            s.at(1, 1, k) = static_cast<float>(v[static_cast<std::size_t>(k - 1)]);
        s.run(Mode::valid_points, 2.0f, c.tcut);
        for (int k = 1; k <= 5; ++k)
            EXPECT_NEAR(s.at(1, 1, k), gauss_mean(v, k - 1, 2.0, c.nmax), 1e-5)
                << c.tcut << " " << k;
    }

    // A series of 400 times with offsets admitted far beyond a few hundred.
    Series s(1, 1, 400);
    std::vector<double> v(400);
    for (int k = 1; k <= 400; ++k) {
        v[static_cast<std::size_t>(k - 1)] = k % 3 == 0 ? 90.0 : 10.0 * (k % 5);
        s.at(1, 1, k) = static_cast<float>(v[static_cast<std::size_t>(k - 1)]);
    }
    s.run(Mode::valid_points, 150.0f, 0.0f);
    for (int k : {1, 2, 200, 399, 400})
        EXPECT_NEAR(s.at(1, 1, k), gauss_mean(v, k - 1, 150.0, 399), 1e-3) << k;
}

TEST(TimeSmooth, BadValuesInBothModes) {
    const float b = badr4();
    // Point 1: a hole between 10 and 20 with far values 100 and 1000; point 2:
    // a valid value among holes; point 3: holes only.
    const float p1[] = {100.0f, 10.0f, b, 20.0f, 1000.0f};
    const float p2[] = {b, b, 7.0f, b, b};
    Series s0(3, 1, 5, b);
    for (int k = 1; k <= 5; ++k) {
        s0.at(1, 1, k) = p1[k - 1];
        s0.at(2, 1, k) = p2[k - 1];
    }
    Series s2 = s0, near = s0;

    s0.run(Mode::valid_points, 4.0f, 0.0f);
    EXPECT_EQ(s0.at(1, 1, 3), b);    // bad stays bad
    EXPECT_EQ(s0.at(2, 1, 3), 7.0f); // own weight 1, no valid neighbour
    EXPECT_NE(s0.at(1, 1, 2), 10.0f);

    s2.run(Mode::holes, 4.0f, 0.0f);
    const std::vector<double> v1 = {100.0, 10.0, NAN, 20.0, 1000.0};
    EXPECT_NEAR(s2.at(1, 1, 3), gauss_mean(v1, 2, 4.0, 4), 1e-3);
    for (int k : {1, 2, 4, 5}) EXPECT_EQ(s2.at(1, 1, k), p1[k - 1]); // valid points kept
    for (int k : {1, 2, 4, 5}) EXPECT_FLOAT_EQ(s2.at(2, 1, k), 7.0f);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(s2.at(3, 1, k), b); // no valid neighbour: stays bad

    // TCUT = 0.75*TWIDTH admits only the adjacent times, whatever the width.
    near.run(Mode::holes, 4.0f, 3.0f);
    EXPECT_FLOAT_EQ(near.at(1, 1, 3), 15.0f);
    EXPECT_EQ(near.at(2, 1, 1), b); // two steps from the only valid value
    EXPECT_FLOAT_EQ(near.at(2, 1, 2), 7.0f);
}

// Cases that must leave the series bit for bit as it is.
TEST(TimeSmooth, NothingChanges) {
    const float b = badr4();
    // A value outside the enumerators selects no point.
    const Mode other = static_cast<Mode>(1);
    struct Case {
        int ntim;
        Mode mode;
        float twidth;
        bool holes;
    } cases[] = {
        {6, Mode::valid_points, 0.0f, true}, // TWIDTH = 0 admits no neighbour
        {6, Mode::holes, 0.0f, true},        //   ... and fills no hole
        {1, Mode::valid_points, 3.0f, true}, // one time: no neighbour
        {1, Mode::holes, 3.0f, true},
        {6, Mode::holes, 3.0f, false}, // holes only, without a hole
        {6, other, 3.0f, true},        // no other mode changes a point
    };
    for (const Case& c : cases) {
        Series s(4, 3, c.ntim);
        for (std::size_t n = 0; n < s.z.size(); ++n)
            s.z[n] = c.holes && n % 5 == 2 ? b : std::sin(static_cast<float>(n)) * 300.0f + 0.1f;
        const std::vector<float> before = s.z;
        s.run(c.mode, c.twidth, 0.0f);
        EXPECT_EQ(std::memcmp(s.z.data(), before.data(), before.size() * sizeof(float)), 0)
            << c.ntim << " " << static_cast<int>(c.mode) << " " << c.twidth;
    }
}

TEST(TimeSmooth, SameResultWithOneAndTwoThreads) {
    const float b = badr4();
    Series base(55, 10, 44);
    for (std::size_t n = 0; n < base.z.size(); ++n)
        base.z[n] = n % 7 == 3 ? b : 300.0f + 200.0f * std::sin(0.37f * static_cast<float>(n));
    const int saved = omp_get_max_threads();
    for (Mode mode : {Mode::valid_points, Mode::holes}) {
        Series one = base, two = base;
        omp_set_num_threads(1);
        one.run(mode, 2.7f, 0.0f);
        omp_set_num_threads(2);
        two.run(mode, 2.7f, 0.0f);
        EXPECT_EQ(std::memcmp(one.z.data(), two.z.data(), one.z.size() * sizeof(float)), 0)
            << static_cast<int>(mode);
        EXPECT_NE(std::memcmp(one.z.data(), base.z.data(), one.z.size() * sizeof(float)), 0)
            << static_cast<int>(mode);
    }
    omp_set_num_threads(saved);
}
