// mkpostd_in: where the points of a line of sight and an in-situ hour land on
// the grid, their light travel time, the clamps to the grid, the projection
// back to the source surface through zero and uniform outflow offsets, and
// the integer indices.
#include "tomography/los.h"

#include "orbits/earth.h"
#include "time/sun.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace hv::tomography;

namespace {

constexpr float RRS = 15.0f * SOLAR_RADIUS_AU;
constexpr int NT = 17;
constexpr double TBEG = 96.0, TEND = 112.0; // one day per step, half a step 0.5

// Uniform outflow at 400 km/s: per level the foot-point lies this much earlier
// in Carrington variable (rotations) and in time (days).
constexpr float DXC400 = -0.01705533f, DT400 = -0.4328643f;

struct Los : ::testing::Test {
    TimeGrid grid;
    std::vector<float> shift = std::vector<float>(std::size_t{NLNG} * NLAT * NRAD * NT * 3, 0.0f);
    ObsSet obs{4};
    // The point arrays have the full capacity; one pair serves every test
    // (each test reads only entries it has just filled).
    static inline std::unique_ptr<LosPoints> los;
    static inline std::unique_ptr<InSituPoints> ins;
    static void SetUpTestSuite() {
        if (!los) los = std::make_unique<LosPoints>();
        if (!ins) ins = std::make_unique<InSituPoints>();
    }
    float xce = 0.0f; // the Earth's Carrington variable at the observation

    // A grid of NT steps from day TBEG of 2003 whose maps are centred on the
    // Earth at day DOY.
    void SetUp() override { setup(2003, 100.5, TBEG, TEND, 365); }

    void setup(int iyr, double doy, double tbeg, double tend, int idaybeg) {
        grid.nt = NT;
        grid.xctbeg = tbeg;
        grid.xctend = tend;
        grid.iyrb = 2003;
        grid.idaybeg = idaybeg;
        xce = 1.0f + (1.0f - hv::orbits::earth8(iyr, doy) / 360.0f);
        for (int t = 1; t <= NT; ++t) {
            grid.xcbe(1, t) = xce - 1.5f;
            grid.xcbe(2, t) = xce + 1.5f;
        }
    }

    hv::util::View<float, 5> xcshift() { return {shift.data(), NLNG, NLAT, NRAD, NT, 3}; }

    // Observation N of year IYR, day DOY with the Sun where it is then.
    void observe(int n, int iyr, double doy, float xll, float xdl, float dist = 0.0f) {
        double sun = 0, lat = 0, rau = 0;
        hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, sun, lat, rau);
        const auto i = static_cast<std::size_t>(n - 1);
        obs.iyrs(i + 1) = iyr;
        obs.doys8(i + 1) = doy;
        obs.xls(i + 1) = static_cast<float>(sun);
        obs.dist(i + 1) = dist > 0.0f ? dist : static_cast<float>(rau);
        obs.xll(i + 1) = xll;
        obs.xdl(i + 1) = xdl;
        obs.xce(i + 1) = 1.0f + (1.0f - hv::orbits::earth8(iyr, doy) / 360.0f);
    }

    void run(int nips, int nin) {
        hv::util::View<const float, 5> v(shift.data(), NLNG, NLAT, NRAD, NT, 3);
        mkpostd_in(grid, RRS, DR, 0.05f, NLNG, NLAT, NRAD, NT, v, nips, NLOS, obs, *los, nin, *ins);
    }
};

