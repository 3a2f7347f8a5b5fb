// The truth scenarios: their shape at the source surface, and the truth
// carried out to the Earth by the program's outflow model.
#include "synth_support.h"

#include "synth/model.h"
#include "synth/truth.h"
#include "tomography/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using hv::synth::Scenario;
using hv::synth::truth_at;

TEST(Truth, ScenarioNames) {
    EXPECT_EQ(hv::synth::scenario_of("steady"), Scenario::Steady);
    EXPECT_EQ(hv::synth::scenario_of("evolving"), Scenario::Evolving);
    EXPECT_EQ(hv::synth::scenario_of("Steady"), std::nullopt);
    EXPECT_EQ(hv::synth::scenario_of(""), std::nullopt);
    EXPECT_EQ(hv::synth::scenario_name(Scenario::Evolving), "evolving");
}

TEST(Truth, SteadyIsFastAtThePolesAndSlowOnTheSheet) {
    const auto truth = hv::synth::make_truth(Scenario::Steady, 2451700.0, 2451730.0);
    for (double lon = 0; lon < 360; lon += 7.5) {
        double v = 0, n = 0;
        for (const double pole : {90.0, -90.0, 70.0, -70.0}) {
            truth_at(truth, lon, pole, 2451710.0, v, n);
            EXPECT_GT(v, 715.0) << lon << ' ' << pole;
            EXPECT_LE(v, 725.0);
        }
        const double sheet = hv::synth::sheet_latitude(lon);
        EXPECT_LE(std::fabs(sheet), 33.0 + 1e-9); // tilt 25 degrees, warp 8
        truth_at(truth, lon, sheet, 2451710.0, v, n);
        EXPECT_GE(v, 375.0);
        EXPECT_LT(v, 376.0) << lon;
        // The slow wind of 1 AU is dense: 5 to 10 per cm^3.
        EXPECT_GT(n, 5.0);
        EXPECT_LT(n, 10.0);
        // The band is warped: its edge lies some 22 degrees off the sheet.
        truth_at(truth, lon, sheet + 22.0, 2451710.0, v, n);
        EXPECT_NEAR(v, 550.0, 1.0);
    }
    // The sheet: a dipole tilted 25 degrees (northern tip at longitude 150)
    // and a warp of 8 degrees.
    EXPECT_NEAR(hv::synth::sheet_latitude(60.0), 8.0 * std::sin(2.0 * -90.0 * M_PI / 180.0), 1e-9);
    EXPECT_NEAR(hv::synth::sheet_latitude(150.0), 25.0, 1e-9);
    EXPECT_NEAR(hv::synth::sheet_latitude(330.0), -25.0, 1e-9);
}

TEST(Truth, DensityKeepsNvSquaredConstant) {
    for (const auto s : {Scenario::Steady, Scenario::Evolving}) {
        const auto truth = hv::synth::make_truth(s, 2451700.0, 2451730.0);
        for (double lon = 5; lon < 360; lon += 29)
            for (double lat = -88; lat <= 88; lat += 11)
                for (const double jd : {2451700.0, 2451716.0, 2451729.0}) {
                    double v = 0, n = 0;
                    truth_at(truth, lon, lat, jd, v, n);
                    EXPECT_NEAR(n * v * v, 7.0 * 375.0 * 375.0, 1e-6 * 7.0 * 375.0 * 375.0);
                }
    }
}

