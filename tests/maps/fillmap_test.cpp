// fillmapl, fillmaptn and fillwholet: partners along the Carrington variable
// and their weights, the pole rows, the time weights, the maps visited from
// the middle outward and their console lines.
#include "maps/fillmap.h"

#include "util/badvalue.h"
#include "util/say.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using hv::maps::AlongMode;
using hv::maps::fillmapl;
using hv::maps::fillmaptn;
using hv::maps::fillwholet;
using hv::maps::MapName;
using hv::util::badr4;

namespace {

const float B = badr4();

using hv::testing::Capture;

// A one-row map of 55 columns spanning 3 rotations (L = 18), all VALUE but the
// columns given.
std::vector<float> row55(float value, std::initializer_list<std::pair<int, float>> set) {
    std::vector<float> z(55, value);
    for (auto [j, v] : set) z[static_cast<std::size_t>(j - 1)] = v;
    return z;
}

float at(const std::vector<float>& z, int j) { return z[static_cast<std::size_t>(j - 1)]; }

} // namespace

TEST(FillMapL, Mode0WeighsRotationsAndUsesColumnsAlreadyFilled) {
    // Column 1 sees 19 (bad), 37 two and 55 three rotations away; column 19
    // then sees the new column 1 and 37 one rotation away and 55 two. Column 2
    // has only bad partners (20, 38) and stays bad.
    std::vector<float> z = row55(B, {{37, 10.0f}, {55, 40.0f}, {3, 5.0f}});
    fillmapl(AlongMode::holes, 100.0f, 103.0f, 55, 1, 18.0f, z.data());
    const double e1 = std::exp(-1.0), e4 = std::exp(-4.0), e9 = std::exp(-9.0);
    const double c1 = (e4 * 10 + e9 * 40) / (e4 + e9);
    const double c19 = (e1 * c1 + e1 * 10 + e4 * 40) / (2 * e1 + e4);
    EXPECT_NEAR(at(z, 1), c1, 1e-5 * c1);
    EXPECT_NEAR(at(z, 19), c19, 1e-5 * c19);
    EXPECT_EQ(at(z, 2), B);
    // Column 21 takes its only partner 3 (and 39, filled from 21 and 3).
    EXPECT_FLOAT_EQ(at(z, 21), 5.0f);
    EXPECT_FLOAT_EQ(at(z, 39), 5.0f);
    // Valid points are not touched.
    EXPECT_EQ(at(z, 37), 10.0f);
    EXPECT_EQ(at(z, 3), 5.0f);
}

TEST(FillMapL, Mode2AveragesValidPointsInPlace) {
    std::vector<float> z =
        row55(0.0f, {{1, 1}, {19, 4}, {37, B}, {55, 7}, {2, 3}, {20, B}, {38, B}});
    std::vector<float> in = z;
    fillmapl(AlongMode::mean, 100.0f, 103.0f, 55, 1, 18.0f, z.data());
    EXPECT_FLOAT_EQ(at(z, 1), 4.0f);          // (1 + 4 + 7)/3
    EXPECT_FLOAT_EQ(at(z, 19), 5.0f);         // (4 + new column 1 + 7)/3
    EXPECT_FLOAT_EQ(at(z, 55), 16.0f / 3.0f); // (7 + 5 + 4)/3
    EXPECT_EQ(at(z, 37), B);                  // bad stays bad
    EXPECT_EQ(at(z, 2), 3.0f);                // no valid partner: unchanged
    EXPECT_EQ(at(z, 20), B);
}

struct MapCase {
    const char* name;
    AlongMode mode;
    float xcb, xce;
    std::vector<float> z, expected; // 4 x 3, row 1 first
};

class FillMapLTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(FillMapLTable, ChangesOnlyWhatTheModeTreats) {
    const MapCase& c = GetParam();
    std::vector<float> z = c.z;
    fillmapl(c.mode, c.xcb, c.xce, 4, 3, 18.0f, z.data());
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_EQ(z[k], c.expected[k]) << c.name << ' ' << k;
}

// Row 1 has valid values with mean 2, row 3 (the north pole) none; the middle
// row 3/2 + 1 = 2 is bad in column 2.
const std::vector<float> kPoles = {1, B, 3, B, //
                                   5, B, 5, 5, //
                                   B, B, B, B};