TEST_F(Los, ZeroShiftLeavesEveryPointWhereItIs) {
    observe(1, 2003, 100.5, 60.0f, 0.0f, 1.0f); // 60 degrees east on the ecliptic
    observe(2, 2003, 100.5, -80.0f, 0.0f, 1.0f);
    run(2, 0);
    for (int n = 1; n <= 2; ++n) {
        for (int l = 1; l <= NLOS; ++l) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " l " << l);
            EXPECT_EQ(los->xlon(l, n), los->xlonp(l, n));
            EXPECT_EQ(los->xlproj(l, n), los->xlat(l, n));
            EXPECT_EQ(los->xctpr(l, n), los->xctim(l, n));
            // Away from the projection clamps the rounded indices are those
            // of the point itself (the time index is in the 1-day grid).
            EXPECT_EQ(los->itim(l, n),
                      static_cast<int>(std::lround(los->xctim(l, n) - TBEG + 1.0)));
        }
    }
    // Points along the line of sight from an observer at 1 AU: distance from
    // the Sun and sample time, earlier by the light travel time.
    for (int l : {1, 20, 40}) {
        const double s = (l - 0.5) * 0.05;
        EXPECT_NEAR(los->rpx(l, 1), std::sqrt(s * s - s + 1.0), 1e-6) << l;
        EXPECT_NEAR(los->xctim(l, 1), 100.5 - s * 0.005775534, 1e-7) << l;
    }
    // The last point is the closest approach (S = cos 60 = 0.5), 30 degrees of
    // heliographic longitude east of the Earth: 1/12 rotation later.
    EXPECT_NEAR(los->rpx(NLOS, 1), std::sqrt(0.75), 1e-6);
    EXPECT_NEAR(los->xctim(NLOS, 1), 100.5 - 0.5 * 0.005775534, 1e-7);
    EXPECT_NEAR(los->xlonp(NLOS, 1), xce + 1.0f / 12.0f, 2e-3);
    // At 80 degrees the closest approach (S = 0.17) is nearer than the floor:
    // the last point sits at S = 0.25, to the west.
    const double c80 = std::cos(80.0 * M_PI / 180.0);
    EXPECT_NEAR(los->rpx(NLOS, 2), std::sqrt(0.0625 - 0.5 * c80 + 1.0), 1e-6);
    EXPECT_NEAR(los->xctim(NLOS, 2), 100.5 - 0.25 * 0.005775534, 1e-7);
    EXPECT_LT(los->xlonp(NLOS, 2), xce);
}

TEST_F(Los, InSituPointAtTheEarthLandsOnTheEarthsCarringtonVariable) {
    setup(2003, 99.5, TBEG, TEND, 365);
    observe(1, 2003, 99.5, 0.0f, 0.0f);
    run(0, 1);
    EXPECT_NEAR(ins->xlonp(1), xce, 1e-4);
    EXPECT_FLOAT_EQ(ins->rpx(1), obs.dist(1)); // no line of sight: the spacecraft's distance
    EXPECT_EQ(ins->xctim(1), 99.5);            // no light time
    EXPECT_EQ(ins->xctpr(1), 99.5);
    // The Earth's heliographic latitude from the almanac: the solar equator
    // is inclined 7.25 degrees to the ecliptic, its node at 75.81 degrees.
    const double rad = M_PI / 180.0;
    const double b0 =
        std::asin(std::sin((double(obs.xls(1)) - 75.81) * rad) * std::sin(7.25 * rad)) / rad;
    EXPECT_NEAR(ins->xlat(1), b0, 0.02); // about -6 degrees in April
    EXPECT_EQ(ins->xlproj(1), ins->xlat(1));
    // Day 99.5 is step 4.5 of the grid: the time index rounds away from zero.
    EXPECT_EQ(ins->itim(1), 5);
    EXPECT_EQ(ins->lon(1), 28); // the middle of the map
    EXPECT_EQ(ins->lat(1), 5);  // row 5 holds -10 degrees
}

