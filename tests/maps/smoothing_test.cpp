// gridsphere2d and gridsphere3d: Gaussian weights by great-circle angle, the
// search windows (wrap in longitude, even column counts, the poles), every
// point rule and the hole fill, the cached tables and the messages.
#include "maps/smoothing.h"

#include "util/badvalue.h"
#include "util/say.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using hv::maps::gridsphere2d;
using hv::maps::gridsphere3d;
using hv::maps::SmoothingTables;
using Mode = hv::maps::SphereSmoothMode;
using hv::util::badr4;

namespace {

const float B = badr4();

using hv::testing::Capture;

// A stack of maps; the standard grid is 55 columns over 3 rotations (20
// degrees apart) and 10 rows from pole to pole (20 degrees apart).
struct Maps {
    float xspan;
    int nlng, nlat, nmap;
    std::vector<float> z;
    SmoothingTables tables; // each stack its own, as each run owns its own
    Maps(float span, int lng, int lat, float v, int maps = 1)
        : xspan(span), nlng(lng), nlat(lat), nmap(maps),
          z(static_cast<std::size_t>(lng * lat * maps), v) {}
    float& at(int j, int i, int m = 1) {
        return z[static_cast<std::size_t>((j - 1) + nlng * ((i - 1) + nlat * (m - 1)))];
    }
    double lat(int i) const { return -90.0 + (i - 1) * 180.0 / (nlat - 1); }
    double lng(int j) const {
        return double(static_cast<float>(j - 1) * xspan) * 360.0 / (nlng - 1);
    }
    // Gaussian weight, formed in double, of point (j2, i2) in the mean of (j1, i1).
    double g(int j1, int i1, int j2, int i2, double width) const {
        const double r = M_PI / 180.0;
        double c =
            std::sin(lat(i1) * r) * std::sin(lat(i2) * r) +
            std::cos(lat(i1) * r) * std::cos(lat(i2) * r) * std::cos((lng(j2) - lng(j1)) * r);
        c = std::clamp(c, -1.0, 1.0);
        const double a = std::acos(c) / (width * r);
        return std::exp(-a * a);
    }
    void smooth(float width, Mode mode, float wsummin = 0.0f) {
        gridsphere2d(tables, xspan, nlng, nlat, nmap, z.data(), width, mode, wsummin, 0.0f);
    }
};

Maps standard(float v) { return Maps(3.0f, 55, 10, v); }

} // namespace

TEST(GridSphere, UniformMapUnchanged) {
    Capture cap;
    for (Mode mode : {Mode::valid_points, Mode::every_point, Mode::every_point_then_fill,
                      Mode::holes_then_fill})
        for (float width : {14.0f, 40.0f, -30.0f}) {
            Maps m = standard(412.5f);
            m.smooth(width, mode);
            for (float v : m.z)
                ASSERT_NEAR(v, 412.5f, 412.5f * 1e-5f) << static_cast<int>(mode) << " " << width;
        }
}

