// gridfill and igridscan: the fill passes, the neighbour flags, no wrap in
// longitude, the "filled" report and the stop on a map without values.
#include "maps/gridfill.h"

#include "util/badvalue.h"
#include "util/say.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using hv::maps::gridfill;
using hv::maps::GridFillPasses;
using hv::maps::igridscan;
using hv::util::badr4;

namespace {

const float B = badr4();

using hv::testing::Capture;

struct FillCase {
    const char* name;
    GridFillPasses passes;
    int nlng, nlat;
    std::vector<float> z, expected; // rows of nlng values, row 1 first
    const char* report;
};

class GridFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(GridFill, FillsTheHolesAndReports) {
    const FillCase& c = GetParam();
    std::vector<float> z = c.z;
    std::vector<std::int8_t> nside(static_cast<std::size_t>(c.nlng * c.nlat * 9), 42);
    float zmin = 0.0f, zmax = 0.0f;
    Capture cap;
    gridfill(c.passes, c.nlng, c.nlat, z.data(), nside.data(), zmin, zmax);
    for (std::size_t k = 0; k < z.size(); ++k)
        EXPECT_FLOAT_EQ(z[k], c.expected[k]) << c.name << " point " << k;
    EXPECT_EQ(cap.out.str(), c.report);
    float lo = 1e30f, hi = -1e30f;
    for (float v : c.expected)
        if (v != B) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_EQ(zmin, lo);
    EXPECT_EQ(zmax, hi);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, GridFill,
    ::testing::Values(
        // The centre (four valid corners) first, then the four edge points
        // from the corners and the centre just filled.
        FillCase{"best_supported_first",
                 GridFillPasses::until_filled(),
                 3,
                 3,
                 {1, B, 3, //
                  B, B, B, //
                  7, B, 9},
                 {1, 3, 3,                       //
                  13.0f / 3.0f, 5, 17.0f / 3.0f, //
                  7, 7, 9},
                 ""},
        // A pass reads only values valid at its scan: both holes take their
        // outer neighbour, not the other hole's new value.
        FillCase{"pass_order_free",
                 GridFillPasses::until_filled(),
                 4,
                 1,
                 {2, B, B, 8},
                 {2, 2, 8, 8},
                 ""},
        // One valid point fills the whole map, ring by ring.
        FillCase{"one_valid_point",
                 GridFillPasses::until_filled(),
                 5,
                 4,
                 {B, B, B, B, B, //
                  B, B, B, B, B, //
                  B, B, B, 6, B, //
                  B, B, B, B, B},
                 std::vector<float>(20, 6.0f),
                 ""},
        // No wrap in longitude: column 1 does not see column 4, so one pass
        // with one neighbour fills column 2 only.
        FillCase{"no_wrap_one_pass_1",
                 GridFillPasses::one_pass(1),
                 4,
                 2,
                 {B, B, 7, 3, //
                  B, B, 5, 1},
                 {B, 6, 7, 3, //
                  B, 6, 5, 1},
                 "%GridFill-I-filled, 2/4 invalid function values\n"},
        // One pass needing two valid neighbours: holes with one are left alone.
        FillCase{"one_pass_2_one_neighbour_each",
                 GridFillPasses::one_pass(2),
                 5,
                 1,
                 {4, B, B, B, 8},
                 {4, B, B, B, 8},
                 "%GridFill-I-filled, 0/3 invalid function values\n"},
        // A map without holes reports nothing, even after one pass.
        FillCase{"one_pass_no_holes",
                 GridFillPasses::one_pass(2),
                 2,
                 2,
                 {1, 2, 3, 4},
                 {1, 2, 3, 4},
                 ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(IGridScan, FlagsNeighbourDirectionsByLayer) {
    // 3 x 3, only the centre valid: every other point sees it in one direction.
    const std::vector<float> z = {B, B, B, B, 1, B, B, B, B};
    std::vector<std::int8_t> nside(81, 42);
    EXPECT_EQ(igridscan(3, 3, z.data(), B, nside.data()), 1);
    auto at = [&](int j, int i, int layer) {
        return nside[static_cast<std::size_t>((j - 1) + 3 * (i - 1) + 9 * (layer - 1))];
    };
    EXPECT_EQ(at(2, 2, 5), -1);
    for (int layer : {1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(at(2, 2, layer), 0) << layer;
    // Point (j, i) sees the centre at offsets (2 - j, 2 - i).
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            if (i == 2 && j == 2) continue;
            const int seen = 1 + (2 - j + 1) + 3 * (2 - i + 1);
            EXPECT_EQ(at(j, i, 5), 1) << j << ' ' << i;
            for (int layer = 1; layer <= 9; ++layer)
                if (layer != 5) {
                    EXPECT_EQ(at(j, i, layer), layer == seen ? 1 : 0)
                        << j << ' ' << i << ' ' << layer;
                }
        }
    // The bad value is the argument's: with 1 as bad the centre is the only
    // hole and sees all eight neighbours. A map without holes gives -1.
    EXPECT_EQ(igridscan(3, 3, z.data(), 1.0f, nside.data()), 8);
    const std::vector<float> full = {1, 2, 3, 4};
    EXPECT_EQ(igridscan(2, 2, full.data(), B, nside.data()), -1);
}

TEST(GridFillStops, MapWithoutValidValueEndsTheRun) {
    std::vector<float> z(6, B);
    std::vector<std::int8_t> nside(54);
    float zmin = 0.0f, zmax = 0.0f;
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { gridfill(GridFillPasses::until_filled(), 3, 2, z.data(), nside.data(), zmin, zmax); },
        2, "^%GridFill-E-Empty, grid; no valid function values\n$"));
}

} // namespace