TEST_F(Los, UniformOutflowCarriesEveryPointBackToTheSourceSurface) {
    auto x = xcshift();
    for (int t = 1; t <= NT; ++t)
        for (int k = 1; k <= NRAD; ++k)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) {
                    x(i, j, k, t, 1) = static_cast<float>(k - 1) * DXC400;
                    x(i, j, k, t, 3) = static_cast<float>(k - 1) * DT400;
                }
    observe(1, 2003, 100.5, 60.0f, 0.0f, 1.0f);
    observe(2, 2003, 100.5, 0.0f, 0.0f);
    run(1, 1);

    const double tlo = TBEG - 0.5, thi = TEND + 0.5;
    const float xclo = grid.xcbe(1, 1) - 1.0f / 36.0f, xchi = grid.xcbe(2, 1) + 1.0f / 36.0f;
    int clamped = 0;
    for (int l = 1; l <= NLOS; ++l) {
        SCOPED_TRACE(l);
        const float levels = (los->rpx(l, 1) - RRS) / DR; // levels above the source surface
        EXPECT_NEAR(los->xlon(l, 1), std::clamp(los->xlonp(l, 1) + levels * DXC400, xclo, xchi),
                    2e-5);
        EXPECT_EQ(los->xlproj(l, 1), los->xlat(l, 1));
        const double tpr = los->xctim(l, 1) + double(levels * DT400);
        EXPECT_NEAR(los->xctpr(l, 1), std::clamp(tpr, tlo, thi), 1e-4);
        if (tpr < tlo) { // far out the plasma left before the grid begins
            ++clamped;
            EXPECT_EQ(los->xctpr(l, 1), tlo);
            EXPECT_EQ(los->itim(l, 1), 1);
        }
    }
    EXPECT_GT(clamped, 0);
    // The Earth's plasma left 9.3 levels down, 4.0 days and 0.159 rotations earlier.
    const float levels = (ins->rpx(1) - RRS) / DR;
    EXPECT_NEAR(ins->xlon(1), xce + levels * DXC400, 2e-5);
    EXPECT_NEAR(ins->xctpr(1), 100.5 + double(levels * DT400), 1e-4);
    EXPECT_EQ(ins->itim(1),
              static_cast<int>(std::lround(100.5 + double(levels * DT400) - TBEG + 1.0)));
    EXPECT_EQ(ins->lon(1), static_cast<int>(std::lround(28.0f - levels * DXC400 * 18.0f)));
}

// The lines of sight are placed in parallel: offsets that vary over the whole
// grid must place every point of every line the same with any number of threads.
TEST_F(Los, PointsAreTheSameForAnyNumberOfThreads) {
    auto x = xcshift();
    for (int t = 1; t <= NT; ++t)
        for (int k = 1; k <= NRAD; ++k)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) {
                    const float wave = std::sin(0.3f * static_cast<float>(i + 2 * j + t));
                    x(i, j, k, t, 1) = static_cast<float>(k - 1) * DXC400 * (1.0f + 0.3f * wave);
                    x(i, j, k, t, 2) = 0.5f * wave;
                    x(i, j, k, t, 3) = static_cast<float>(k - 1) * DT400 * (1.0f - 0.2f * wave);
                }
    observe(1, 2003, 100.5, 60.0f, 10.0f);
    observe(2, 2003, 103.2, -35.0f, -20.0f);
    observe(3, 2003, 98.7, 20.0f, 45.0f);
    observe(4, 2003, 100.5, 0.0f, 0.0f);
    struct Placed {
        std::vector<double> d;
        std::vector<float> f;
        std::vector<int> i;
    };
    auto placed = [&](int threads) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        run(3, 1);
        omp_set_num_threads(before);
        Placed p;
        for (int n = 1; n <= 3; ++n)
            for (int l = 1; l <= NLOS; ++l) {
                p.d.insert(p.d.end(), {los->xctim(l, n), los->xctpr(l, n)});
                p.f.insert(p.f.end(), {los->xlonp(l, n), los->xlat(l, n), los->rpx(l, n),
                                       los->xlon(l, n), los->xlproj(l, n)});
                p.i.insert(p.i.end(), {los->lon(l, n), los->lat(l, n), los->itim(l, n)});
            }
        p.d.push_back(ins->xctpr(1));
        p.f.push_back(ins->xlon(1));
        return p;
    };
    const Placed one = placed(1);
    const Placed three = placed(3);
    EXPECT_EQ(three.d, one.d);
    EXPECT_EQ(three.f, one.f);
    EXPECT_EQ(three.i, one.i);
    // The offsets do reach the points: the lines land on different rows.
    EXPECT_NE(los->lat(NLOS, 2), los->lat(NLOS, 3));
}