// Two valid points A = 0 and B = 1 on an otherwise bad map: every point within
// reach of both gets gB/(gA + gB), with the weights of the great-circle angles.
TEST(GridSphere, TwoPointsEveryMode) {
    Capture cap;
    const double w = 14.0;
    auto start = [] {
        Maps m = standard(B);
        m.at(20, 5) = 0.0f;
        m.at(21, 6) = 1.0f;
        return m;
    };
    const Maps ref = start();
    auto mean = [&](int j, int i) {
        const double ga = ref.g(j, i, 20, 5, w), gb = ref.g(j, i, 21, 6, w);
        return gb / (ga + gb);
    };

    Maps m1 = start();
    m1.smooth(14.0f, Mode::every_point);
    for (auto [j, i] : {std::pair{20, 5}, {21, 6}, {20, 6}, {22, 6}, {19, 4}, {21, 4}})
        EXPECT_NEAR(m1.at(j, i), mean(j, i), 2e-6) << j << " " << i;
    EXPECT_FLOAT_EQ(m1.at(23, 7), 1.0f); // reaches B only (A is 3 columns off)
    EXPECT_EQ(m1.at(40, 5), B);          // reaches neither: no weight
    EXPECT_EQ(m1.at(20, 9), B);

    Maps m0 = start();
    m0.smooth(14.0f, Mode::valid_points);
    EXPECT_NEAR(m0.at(20, 5), mean(20, 5), 2e-6);
    EXPECT_NEAR(m0.at(21, 6), mean(21, 6), 2e-6);
    EXPECT_EQ(m0.at(20, 6), B);
    EXPECT_EQ(std::count(m0.z.begin(), m0.z.end(), B), 548);

    // Holes only: the valid points are kept, a hole within reach takes the
    // mean, one out of reach stays bad.
    Maps m2 = start();
    m2.smooth(14.0f, Mode::holes);
    EXPECT_EQ(m2.at(20, 5), 0.0f);
    EXPECT_EQ(m2.at(21, 6), 1.0f);
    EXPECT_NEAR(m2.at(20, 6), mean(20, 6), 2e-6);
    EXPECT_EQ(m2.at(40, 5), B);
    EXPECT_EQ(std::count(m2.z.begin(), m2.z.end(), B), std::count(m1.z.begin(), m1.z.end(), B));

    Maps m3 = start(); // as every point, then every hole filled
    m3.smooth(14.0f, Mode::every_point_then_fill);
    EXPECT_NEAR(m3.at(20, 6), mean(20, 6), 2e-6);
    EXPECT_EQ(std::count(m3.z.begin(), m3.z.end(), B), 0);

    Maps m4 = start(); // valid points kept, holes take the mean, then filled
    m4.smooth(14.0f, Mode::holes_then_fill);
    EXPECT_EQ(m4.at(20, 5), 0.0f);
    EXPECT_EQ(m4.at(21, 6), 1.0f);
    EXPECT_NEAR(m4.at(20, 6), mean(20, 6), 2e-6);
    EXPECT_EQ(std::count(m4.z.begin(), m4.z.end(), B), 0);
}

// A valid point among bad points keeps its own value (own weight 1), also with
// an even number of columns and a window too narrow for a second column;
// WSUMMIN = 1 rejects that single weight.
TEST(GridSphere, IsolatedPointKeepsItsValue) {
    Capture cap;
    struct Case {
        float xspan;
        int nlng, nlat, j, i;
        float width, wsummin;
        bool kept;
    } cases[] = {
        {3.0f, 55, 10, 30, 5, 14.0f, 0.0f, true},  {1.0f, 8, 5, 4, 3, 5.0f, 0.0f, true},
        {1.0f, 8, 5, 4, 3, 50.0f, 0.0f, true},     {3.0f, 55, 10, 30, 5, 14.0f, 1.0f, false},
        {3.0f, 55, 10, 30, 5, 14.0f, 0.99f, true},
    };
    for (const Case& c : cases) {
        Maps m(c.xspan, c.nlng, c.nlat, B);
        m.at(c.j, c.i) = 42.0f;
        m.smooth(c.width, Mode::every_point, c.wsummin);
        EXPECT_EQ(m.at(c.j, c.i), c.kept ? 42.0f : B)
            << c.nlng << " " << c.width << " " << c.wsummin;
    }
}

// With an even number of columns the window holds each column once: one more
// on the east side than on the west side of the target.
TEST(GridSphere, EvenColumnCountWindowHoldsEachColumnOnce) {
    Capture cap;
    Maps m(1.0f, 8, 5, B);
    m.at(1, 3) = 0.0f;
    m.at(5, 3) = 1.0f; // four columns away on both sides
    const Maps ref = m;
    m.smooth(-90.0f, Mode::every_point);
    const double g = ref.g(1, 3, 5, 3, 90.0);
    EXPECT_NEAR(m.at(1, 3), g / (1.0 + g), 2e-6);
    EXPECT_NEAR(m.at(5, 3), 1.0 / (1.0 + g), 2e-6);
    EXPECT_NEAR(m.at(3, 3), 0.5, 2e-6);
}

