// mkshiftdn0n on the standard grid: the shifts of a uniform wind, the speed
// limit, a fast stream running into a slow one, the repair of speed maps that
// no parcel reached and its report lines, and the stop for a missing level.
#include "tomography/outflow.h"

#include "tomography/grid.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <omp.h>

#include <sstream>
#include <string>
#include <vector>

using namespace hv::tomography;
using hv::util::badr4;

namespace {

// Every model run owns fresh smoothing tables: the first smoothing that has
// holes to fill builds them (the report lines below), and every smoothing
// after it on the same grid reuses them. Maps without holes build none.
const std::string kTablesBuilt = "%GridSphere3D-I-Refreshing, cosLng array\n"
                                 "%GridSphere3D-I-Refreshing, cosLat and sinLat array\n";

// The arrays the driver owns, with NTMAX slots on the time axis; the run uses
// nT = 44 one-day steps and every map spans the same three rotations.
struct Model {
    int nt = 44;
    int nrad = NRAD;
    double db = 100.125;
    double de = 143.125;
    std::vector<float> xcbe = std::vector<float>(2 * NTMAX);
    std::vector<float> vmap = std::vector<float>(NLNG * NLAT * NTMAX, 400.0f);
    std::vector<float> dmap = std::vector<float>(NLNG * NLAT * NTMAX, 1000.0f);
    std::vector<float> xcshift = std::vector<float>(NLNG * NLAT * NRAD * NTMAX * 3);
    std::vector<float> dvfact = std::vector<float>(NLNG * NLAT * NRAD * NTMAX);
    std::vector<float> ddfact = std::vector<float>(NLNG * NLAT * NRAD * NTMAX);
    std::vector<float> vtmpv = std::vector<float>(NLNG * NLAT * NTMAX * 3);
    std::vector<float> dtmp = std::vector<float>(NLNG * NLAT * NTMAX);
    // Row planes for up to four threads.
    static constexpr int kRowSets = 4;
    std::vector<float> xlttmp = std::vector<float>(NLNG * NTMAX * 5 * kRowSets);
    hv::maps::SmoothingTables tables;
    std::string console;