// One rotation of 2 columns: column j sees column j +- 2.
const std::vector<float> kTwoRot = {B, 1, 3, B, //
                                    B, B, B, B, //
                                    2, 2, B, 6};

INSTANTIATE_TEST_SUITE_P(
    Maps, FillMapLTable,
    ::testing::Values(MapCase{"mode3_whole_pole_row",
                              AlongMode::poles,
                              0,
                              1,
                              kPoles,
                              {2, 2, 2, 2, //
                               5, B, 5, 5, //
                               B, B, B, B}},
                      MapCase{"mode5_where_middle_row_valid",
                              AlongMode::poles_where_middle,
                              0,
                              1,
                              kPoles,
                              {2, B, 2, 2, //
                               5, B, 5, 5, //
                               B, B, B, B}},
                      MapCase{"mode0_two_rotations",
                              AlongMode::holes,
                              0,
                              2,
                              kTwoRot,
                              {3, 1, 3, 1, //
                               B, B, B, B, //
                               2, 2, 2, 6}},
                      // Less than one rotation: no partner lies in the map.
                      MapCase{"mode0_narrow_map", AlongMode::holes, 0, 0.5f, kTwoRot, kTwoRot},
                      // A value that names no mode.
                      MapCase{"mode1_nothing", static_cast<AlongMode>(1), 0, 2, kTwoRot, kTwoRot}),
    [](const auto& p) { return std::string(p.param.name); });

namespace {

// A series of NT maps of 4 x 1 points spanning one rotation: no point has a
// partner along the Carrington variable, so only the time weights act.
struct Series {
    int nt;
    std::vector<float> xcbe, maps, row = std::vector<float>(4, 0.0f);
    explicit Series(int n)
        : nt(n), xcbe(static_cast<std::size_t>(2 * n)),
          maps(static_cast<std::size_t>(4 * n), 1.0f) {
        for (int k = 0; k < n; ++k) xcbe[2 * k] = 10.0f, xcbe[2 * k + 1] = 11.0f;
    }
    float& m(int j, int k) { return maps[static_cast<std::size_t>((j - 1) + 4 * (k - 1))]; }
};

} // namespace

TEST(FillMapTn, TimeWeightsAndHolesFilledEarlierCount) {
    Series s(4);
    s.m(2, 1) = B, s.m(2, 2) = B, s.m(2, 3) = 10, s.m(2, 4) = 20;
    s.m(3, 1) = B, s.m(3, 2) = B, s.m(3, 3) = B, s.m(3, 4) = B; // nothing to take
    fillmaptn(hv::maps::fillmaptn_every_map, s.xcbe.data(), 4, 1, 4, 1.0f, s.maps.data(),
              s.row.data());
    const double e1 = std::exp(-1.0), e4 = std::exp(-4.0), e9 = std::exp(-9.0);
    const double k1 = (e4 * 10 + e9 * 20) / (e4 + e9);
    const double k2 = (e1 * k1 + e1 * 10 + e4 * 20) / (2 * e1 + e4);
    EXPECT_NEAR(s.m(2, 1), k1, 1e-5 * k1);
    EXPECT_NEAR(s.m(2, 2), k2, 1e-5 * k2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.m(3, k), B) << k;
}

TEST(FillMapTn, OneTimeOnlyWhenItimeInRange) {
    Series s(3);
    s.m(1, 1) = B, s.m(1, 2) = B, s.m(1, 3) = 6;
    fillmaptn(2, s.xcbe.data(), 4, 1, 3, 1.0f, s.maps.data(), s.row.data());
    EXPECT_EQ(s.m(1, 1), B);
    EXPECT_FLOAT_EQ(s.m(1, 2), 6.0f);
}