// Longitude wraps round the 3-rotation map: column 1 sees column 54 on its
// west side, column 55 sees column 2 on its east side, at their true angles.
TEST(GridSphere, WrapInLongitude) {
    Capture cap;
    Maps m = standard(B);
    m.at(54, 5) = 1.0f;
    m.at(2, 5) = 0.0f;
    m.smooth(25.0f, Mode::every_point); // 3 columns either side at row 5
    EXPECT_NEAR(m.at(1, 5), 0.5f, 1e-5);
    EXPECT_NEAR(m.at(55, 5), 0.5f, 1e-5);
    EXPECT_EQ(m.at(3, 5), 0.0f);        // column 54 is beyond its window
    EXPECT_FLOAT_EQ(m.at(53, 5), 1.0f); // column 2 likewise
    EXPECT_EQ(m.at(28, 5), B);
}

TEST(GridSphere, Poles) {
    Capture cap;
    // At a pole every column is at angle 0 from every other: each point of the
    // row becomes the plain mean of the row.
    Maps m = standard(B);
    for (int j = 1; j <= 55; ++j) {
        m.at(j, 1) = 100.0f + static_cast<float>(j);
        m.at(j, 10) = static_cast<float>(j % 7);
    }
    m.smooth(5.0f, Mode::every_point);
    double south = 0.0, north = 0.0;
    for (int j = 1; j <= 55; ++j) {
        south += 100.0 + j;
        north += j % 7;
    }
    for (int j = 1; j <= 55; ++j) {
        EXPECT_NEAR(m.at(j, 1), south / 55.0, 1e-4) << j;
        EXPECT_NEAR(m.at(j, 10), north / 55.0, 1e-5) << j;
    }

    // Row 2 is two rows from row 1 over the pole and its latitude window (width
    // 15: two rows) reaches beyond it, so row 1 is searched over all 55 columns;
    // row 3 is not, and sees row 1 only through its own window of 7 columns.
    Maps p = standard(B);
    for (int j = 1; j <= 55; ++j) p.at(j, 1) = 1.0f;
    p.at(30, 2) = 0.0f;
    const Maps ref = p;
    p.smooth(15.0f, Mode::every_point);
    const double g20 = ref.g(30, 2, 30, 1, 15.0);
    EXPECT_NEAR(p.at(30, 2), 55.0 * g20 / (1.0 + 55.0 * g20), 2e-6);
    const double g40 = ref.g(30, 3, 30, 1, 15.0), g32 = ref.g(30, 3, 30, 2, 15.0);
    EXPECT_NEAR(p.at(30, 3), 7.0 * g40 / (7.0 * g40 + g32), 2e-6);
}

TEST(GridSphere, HolesModesWithoutHolesReturnAtOnce) {
    Capture cap;
    Maps m = standard(0.0f);
    for (std::size_t n = 0; n < m.z.size(); ++n)
        m.z[n] = 300.0f + std::sin(0.1f * static_cast<float>(n));
    const std::vector<float> before = m.z;
    for (Mode mode : {Mode::holes, Mode::holes_then_fill}) {
        m.smooth(14.0f, mode);
        EXPECT_EQ(std::memcmp(m.z.data(), before.data(), before.size() * sizeof(float)), 0);
        EXPECT_EQ(cap.take(), "");
    }
}

TEST(GridSphere, AllBadStackWarnsAndStaysBad) {
    Capture cap;
    for (Mode mode : {Mode::every_point, Mode::every_point_then_fill, Mode::holes_then_fill}) {
        Maps m(3.0f, 55, 10, B, 2);
        m.smooth(14.0f, mode);
        EXPECT_EQ(cap.take(), "%GridSphere3D-W-Invalid, no valid array elements\n")
            << static_cast<int>(mode);
        EXPECT_EQ(std::count(m.z.begin(), m.z.end(), B), 1100);
    }
}