    Model() {
        for (int t = 1; t <= NTMAX; ++t) {
            xcbe[2 * (t - 1)] = 8.5f;
            xcbe[2 * (t - 1) + 1] = 11.5f;
        }
    }
    hv::util::View<float, 3> v() { return {vmap.data(), NLNG, NLAT, nt}; }
    hv::util::View<float, 3> d() { return {dmap.data(), NLNG, NLAT, nt}; }
    // Read with the run's nT: the component stride is NLNG*NLAT*NRAD*nT.
    float xcs(int i, int j, int k, int t, int c) const {
        return hv::util::View<const float, 5>(xcshift.data(), NLNG, NLAT, nrad, nt, 3)(i, j, k, t,
                                                                                       c);
    }
    float dvf(int i, int j, int k, int t) const {
        return hv::util::View<const float, 4>(dvfact.data(), NLNG, NLAT, nrad, nt)(i, j, k, t);
    }
    float ddf(int i, int j, int k, int t) const {
        return hv::util::View<const float, 4>(ddfact.data(), NLNG, NLAT, nrad, nt)(i, j, k, t);
    }
    void run(float speed = 400.0f, float vll = 100.0f, float vul = 1500.0f) {
        const OutflowScratch s{vtmpv.data(), dtmp.data(), xlttmp.data(), kRowSets};
        std::ostringstream out;
        hv::util::set_console_out(&out);
        mkshiftdn0n(tables, xcbe.data(), db, de, XSPAN, NLNG, NLAT, nrad, nt, speed, vmap.data(),
                    dmap.data(), xcshift.data(), dvfact.data(), ddfact.data(), DR, 14.0f, 14.0f,
                    vll, vul, s);
        hv::util::set_console_out(nullptr);
        console = out.str();
    }
};

// Level 1 is the source surface whatever the maps hold.
void expect_source_surface(const Model& m) {
    for (int t = 1; t <= m.nt; ++t)
        for (int j = 1; j <= NLAT; ++j)
            for (int i = 1; i <= NLNG; ++i) {
                ASSERT_EQ(m.xcs(i, j, 1, t, 1), 0.0f);
                ASSERT_EQ(m.xcs(i, j, 1, t, 2), 0.0f);
                ASSERT_EQ(m.xcs(i, j, 1, t, 3), 0.0f);
                ASSERT_EQ(m.dvf(i, j, 1, t), 1.0f);
                ASSERT_EQ(m.ddf(i, j, 1, t), 1.0f);
            }
}

// Uniform wind of speed U: each level adds -0.1*68.22133/U rotations and
// -0.1*1731.4573/U days to the offsets, and nothing changes speed or density.
void expect_uniform_shifts(const Model& m, double drot, double dday) {
    for (int k = 2; k <= m.nrad; ++k)
        for (int t = 2; t <= m.nt - 1; ++t)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 2; i <= NLNG - 1; ++i) {
                    ASSERT_NEAR(m.xcs(i, j, k, t, 1) - m.xcs(i, j, k - 1, t, 1), drot, 2.5e-7)
                        << i << ' ' << j << ' ' << k << ' ' << t;
                    ASSERT_NEAR(m.xcs(i, j, k, t, 3) - m.xcs(i, j, k - 1, t, 3), dday, 4e-6)
                        << i << ' ' << j << ' ' << k << ' ' << t;
                    ASSERT_EQ(m.xcs(i, j, k, t, 2), 0.0f);
                    ASSERT_NEAR(m.dvf(i, j, k, t), 1.0f, 3e-6f);
                    ASSERT_NEAR(m.ddf(i, j, k, t), 1.0f, 3e-6f);
                }
}

} // namespace

TEST(Outflow, UniformWindShiftsEveryLevelAlike) {
    Model m;
    m.run();
    expect_source_surface(m);
    expect_uniform_shifts(m, -0.01705533, -0.4328643);
    EXPECT_NEAR(m.xcs(28, 5, 31, 22, 1), -30 * 0.01705533, 2e-6);
    EXPECT_NEAR(m.xcs(28, 5, 31, 22, 3), -30 * 0.4328643, 3e-5);
    EXPECT_EQ(m.console, "");
}

// A speed above VUL is clamped before anything else: the model is that of a
// wind at VUL, and the input maps are left alone.
TEST(Outflow, SpeedAboveTheUpperLimitIsClamped) {
    Model fast;
    fast.vmap.assign(fast.vmap.size(), 2000.0f);
    const auto vin = fast.vmap;
    fast.run();
    EXPECT_EQ(fast.vmap, vin);
    expect_uniform_shifts(fast, -6.822133 / 1500.0, -173.14573 / 1500.0);

    Model at_limit;
    at_limit.vmap.assign(at_limit.vmap.size(), 1500.0f);
    at_limit.run();
    EXPECT_EQ(fast.xcshift, at_limit.xcshift);
    EXPECT_EQ(fast.dvfact, at_limit.dvfact);
    EXPECT_EQ(fast.ddfact, at_limit.ddfact);
}

