// mapgrid: which grid points an observation reaches, the mean, spread and
// count of each point, the clamped arguments and the value ranges.
#include "maps/mapgrid.h"

#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <vector>

using hv::maps::BadObservations;
using hv::maps::mapgrid;
using hv::maps::MapGridAveraging;
using hv::util::badr4;

namespace {

constexpr int kLng = 55, kLat = 10;

// A map of 55 columns half a rotation apart (column 1 at 127, column 55 at
// 100) and 10 rows 20 degrees apart: grid positions are exact in 4-byte reals.
struct Grid {
    float xcb = 100.0f, xce = 127.0f, ylb = -90.0f, yle = 90.0f;
    int nc = 1;
    BadObservations bad_obs = BadObservations::counted;
    std::vector<float> map = std::vector<float>(kLng * kLat, 7.0f);
    std::vector<float> dev = std::vector<float>(kLng * kLat, 7.0f);
    std::vector<float> cnt = std::vector<float>(kLng * kLat, 7.0f);
    float mapmin = 7.0f, mapmax = 7.0f, devmin = 7.0f, devmax = 7.0f;

    void run(int n, const std::vector<float>& x, const std::vector<float>& y,
             const std::vector<float>& z) {
        mapgrid(xcb, xce, ylb, yle, nc, bad_obs, n, x.data(), y.data(), z.data(),
                MapGridAveraging::box, 1.0f, kLng, kLat, map.data(), dev.data(), cnt.data(), mapmin,
                mapmax, devmin, devmax);
    }
    float& at(std::vector<float>& a, int i, int j) { return a[(i - 1) + (j - 1) * kLng]; }
    // Points that took at least one observation.
    int reached() const {
        int k = 0;
        for (float c : cnt) k += c > 0.0f;
        return k;
    }
    // Every point with CNT = 0 is bad in MAP and DEV.
    void expect_unreached_bad() const {
        for (std::size_t k = 0; k < cnt.size(); ++k) {
            if (cnt[k] != 0.0f) continue;
            EXPECT_EQ(map[k], badr4()) << k;
            EXPECT_EQ(dev[k], badr4()) << k;
        }
    }
};

float xc_of(int i) { return 100.0f + static_cast<float>(kLng - i) * 0.5f; }
float lat_of(int j) { return -90.0f + static_cast<float>(j - 1) * 20.0f; }

} // namespace

TEST(MapGrid, ObservationOnAGridPointReachesThatPointOnly) {
    Grid g;
    g.run(1, {xc_of(10)}, {lat_of(4)}, {350.0f});
    EXPECT_EQ(g.reached(), 1);
    EXPECT_EQ(g.at(g.cnt, 10, 4), 1.0f);
    EXPECT_EQ(g.at(g.map, 10, 4), 350.0f);
    EXPECT_EQ(g.at(g.dev, 10, 4), 0.0f);
    g.expect_unreached_bad();
    EXPECT_EQ(g.mapmin, 350.0f);
    EXPECT_EQ(g.mapmax, 350.0f);
    EXPECT_EQ(g.devmin, 0.0f);
    EXPECT_EQ(g.devmax, 0.0f);
}

TEST(MapGrid, ObservationBetweenPointsReachesTheFourAround) {
    Grid g;
    // Half-way between columns 10 and 11 and between rows 4 and 5.
    g.run(1, {xc_of(10) - 0.25f}, {lat_of(4) + 10.0f}, {420.0f});
    EXPECT_EQ(g.reached(), 4);
    for (int i : {10, 11})
        for (int j : {4, 5}) {
            EXPECT_EQ(g.at(g.cnt, i, j), 1.0f) << i << ' ' << j;
            EXPECT_EQ(g.at(g.map, i, j), 420.0f) << i << ' ' << j;
        }
    g.expect_unreached_bad();
}

TEST(MapGrid, MeanSpreadAndCountOfOnePoint) {
    const std::vector<float> x = {xc_of(20), xc_of(20), xc_of(20), 127.2f};
    const std::vector<float> y = {lat_of(7), lat_of(7), lat_of(7), 90.0f};
    const std::vector<float> z = {300.0f, 500.0f, badr4(), 250.0f};
    // Two values on one point; a bad one skipped; one just beyond the first
    // column at the north pole, whose box is clipped to the map.
    Grid g;
    g.bad_obs = BadObservations::skipped;
    g.run(4, x, y, z);
    EXPECT_EQ(g.reached(), 2);
    EXPECT_EQ(g.at(g.map, 20, 7), 400.0f);
    EXPECT_EQ(g.at(g.dev, 20, 7), 100.0f);
    EXPECT_EQ(g.at(g.cnt, 20, 7), 2.0f);
    EXPECT_EQ(g.at(g.map, 1, 10), 250.0f);
    EXPECT_EQ(g.at(g.cnt, 1, 10), 1.0f);
    g.expect_unreached_bad();
    EXPECT_EQ(g.mapmin, 250.0f);
    EXPECT_EQ(g.mapmax, 400.0f);
    EXPECT_EQ(g.devmin, 0.0f);
    EXPECT_EQ(g.devmax, 100.0f);

    // Counted, the bad value is one more value of its point.
    Grid counted;
    counted.run(4, x, y, z);
    EXPECT_EQ(counted.at(counted.cnt, 20, 7), 3.0f);
    EXPECT_EQ(counted.at(counted.map, 20, 7), (800.0f + badr4()) / 3.0f);
}

TEST(MapGrid, ArgumentsComeBackClampedAndRotationsRepeat) {
    Grid g;
    g.nc = 0;
    g.ylb = -100.0f;
    g.yle = 95.0f;
    g.run(1, {xc_of(10)}, {lat_of(4)}, {350.0f});
    EXPECT_EQ(g.nc, 1);
    EXPECT_EQ(g.ylb, -90.0f);
    EXPECT_EQ(g.yle, 90.0f);
    EXPECT_EQ(g.reached(), 1);
    EXPECT_EQ(g.at(g.cnt, 10, 4), 1.0f);

    // Two rotations: the observation also counts one rotation (two columns) earlier.
    Grid h;
    h.nc = 2;
    h.run(1, {xc_of(10)}, {lat_of(4)}, {350.0f});
    EXPECT_EQ(h.reached(), 2);
    EXPECT_EQ(h.at(h.cnt, 10, 4), 1.0f);
    EXPECT_EQ(h.at(h.cnt, 12, 4), 1.0f);
}

TEST(MapGrid, NoObservationsOrNoneNearTheGrid) {
    Grid g;
    g.nc = 0;
    g.ylb = -100.0f;
    g.run(0, {xc_of(10)}, {lat_of(4)}, {350.0f});
    EXPECT_EQ(g.nc, 0);
    EXPECT_EQ(g.ylb, -100.0f);
    EXPECT_EQ(g.map, std::vector<float>(kLng * kLat, 7.0f));
    EXPECT_EQ(g.mapmin, 7.0f);

    Grid far;
    far.run(2, {200.0f, 99.0f}, {0.0f, 0.0f}, {350.0f, 450.0f});
    EXPECT_EQ(far.reached(), 0);
    far.expect_unreached_bad();
    EXPECT_EQ(far.mapmin, badr4());
    EXPECT_EQ(far.mapmax, badr4());
    EXPECT_EQ(far.devmin, badr4());
    EXPECT_EQ(far.devmax, badr4());
}
