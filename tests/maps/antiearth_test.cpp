// fillmapols: the Earth's column from the time interval and the wind speed,
// the limits far from it, the anti-Earth fill with its targets, centres
// outside the map, and the same result with one and two threads.
#include "maps/antiearth.h"

#include "util/badvalue.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

using hv::maps::AntiEarthMode;
using hv::maps::fillmapols;
using hv::util::badr4;

namespace {

const float B = badr4();
constexpr int kLng = 55, kLat = 3;
constexpr float kRrs = 0.06978609f;

// Two maps of 55 x 3 spanning rotations 100..103 (L = 18); map 2 is treated.
// The middle of time interval 2 is XM, so with SPEED = 0 the Earth's column
// is G = int((103 - XM)*18 + 0.5).
struct Maps {
    std::vector<float> xcbe = {100, 103, 100, 103};
    std::vector<float> xcint;
    std::vector<float> maps = std::vector<float>(2 * kLng * kLat, 0.0f);
    explicit Maps(float xm) : xcint{0.0f, xm - 0.125f, xm + 0.125f} {}
    // XM for Earth's column G.
    static float xm_for(int g) { return 103.0f - static_cast<float>(g) / 18.0f; }
    float& at(int j, int i, int k = 2) {
        return maps[static_cast<std::size_t>((j - 1) + kLng * (i - 1) + kLng * kLat * (k - 1))];
    }
    void run(AntiEarthMode mode, float speed, float aeang = 135.0f) {
        fillmapols(mode, xcbe.data(), xcint.data(), kLng, kLat, 2, 2, 0, kRrs, speed, 18.0f, 800.0f,
                   200.0f, aeang, maps.data());
    }
};

const double w1 = std::exp(-1.0 / 324.0), w2 = std::exp(-4.0 / 324.0);

struct LimitCase {
    float speed, aeang;
    int lo, hi; // columns left alone
};

class FillMapOlsLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FillMapOlsLimits, ClipsValidValuesOutsideTheWindowAroundTheEarth) {
    const LimitCase& c = GetParam();
    Maps m(Maps::xm_for(27));
    // Columns alternate 100 and 900; every third is bad. Map 1 likewise.
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= kLat; ++i)
            for (int j = 1; j <= kLng; ++j)
                m.at(j, i, k) = j % 3 == 0 ? B : (j % 2 ? 100.0f : 900.0f);
    const std::vector<float> in = m.maps;
    m.run(AntiEarthMode::clip, c.speed, c.aeang);
    for (int i = 1; i <= kLat; ++i)
        for (int j = 1; j <= kLng; ++j) {
            const float v = in[static_cast<std::size_t>((j - 1) + kLng * (i - 1))];
            const bool keep = v == B || (j >= c.lo && j <= c.hi);
            EXPECT_EQ(m.at(j, i), keep ? v : (v < 200.0f ? 200.0f : 800.0f)) << j << ' ' << i;
            EXPECT_EQ(m.at(j, i, 1), v) << "map 1 is not touched";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, FillMapOlsLimits,
    ::testing::Values(LimitCase{0.0f, 135.0f, 20, 34},   // G = 27, D = int(7.25) = 7
                      LimitCase{400.0f, 135.0f, 22, 36}, // wind from RRS to 0.8 AU: G = 29
                      LimitCase{0.0f, 0.0f, 27, 27},     // D = 0: only the Earth's column
                      LimitCase{0.0f, 360.0f, 9, 45}));  // D = 18

TEST(FillMapOls, OtherModesChangeNothing) {
    Maps m(Maps::xm_for(27));
    for (float& v : m.maps) v = 1000.0f;
    m.run(static_cast<AntiEarthMode>(3), 0.0f);
    m.run(static_cast<AntiEarthMode>(0), 0.0f);
    for (float v : m.maps) EXPECT_EQ(v, 1000.0f);
}

// Runs mode 1 on a map whose rows all hold the value j in column j except the
// bad columns given, and expects exactly the columns of FILLED to change.
void expect_fill(int g, const std::vector<int>& bad, const std::map<int, double>& filled) {
    Maps m(Maps::xm_for(g));
    for (int i = 1; i <= kLat; ++i)
        for (int j = 1; j <= kLng; ++j) m.at(j, i) = static_cast<float>(j);
    for (int j : bad)
        for (int i = 1; i <= kLat; ++i) m.at(j, i) = B;
    const std::vector<float> in = m.maps;
    m.run(AntiEarthMode::holes, 0.0f);
    for (int i = 1; i <= kLat; ++i)
        for (int j = 1; j <= kLng; ++j) {
            const auto f = filled.find(j);
            if (f == filled.end())
                EXPECT_EQ(m.at(j, i),
                          in[static_cast<std::size_t>((j - 1) + kLng * (i - 1) + kLng * kLat)])
                    << "G " << g << " column " << j;
            else
                EXPECT_NEAR(m.at(j, i), f->second, 1e-5 * f->second)
                    << "G " << g << " column " << j;
        }
}