// Fast wind (700 km/s) in the columns of larger Carrington variable, slow wind
// (300 km/s) after them: the slow parcels drift farther per level and the fast
// ones catch up with them, slow down and are compressed.
TEST(Outflow, FastStreamBehindSlowOneIsCompressed) {
    Model m;
    auto v = m.v();
    auto d = m.d();
    for (int t = 1; t <= m.nt; ++t)
        for (int j = 1; j <= NLAT; ++j)
            for (int i = 1; i <= NLNG; ++i) {
                v(i, j, t) = i <= 27 ? 700.0f : 300.0f;
                d(i, j, t) = i <= 27 ? 500.0f : 1500.0f; // the same flux n v^2
            }
    m.run();
    expect_source_surface(m);

    // Along row 5 at level 31: fast plasma (foot-point in the fast stream) that
    // has run into the slow stream is slower than 700 km/s but faster than
    // 300 km/s, and denser than at its foot-point.
    const int t = 30, j = 5, k = NRAD;
    float ddmax = 0.0f;
    int decelerated = 0;
    for (int i = 1; i <= NLNG; ++i) {
        const float dv = m.dvf(i, j, k, t);
        const float dd = m.ddf(i, j, k, t);
        ddmax = std::max(ddmax, dd);
        const float foot = static_cast<float>(i) - 18.0f * m.xcs(i, j, k, t, 1);
        if (foot > 27.0f || dv > 0.99f) continue;
        ++decelerated;
        EXPECT_GT(700.0f * dv, 300.0f) << i;
        EXPECT_GT(dd, 1.0f) << i;
    }
    EXPECT_GE(decelerated, 3);
    EXPECT_GT(ddmax, 1.4f);
    // Far ahead of the interaction the fast wind still flows undisturbed.
    for (int i = 2; i <= 8; ++i) {
        EXPECT_NEAR(m.dvf(i, j, k, t), 1.0f, 3e-6f) << i;
        EXPECT_NEAR(m.ddf(i, j, k, t), 1.0f, 3e-6f) << i;
        EXPECT_NEAR(m.xcs(i, j, k, t, 1), -30 * 6.822133 / 700.0, 2e-6) << i;
    }
}

// A wind at the lower limit crosses a level in 1.73 one-day steps, so no parcel
// reaches the first step of any upper level: that map copies its neighbour.
TEST(Outflow, FirstMapWithoutParcelsCopiesItsNeighbour) {
    Model m;
    m.vmap.assign(m.vmap.size(), 100.0f);
    m.run();
    std::string expected;
    for (int k = 2; k <= NRAD; ++k) {
        expected += "1  of 22  bad Vtmp - maps in MkShift at Ht. = " + std::to_string(k) + "\n";
        if (k == 2) expected += kTablesBuilt; // the first hole, once for the whole run
    }
    EXPECT_EQ(m.console, expected);
    // The first step holds the speed of the second, so its shifts are those of 100 km/s.
    EXPECT_NEAR(m.xcs(20, 5, 2, 1, 1), -0.06822133, 1e-6);
    EXPECT_NEAR(m.dvf(20, 5, 2, 1), 1.0f, 1e-6f);
}

// The whole series spans 0.01 day: every parcel lands far beyond the last step
// and no map of an upper level gets a value. The middle map (step 23) becomes
// SPEED, and the maps below and above it copy it outward.
TEST(Outflow, MiddleMapWithoutValueBecomesTheConstantSpeed) {
    Model m;
    m.de = m.db + 0.01;
    m.nrad = 3;
    m.run(350.0f);
    std::string expected;
    for (int k = 2; k <= 3; ++k)
        expected += "Bad middle Vtmp map in MkShift replaced with constant velocity\n"
                    "22  of 22  bad Vtmp - maps in MkShift at Ht. = " +
                    std::to_string(k) +
                    "\n"
                    "21  of 21  bad Vtmp + maps in MkShift at Ht. = " +
                    std::to_string(k) + "\n";
    EXPECT_EQ(m.console, expected);
    for (int t : {1, 22, 23, 44}) {
        // The speed at level 2 is SPEED everywhere: 350/400 of the source speed.
        EXPECT_NEAR(m.dvf(20, 5, 2, t), 350.0f / 400.0f, 1e-6f) << t;
        EXPECT_NEAR(m.ddf(20, 5, 2, t), 400.0f / 350.0f, 1e-6f) << t;
        EXPECT_NEAR(m.dvf(20, 5, 3, t), 350.0f / 400.0f, 1e-6f) << t;
    }
}