// gridsphere2d never mixes the maps of a stack; gridsphere3d with a width
// across the maps does.
TEST(GridSphere, StackOfMaps) {
    Capture cap;
    Maps m(3.0f, 55, 10, 0.0f, 2);
    std::fill(m.z.begin() + 550, m.z.end(), 1.0f);
    Maps s = m;
    m.smooth(14.0f, Mode::every_point);
    EXPECT_NEAR(m.at(7, 4, 1), 0.0f, 1e-6);
    EXPECT_NEAR(m.at(7, 4, 2), 1.0f, 1e-6);
    gridsphere3d(s.tables, 3.0f, 55, 10, 2, s.z.data(), 14.0f, 1.0f, Mode::every_point, 0.0f, 0.0f);
    const double e = std::exp(-1.0);
    EXPECT_NEAR(s.at(7, 4, 1), e / (1.0 + e), 1e-6);
    EXPECT_NEAR(s.at(7, 4, 2), 1.0 / (1.0 + e), 1e-6);
}

// The tables follow the grid: new tables build both, a new row count rebuilds
// only the latitude tables, a new column count or span only the longitude
// table, and results use the current span. Two owners of tables do not share
// them.
TEST(GridSphere, TablesRebuiltWhenTheGridChanges) {
    Capture cap;
    SmoothingTables tables;
    auto smooth = [&tables](Maps& m) {
        gridsphere2d(tables, m.xspan, m.nlng, m.nlat, m.nmap, m.z.data(), 14.0f, Mode::every_point,
                     0.0f, 0.0f);
    };
    const std::string both = "%GridSphere3D-I-Refreshing, cosLng array\n"
                             "%GridSphere3D-I-Refreshing, cosLat and sinLat array\n";
    Maps a = standard(5.0f);
    smooth(a);
    EXPECT_EQ(cap.take(), both);
    smooth(a);
    EXPECT_EQ(cap.take(), "");
    a.smooth(14.0f, Mode::every_point); // the stack's own tables
    EXPECT_EQ(cap.take(), both);

    Maps b(3.0f, 55, 12, 5.0f);
    smooth(b);
    EXPECT_EQ(cap.take(), "%GridSphere3D-I-Refreshing, cosLat and sinLat array\n");
    smooth(b);
    EXPECT_EQ(cap.take(), "");

    Maps c(3.0f, 57, 12, 5.0f);
    smooth(c);
    EXPECT_EQ(cap.take(), "%GridSphere3D-I-Refreshing, cosLng array\n");

    Maps d(1.0f, 57, 10, B);
    d.at(1, 5) = 0.0f;
    d.at(2, 5) = 1.0f;
    const Maps ref = d;
    smooth(d);
    EXPECT_EQ(cap.take(), "%GridSphere3D-I-Refreshing, cosLng array\n"
                          "%GridSphere3D-I-Refreshing, cosLat and sinLat array\n");
    const double g = ref.g(1, 5, 2, 5, 14.0);
    EXPECT_NEAR(d.at(1, 5), g / (1.0 + g), 2e-6);
}

TEST(GridSphereStops, GridBeyondCapacityStops) {
    struct Case {
        int nlng, nlat, nmap;
    } cases[] = {{1801, 2, 1}, {10, 901, 1}, {100, 100, 163}};
    for (const Case& c : cases) {
        EXPECT_TRUE(hv::testing::stops_with(
            [&] {
                Maps m(3.0f, c.nlng, c.nlat, 1.0f, c.nmap);
                m.smooth(14.0f, Mode::every_point);
            },
            2, "^%GridSphere3D-E-Parameter, too small: LAT, LNG or LNR\n$"))
            << c.nlng << " " << c.nlat << " " << c.nmap;
    }
}

// A grid too large for a weight table (55 x 40: 88000 row pairs and offsets)
// evaluates its weights where they are used, with the same results.
TEST(GridSphere, LargeGridWithoutWeightTable) {
    Capture cap;
    Maps m(3.0f, 55, 40, B);
    m.at(20, 21) = 0.0f;
    m.at(21, 22) = 1.0f;
    const Maps ref = m;
    m.smooth(10.0f, Mode::every_point);
    for (auto [j, i] : {std::pair{20, 21}, {21, 22}, {21, 21}, {20, 20}}) {
        const double ga = ref.g(j, i, 20, 21, 10.0), gb = ref.g(j, i, 21, 22, 10.0);
        EXPECT_NEAR(m.at(j, i), gb / (ga + gb), 2e-6) << j << " " << i;
    }
}