TEST(FillMapOls, AntiEarthFillWritesOnlyBadTargetsHalfARotationAway) {
    // G = 27: centres 19 and 36. Targets 18/19 and 35/36 that are bad take
    // the weighted mean of the valid columns C -+ 1 and C -+ 2; a bad
    // neighbour is left out. Other bad columns (1, 27) stay bad.
    const double c19 = (w1 * 20 + w2 * 17 + w2 * 21) / (w1 + 2 * w2);
    const double c36 = (w1 * 35 + w1 * 37 + w2 * 34 + w2 * 38) / (2 * w1 + 2 * w2);
    expect_fill(27, {1, 18, 19, 27, 36}, {{18, c19}, {19, c19}, {36, c36}});
}

TEST(FillMapOls, ValidTargetsAndHolesWithoutNeighboursStay) {
    Maps m(Maps::xm_for(27));
    for (int j = 1; j <= kLng; ++j)
        m.at(j, 1) = B, m.at(j, 2) = B, m.at(j, 3) = static_cast<float>(j);
    m.at(18, 2) = 8.0f, m.at(20, 2) = 2.0f; // row 2: 19 from 18 and 20; 18 is kept
    const std::vector<float> in = m.maps;
    m.run(AntiEarthMode::holes, 0.0f);
    for (int i = 1; i <= kLat; ++i)
        for (int j = 1; j <= kLng; ++j) {
            const float want =
                (i == 2 && j == 19)
                    ? 5.0f
                    : in[static_cast<std::size_t>((j - 1) + kLng * (i - 1) + kLng * kLat)];
            EXPECT_FLOAT_EQ(m.at(j, i), want) << j << ' ' << i;
        }
}

TEST(FillMapOls, CentresOutsideTheMapAreSkipped) {
    // G = 47: the second centre is 56, outside the map. Column 55 stays bad
    // although column 54 is valid; the first centre (39) is filled.
    const double c39 = (w1 * 40 + w2 * 37 + w2 * 41) / (w1 + 2 * w2);
    expect_fill(47, {38, 39, 55}, {{38, c39}, {39, c39}});
    // G = 9: the first centre is column 1; its target column 0 does not exist,
    // column 1 takes the mean of columns 2 and 3.
    const double c1 = (w1 * 2 + w2 * 3) / (w1 + w2);
    const double c18 = (w1 * 19 + w2 * 16 + w2 * 20) / (w1 + 2 * w2);
    expect_fill(9, {1, 17, 18}, {{1, c1}, {17, c18}, {18, c18}});
    // G = 8: centre 0 lies outside; only the second centre (17) acts.
    const double c17 = (w1 * 16 + w1 * 18 + w2 * 15 + w2 * 19) / (2 * w1 + 2 * w2);
    expect_fill(8, {1, 17}, {{17, c17}});
}

TEST(FillMapOls, SameBitsWithOneAndTwoThreads) {
    // A full 55 x 10 map with holes spread pseudo-randomly.
    constexpr int nlat = 10;
    std::vector<float> xcbe = {100, 103, 100, 103, 100, 103};
    std::vector<float> xcint = {101.0f, 101.4f, 101.5f, 101.6f};
    std::vector<float> in(static_cast<std::size_t>(kLng * nlat * 3));
    std::uint32_t s = 12345u;
    for (float& v : in) {
        s = s * 1664525u + 1013904223u;
        v = (s >> 28) < 7 ? B : 300.0f + static_cast<float>(s >> 20) * 0.13f;
    }
    const int saved = omp_get_max_threads();
    std::vector<float> one = in, two = in;
    omp_set_num_threads(1);
    fillmapols(AntiEarthMode::holes, xcbe.data(), xcint.data(), kLng, nlat, 3, 2, 0, kRrs, 400.0f,
               18.0f, 800.0f, 200.0f, 135.0f, one.data());
    omp_set_num_threads(2);
    fillmapols(AntiEarthMode::holes, xcbe.data(), xcint.data(), kLng, nlat, 3, 2, 0, kRrs, 400.0f,
               18.0f, 800.0f, 200.0f, 135.0f, two.data());
    omp_set_num_threads(saved);
    EXPECT_NE(std::memcmp(one.data(), in.data(), in.size() * sizeof(float)), 0)
        << "the fill did something";
    EXPECT_EQ(std::memcmp(one.data(), two.data(), in.size() * sizeof(float)), 0);
}

} // namespace