TEST(Truth, EvolvingStreamAppearsDuringThePeriod) {
    const double jd1 = 2451700.0, jd2 = 2451730.0;
    const auto steady = hv::synth::make_truth(Scenario::Steady, jd1, jd2);
    const auto evolving = hv::synth::make_truth(Scenario::Evolving, jd1, jd2);
    EXPECT_EQ(evolving.jd_on, jd1 + 12.0);
    const double lon = hv::synth::kStreamLongitude, lat = hv::synth::sheet_latitude(lon);
    double v = 0, n = 0, vs = 0, ns = 0;
    // Until the stream begins, the evolving truth is the steady one.
    for (double l = 0; l < 360; l += 10)
        for (double b = -80; b <= 80; b += 20) {
            truth_at(evolving, l, b, evolving.jd_on, v, n);
            truth_at(steady, l, b, evolving.jd_on, vs, ns);
            EXPECT_EQ(v, vs);
        }
    truth_at(steady, lon, lat, jd2, vs, ns);
    EXPECT_LT(vs, 376.0);
    // It grows for four days, then holds its speed at its centre.
    truth_at(evolving, lon, lat, evolving.jd_on + 2.0, v, n);
    EXPECT_NEAR(v, vs + 0.5 * (700.0 - vs), 1.0);
    for (const double jd : {evolving.jd_on + 4.0, jd2}) {
        truth_at(evolving, lon, lat, jd, v, n);
        EXPECT_NEAR(v, 700.0, 1e-9);
    }
    // Far from it the wind keeps its steady speed.
    truth_at(evolving, lon + 90.0, hv::synth::sheet_latitude(lon + 90.0), jd2, v, n);
    truth_at(steady, lon + 90.0, hv::synth::sheet_latitude(lon + 90.0), jd2, vs, ns);
    EXPECT_NEAR(v, vs, 1e-6);
}

// The truth maps sit on the program's grid: column i has the Carrington
// variable the grid gives it, and its longitude is the one of that variable.
TEST(TruthModel, MapsOnTheProgramsGrid) {
    const auto& clock = hv::testing::synth_clock();
    double jd1 = 0, jd2 = 0;
    ASSERT_TRUE(hv::synth::jd_of_date(2000, 6, 20, jd1));
    jd2 = jd1 + 10.0;
    hv::testing::Capture quiet;
    const auto truth = hv::synth::make_truth(Scenario::Steady, jd1, jd2);
    const auto m = hv::synth::build_truth_model(truth, clock, jd1, jd2);
    // Daily steps at 03 UT from 15 days before the first day to 2 days after the end.
    EXPECT_EQ(m.nt, 28);
    EXPECT_EQ(hv::synth::iso_minute(m.jd_of_step(1)), "2000-06-05T03:00");
    EXPECT_EQ(hv::synth::iso_minute(m.jd_of_step(m.nt)), "2000-07-02T03:00");
    EXPECT_EQ(m.grid.iyrb, 2000);
    EXPECT_DOUBLE_EQ(m.grid.xctbeg, 157.125);
    // 20-degree columns over whole rotations that hold the Earth's path with
    // room behind it for the foot-points.
    EXPECT_EQ(m.nlng, 18 * static_cast<int>(m.xspan) + 1);
    const float xbeg = m.grid.xcbe(1, 1), xend = m.grid.xcbe(2, 1);
    EXPECT_FLOAT_EQ(xend - xbeg, m.xspan);
    EXPECT_LT(xbeg, hv::synth::xc_of_jd(clock, m.jd_of_step(1)) - 1.2f);
    EXPECT_GT(xend, hv::synth::xc_of_jd(clock, m.jd_of_step(m.nt)) + 0.6f);
    for (int i = 1; i <= m.nlng; ++i) {
        const double xc = hv::tomography::xc_of_column(xbeg, xend, i, m.nlng);
        const double lon = 360.0 * (1.0 - (xc - std::floor(xc + 1e-5)));
        EXPECT_NEAR(std::fmod(lon, 360.0), m.longitude_of_column(i), 0.01) << i;
    }
    // The maps hold the truth at the nodes; density at the source surface.
    const int i = 7, j = 4, t = 9;
    const std::size_t at = (std::size_t(t - 1) * hv::tomography::NLAT + (j - 1)) * m.nlng + (i - 1);
    double v = 0, n = 0;
    hv::synth::truth_at(truth, m.longitude_of_column(i), -30.0, m.jd_of_step(t), v, n);
    EXPECT_FLOAT_EQ(m.vmap[at], static_cast<float>(v));
    EXPECT_FLOAT_EQ(m.dmap[at], static_cast<float>(n / double(hv::synth::kRrs * hv::synth::kRrs)));
}