// Constant offsets that push the projection beyond every edge of the grid.
struct Edge {
    float dxc, dlat, dt;
    int lon, lat, itim;
};

class LosEdges : public Los, public ::testing::WithParamInterface<Edge> {};

TEST_P(LosEdges, ProjectionsAndIndicesStayOnTheGrid) {
    const Edge e = GetParam();
    auto x = xcshift();
    for (std::size_t p = 0; p < shift.size() / 3; ++p) {
        x.data()[p] = e.dxc;
        x.data()[p + shift.size() / 3] = e.dlat;
        x.data()[p + 2 * (shift.size() / 3)] = e.dt;
    }
    observe(1, 2003, 100.5, 0.0f, 0.0f);
    run(0, 1);
    EXPECT_EQ(ins->lon(1), e.lon);
    EXPECT_EQ(ins->lat(1), e.lat);
    EXPECT_EQ(ins->itim(1), e.itim);
    if (e.dlat != 0.0f) {
        EXPECT_EQ(std::abs(ins->xlproj(1)), 90.0f);
    }
    if (e.dt != 0.0f) {
        EXPECT_EQ(ins->xctpr(1), e.dt > 0 ? TEND + 0.5 : TBEG - 0.5);
    }
    if (e.dxc != 0.0f) {
        EXPECT_EQ(ins->xlon(1),
                  e.dxc > 0 ? grid.xcbe(2, 1) + 1.0f / 36.0f : grid.xcbe(1, 1) - 1.0f / 36.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Los, LosEdges,
                         ::testing::Values(
                             // Half a column beyond column 1 (0.5 rounds to 1), half a column
                             // beyond column 55 (55.5 clamps to 55).
                             Edge{10.0f, 0.0f, 0.0f, 1, 5, 6}, Edge{-10.0f, 0.0f, 0.0f, NLNG, 5, 6},
                             // The poles.
                             Edge{0.0f, 200.0f, 0.0f, 28, NLAT, 6},
                             Edge{0.0f, -200.0f, 0.0f, 28, 1, 6},
                             // Half a step before step 1 and after step NT.
                             Edge{0.0f, 0.0f, -100.0f, 28, 5, 1},
                             Edge{0.0f, 0.0f, 100.0f, 28, 5, NT}));

TEST_F(Los, ObservationsOfTheNextYearCountOnFromTheFirstYear) {
    setup(2004, 5.0, 362.0, 378.0, 365); // the grid runs from December 2003 into 2004
    observe(1, 2004, 5.0, 0.0f, 0.0f);   // day 370 in the count of 2003
    observe(2, 2004, 200.0, 0.0f, 0.0f); // later in the year: taken as it stands, before the grid
    run(0, 2);
    EXPECT_EQ(ins->xctim(1), 370.0);
    EXPECT_EQ(ins->itim(1), 9);
    EXPECT_NEAR(ins->xlonp(1), xce, 1e-4); // the frames see the date 2003 day 370 as 2004 day 5
    EXPECT_EQ(ins->xctim(2), 361.5);
    EXPECT_EQ(ins->itim(2), 1);
}

TEST_F(Los, BadOutflowOffsetsLeaveTheProjectionBad) {
    std::fill(shift.begin(), shift.end(), hv::util::badr4());
    observe(1, 2003, 100.5, 60.0f, 0.0f, 1.0f);
    observe(2, 2003, 100.5, 0.0f, 0.0f);
    run(1, 1);
    EXPECT_EQ(los->xlon(5, 1), hv::util::badr4());
    EXPECT_EQ(los->xlproj(5, 1), hv::util::badr4());
    EXPECT_EQ(los->xctpr(5, 1), hv::util::badr8());
    EXPECT_NEAR(los->xctim(5, 1), 100.5 - 0.225 * 0.005775534, 1e-7); // the point itself is placed
    EXPECT_EQ(ins->xlon(1), hv::util::badr4());
    EXPECT_EQ(ins->xctpr(1), hv::util::badr8());
    EXPECT_NEAR(ins->xlonp(1), xce, 1e-4);
}

} // namespace