TEST(FillMapTn, TimeMeanOverridesTheRotationsButLaterHolesKeepThem) {
    // Two maps of 55 x 1 spanning three rotations. Map 1 has holes at columns
    // 5 and 30 whose partners one rotation away (23, and 12 and 48) hold 1,
    // 2 and 4; map 2 has 7 everywhere.
    std::vector<float> xcbe = {100, 103, 100, 103};
    std::vector<float> maps(110, 7.0f), row(55);
    maps[4] = B, maps[29] = B, maps[22] = 1.0f, maps[11] = 2.0f, maps[47] = 4.0f;
    fillmaptn(hv::maps::fillmaptn_every_map, xcbe.data(), 55, 1, 2, 1.0f, maps.data(), row.data());
    // Column 5 triggered the fill along the rotations, then took map 2's value.
    EXPECT_EQ(maps[4], 7.0f);
    // Column 30 was no longer a hole when its turn came.
    EXPECT_FLOAT_EQ(maps[29], 3.0f);
    // A hole no other map has a value for ends bad, even with a partner.
    maps[4] = B, maps[55 + 4] = B;
    fillmaptn(1, xcbe.data(), 55, 1, 2, 1.0f, maps.data(), row.data());
    EXPECT_EQ(maps[4], B);
}

struct WholeCase {
    const char* name;
    MapName who;
    int iter, niter, nt;
    std::vector<int> empty; // maps that start all bad (the others hold 1..)
    const char* lines;
};

class FillWholeT : public ::testing::TestWithParam<WholeCase> {};

TEST_P(FillWholeT, VisitsFromTheMiddleOutAndAnnounces) {
    const WholeCase& c = GetParam();
    Series s(std::max(c.nt, 1));
    for (int k = 1; k <= c.nt; ++k)
        for (int j = 1; j <= 4; ++j) s.m(j, k) = static_cast<float>(k);
    for (int k : c.empty)
        for (int j = 1; j <= 4; ++j) s.m(j, k) = B;
    const std::vector<float> before = s.maps;
    Capture cap;
    fillwholet(c.who, c.iter, c.niter, s.xcbe.data(), 4, 1, c.nt, 1.0f, s.maps.data(),
               s.row.data());
    EXPECT_EQ(cap.out.str(), c.lines);
    // Every empty map that has any other map is filled; maps with values stay.
    for (int k = 1; k <= c.nt; ++k) {
        const bool was_empty = std::find(c.empty.begin(), c.empty.end(), k) != c.empty.end();
        for (int j = 1; j <= 4; ++j) {
            if (!was_empty) {
                EXPECT_EQ(s.m(j, k), before[static_cast<std::size_t>((j - 1) + 4 * (k - 1))]) << k;
            } else if (c.nt > 1) {
                EXPECT_NE(s.m(j, k), B) << k;
            } else {
                EXPECT_EQ(s.m(j, k), B) << "a lone map has nothing to draw on";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, FillWholeT,
    ::testing::Values(
        WholeCase{"odd_series_middle_once",
                  MapName::velocity,
                  0,
                  5,
                  5,
                  {2, 3, 4, 5},
                  "All bad values in VMAP nT = 3\nAll bad values in VMAP nT = 2\n"
                  "All bad values in VMAP nT = 4\nAll bad values in VMAP nT = 5\n"},
        WholeCase{"even_series_density_last_iteration",
                  MapName::density,
                  4,
                  5,
                  4,
                  {2, 3},
                  "All bad values in DMAP nT = 2\nAll bad values in DMAP nT = 3\n"},
        WholeCase{"middle_iteration_silent", MapName::density, 2, 5, 4, {1, 3}, ""},
        WholeCase{"one_map", MapName::velocity, 0, 5, 1, {1}, "All bad values in VMAP nT = 1\n"},
        WholeCase{"no_map", MapName::velocity, 0, 5, 0, {}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FillWholeT, MapsNearTheEndsDrawOnMapsFilledBefore) {
    // Only map 1 has values, and with time width 0.5 a map four steps away
    // has weight 0 (exponent 64). Map 5 is reached only because maps 3 and 4
    // were filled before it.
    Series s(5);
    for (int k = 2; k <= 5; ++k)
        for (int j = 1; j <= 4; ++j) s.m(j, k) = B;
    for (int j = 1; j <= 4; ++j) s.m(j, 1) = 3.5f;
    Capture cap;
    fillwholet(MapName::velocity, 1, 5, s.xcbe.data(), 4, 1, 5, 0.5f, s.maps.data(), s.row.data());
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(s.m(2, k), 3.5f) << k;
    EXPECT_EQ(cap.out.str(), "");
}