// Through the outflow model the Earth sees the source-surface wind that left
// the Sun some days earlier from the longitude that faced it then: over a
// rotation the speed at Earth follows the source speed near the Earth's
// latitude, delayed by the travel time (1 AU at v km/s) during which the Sun
// turned 360/25.38 degrees a day.
TEST(TruthModel, EarthSeesTheSourceSurfaceDelayedByTheTravelTime) {
    const auto& clock = hv::testing::synth_clock();
    double jd1 = 0;
    ASSERT_TRUE(hv::synth::jd_of_date(2000, 6, 1, jd1));
    const double jd2 = jd1 + 27.0;
    hv::testing::Capture quiet;
    const auto truth = hv::synth::make_truth(Scenario::Steady, jd1, jd2);
    const auto m = hv::synth::build_truth_model(truth, clock, jd1, jd2);
    const auto hours = hv::synth::hours_between(jd1, jd2);
    hv::tomography::ObsSet obs;
    hv::synth::add_earth_hours(clock, hours, 0, obs);
    const int nin = static_cast<int>(hours.size());
    const auto values = hv::synth::observe(m, obs, 0, nin);
    ASSERT_EQ(values.v_earth.size(), hours.size());
    double vmin = 1e9, vmax = 0, sum = 0;
    for (int k = 0; k < nin; ++k) {
        const double v = values.v_earth[std::size_t(k)];
        const double days = 1731.4573 * (1.0 - double(hv::synth::kRrs)) / v;
        const double xc = obs.xce(k + 1);
        const double lon_now = 360.0 * (1.0 - (xc - std::floor(xc)));
        double vs = 0, ns = 0;
        hv::synth::truth_at(truth, std::fmod(lon_now + days * 360.0 / 25.38, 360.0), 0.0, 0, vs,
                            ns);
        sum += std::fabs(v - vs);
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    // The Earth crosses slow and fast wind in a rotation...
    EXPECT_LT(vmin, 420.0);
    EXPECT_GT(vmax, 600.0);
    // ... and meets them where the delayed source says. Where fast wind runs
    // into slow wind the model mixes them, which takes some 40 km/s on
    // average; a longitude counted the wrong way round, or no delay, gives
    // more than 130.
    EXPECT_LT(sum / nin, 60.0);
    // Density at Earth: n v^2 of the source is 7 (375 km/s)^2 at 1 AU.
    double mean = 0.0;
    for (const float n : values.n_earth) mean += double(n / float(nin));
    EXPECT_GT(mean, 3.0);
    EXPECT_LT(mean, 9.0);
}

} // namespace