// With an odd number of steps the middle map is the first map of both halves:
// once it holds SPEED it is no longer empty and is not overwritten by its
// empty neighbour, so the whole level still gets SPEED.
TEST(Outflow, OddStepCountKeepsTheRepairedMiddleMap) {
    Model m;
    m.nt = 5;
    m.de = m.db + 0.01;
    m.nrad = 2;
    m.run(350.0f);
    EXPECT_EQ(m.console, "Bad middle Vtmp map in MkShift replaced with constant velocity\n"
                         "2  of 2  bad Vtmp - maps in MkShift at Ht. = 2\n"
                         "2  of 1  bad Vtmp + maps in MkShift at Ht. = 2\n");
    for (int t = 1; t <= 5; ++t) EXPECT_NEAR(m.dvf(20, 5, 2, t), 350.0f / 400.0f, 1e-6f) << t;
}

// With no usable speed at all even the repair leaves the maps empty; the
// temporal fill is tried and said so.
TEST(Outflow, EmptyMapsAfterSmoothingTryTheTemporalFill) {
    Model m;
    m.de = m.db + 0.01;
    m.nrad = 2;
    m.run(badr4());
    EXPECT_NE(m.console.find("Bad middle Vtmp map in MkShift replaced with constant velocity\n"
                             "22  of 22  bad Vtmp - maps in MkShift at Ht. = 2\n"
                             "21  of 21  bad Vtmp + maps in MkShift at Ht. = 2\n"),
              std::string::npos)
        << m.console;
    const std::string line =
        "Gridsphere in mkshift unable to fill all Vtmp holes. Attempt to fill with timesmooth\n";
    ASSERT_GE(m.console.size(), line.size());
    EXPECT_EQ(m.console.substr(m.console.size() - line.size()), line);
}

// The rows of a level are shared out among the threads: a wind that changes
// along every axis (streams turning with latitude and time, densities off the
// flux balance, one column of holes) must give the same bits with any number.
TEST(Outflow, ModelIsTheSameForAnyNumberOfThreads) {
    auto build = [](int threads) {
        Model m;
        auto v = m.v();
        auto d = m.d();
        for (int t = 1; t <= m.nt; ++t)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) {
                    const float phase = 0.35f * static_cast<float>(i) +
                                        0.6f * static_cast<float>(j) + 0.1f * static_cast<float>(t);
                    v(i, j, t) = 450.0f + 250.0f * std::sin(phase);
                    d(i, j, t) = 900.0f + 400.0f * std::cos(1.7f * phase);
                    if (i == 11 && j != 1) v(i, j, t) = badr4();
                }
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        m.run();
        omp_set_num_threads(before);
        return m;
    };
    const Model one = build(1);
    for (int threads : {2, 3}) {
        const Model many = build(threads);
        EXPECT_EQ(many.xcshift, one.xcshift) << threads;
        EXPECT_EQ(many.dvfact, one.dvfact) << threads;
        EXPECT_EQ(many.ddfact, one.ddfact) << threads;
        EXPECT_EQ(many.console, one.console) << threads;
    }
    // The structure reaches the outer levels: not a uniform wind in disguise.
    EXPECT_NE(one.dvf(30, 5, NRAD, 22), one.dvf(10, 5, NRAD, 22));
}

TEST(OutflowStops, NoRadialLevelEndsTheRun) {
    Model m;
    m.nrad = 0;
    auto call = [&m] {
        const OutflowScratch s{m.vtmpv.data(), m.dtmp.data(), m.xlttmp.data(), Model::kRowSets};
        mkshiftdn0n(m.tables, m.xcbe.data(), m.db, m.de, XSPAN, NLNG, NLAT, 0, m.nt, 400.0f,
                    m.vmap.data(), m.dmap.data(), m.xcshift.data(), m.dvfact.data(),
                    m.ddfact.data(), DR, 14.0f, 14.0f, 100.0f, 1500.0f, s);
    };
    EXPECT_TRUE(hv::testing::stops_with(call, 4, "^%MkShiftd-F-Illegal, reference distance\n$"));
}
