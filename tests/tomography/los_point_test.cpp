// point_on_los: points on a line of sight seen from the Sun.
#include "tomography/los_point.h"

#include <gtest/gtest.h>

#include <cmath>

using hv::tomography::point_on_los;

namespace {

struct LosCase {
    double lng, lat, s;                        // input
    double lng_out, lat_out, s_out, elo, sang; // expected
    int iew;
};

class PointOnLos : public ::testing::TestWithParam<LosCase> {};

TEST_P(PointOnLos, PlacesThePoint) {
    const auto& c = GetParam();
    double lng = c.lng, lat = c.lat, s = c.s, elo = -1, sang = -1;
    int iew = 0;
    point_on_los(lng, lat, s, elo, sang, iew);
    EXPECT_NEAR(lng, c.lng_out, 1e-9);
    EXPECT_NEAR(lat, c.lat_out, 1e-9);
    EXPECT_NEAR(s, c.s_out, 1e-12);
    EXPECT_NEAR(elo, c.elo, 1e-9);
    EXPECT_NEAR(sang, c.sang, 1e-9);
    EXPECT_EQ(iew, c.iew);
}

const double r2 = std::sqrt(2.0);

INSTANTIATE_TEST_SUITE_P(
    Los, PointOnLos,
    ::testing::Values(
        // 90 degrees east, one observer distance out: a right-angled triangle.
        LosCase{90, 0, 1, 315, 0, r2, 90, 45, 1},
        // Looking backwards towards the west reaches the same point.
        LosCase{-90, 0, -1, 315, 0, r2, 90, 45, 1},
        // West of the Sun: the mirror image, and a longitude above 180 wraps to the west.
        LosCase{-90, 0, 1, 45, 0, r2, 90, 45, -1}, LosCase{270, 0, 1, 45, 0, r2, 90, 45, -1},
        // Out of the ecliptic, straight up over the observer: latitude 45.
        LosCase{0, 90, 1, 0, 45, r2, 90, 45, 1},
        // Towards the Sun at half the distance: the point lies between, on the observer's side.
        LosCase{0, 0, 0.5, 0, 0, 0.5, 0, 0, 1},
        // Beyond the Sun: the point lies opposite the observer.
        LosCase{0, 0, 1.5, 180, 0, 0.5, 0, 180, 1},
        // At the Sun itself everything is zero.
        LosCase{0, 0, 1, 0, 0, 0, 0, 0, 1}));

} // namespace