namespace {

// The truth maps as written: one line per day and latitude, the values at the
// 18 Carrington longitudes, n v^2 the same in every cell.
TEST(TruthFiles, SourceSurfaceMaps) {
    const auto& g = hv::testing::noiseless_june();
    ASSERT_EQ(g.status, 0) << g.error;
    const auto speed = hv::testing::lines_of(g.file("truth/ss_speed.txt"));
    const auto density = hv::testing::lines_of(g.file("truth/ss_density.txt"));
    const std::string layout =
        "# one line per daily step and latitude: time (UT), latitude (degrees, "
        "+90 first), values at Carrington longitudes 0, 20, ..., 340 degrees";
    EXPECT_EQ(speed[0], "# helvox-synth truth: solar-wind speed (km/s) at the source surface at "
                        "0.06979 AU (15 solar radii)");
    EXPECT_EQ(density[0], "# helvox-synth truth: density (cm^-3; times 0.00487 for 1 AU) at the "
                          "source surface at 0.06979 AU (15 solar radii)");
    EXPECT_EQ(speed[1], "# steady scenario, the days 2000-06-20 to 2000-06-21");
    EXPECT_EQ(speed[2], layout);
    EXPECT_EQ(density[2], layout);
    // Days from June 5 (15 before the period) to June 24 (2 after it), 10 latitudes each.
    ASSERT_EQ(speed.size(), 3u + 20u * 10u);
    ASSERT_EQ(density.size(), speed.size());
    const double rrs2 = static_cast<double>(hv::synth::kRrs) * double(hv::synth::kRrs);
    for (std::size_t k = 3; k < speed.size(); ++k) {
        std::istringstream vs(speed[k]), ns(density[k]);
        std::string when, when_n;
        double lat = 0, lat_n = 0;
        vs >> when >> lat;
        ns >> when_n >> lat_n;
        const int day = 5 + static_cast<int>((k - 3) / 10);
        char expected[32];
        std::snprintf(expected, sizeof expected, "2000-06-%02dT03:00", day);
        EXPECT_EQ(when, expected);
        EXPECT_EQ(when_n, expected);
        EXPECT_EQ(lat, 90.0 - 20.0 * static_cast<double>((k - 3) % 10));
        EXPECT_EQ(lat_n, lat);
        int cells = 0;
        for (double v = 0, n = 0; vs >> v && ns >> n; ++cells) {
            // 7 per cm^3 at 1 AU at 375 km/s, scaled to the source surface.
            EXPECT_NEAR(n * v * v * rrs2, 7.0 * 375.0 * 375.0, 1e-3 * 7.0 * 375.0 * 375.0);
            if (std::fabs(lat) == 90.0) {
                EXPECT_GT(v, 715.0);
            }
            EXPECT_GE(v, 375.0);
            EXPECT_LE(v, 725.0);
        }
        EXPECT_EQ(cells, 18) << speed[k];
    }
}

} // namespace

namespace {

// Each g-level is relative to the mean density at Earth over the hours within
// a rotation of its observation, the in-situ mean that a reconstruction of
// that time fits its g-levels to.
TEST(TruthModel, GlevelReferenceIsTheDensityAtEarthWithinARotation) {
    hv::testing::TempDir tmp;
    const auto cat = tmp.write("few.txt", "3C120 0430+052 04 33 11.10 +05 21 15.6\n"
                                          "0528+134 0528+134 05 30 56.42 +13 31 55.1\n"
                                          "0735+178 0735+178 07 38 07.39 +17 42 19.0\n"
                                          "3C208 0850+140 08 53 08.83 +13 52 54.8\n");
    const auto g =
        hv::testing::generate_into_temp({"--dates", "2000-06-01", "2000-07-31", "--noise", "0",
                                         "--sources", cat, "--forward", "program"});
    ASSERT_EQ(g->status, 0) << g->error;
    const auto& ds = g->ds;
    ASSERT_GT(ds.ips.size(), 40u);
    ASSERT_EQ(ds.hours.size(), 61u * 24u);
    std::size_t cut = 0, whole = 0;
    for (std::size_t k = 0; k < ds.ips.size(); ++k) {
        double sum = 0.0;
        int n = 0;
        for (std::size_t h = 0; h < ds.hours.size(); ++h)
            if (std::fabs(ds.hours[h].jd - ds.ips[k].jd) <= 27.2753) {
                sum += double(ds.model.n_earth[h]);
                ++n;
            }
        ASSERT_GT(n, 0);
        EXPECT_NEAR(ds.model.den1au[k], sum / n, 1e-5 * sum / n) << k;
        const bool inside =
            ds.ips[k].jd - 27.2753 >= g->opt.jd1 && ds.ips[k].jd + 27.2753 < g->opt.jd2;
        (inside ? whole : cut) += 1;
    }
    // Windows cut by the period's ends, and windows inside it, both occur.
    EXPECT_GT(cut, 0u);
    EXPECT_GT(whole, 0u);
}

} // namespace
