// The independent forward model: its propagation conserves what it must, and
// its lines of sight and IPS observables have the geometry and weighting they
// claim.
#include "synth_support.h"

#include "synth/forward.h"
#include "synth/model.h"
#include "synth/truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using hv::synth::WindPoint;
using hv::synth::WindValue;

constexpr double kJd = 2451700.5; // 2000 June

TEST(Forward, PolarWindKeepsItsSpeedAndFallsAsTheInverseSquare) {
    // Near the poles the source-surface wind is uniformly fast: no stream
    // interaction, so v stays and n r^2 keeps its source-surface value.
    const auto truth = hv::synth::make_truth(hv::synth::Scenario::Steady, kJd, kJd + 30);
    double v0 = 0, m0 = 0;
    hv::synth::truth_at(truth, 100.0, 87.5, kJd, v0, m0);
    std::vector<WindPoint> pts;
    for (const double r : {0.3, 1.0, 2.0, 3.0}) pts.push_back({kJd + 25.0, 100.0, 87.5, r});
    const auto w = hv::synth::propagate_truth(truth, pts);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        SCOPED_TRACE(pts[i].r);
        EXPECT_NEAR(w[i].speed, v0, 0.5);
        EXPECT_NEAR(double(w[i].density) * pts[i].r * pts[i].r, m0, 0.01 * m0);
    }
}

TEST(Forward, StreamsInteractWithoutNewExtremesAndConserveMassFlux) {
    // Along the equator slow and fast wind alternate. Fast wind runs into slow
    // wind: speeds stay within the source-surface range, the density at 1 AU
    // is compressed well above the inverse-square value somewhere, and the
    // mass flux through the 1 AU circle over a whole rotation is that leaving
    // the source surface (the pattern is steady in the rotating frame).
    const auto truth = hv::synth::make_truth(hv::synth::Scenario::Steady, kJd, kJd + 40);
    std::vector<WindPoint> pts;
    for (int i = 0; i < 360; ++i) pts.push_back({kJd + 30.0, double(i), 2.5, 1.0});
    const auto w = hv::synth::propagate_truth(truth, pts);
    double flux1 = 0, flux0 = 0, vmin = 1e9, vmax = 0, compression = 0;
    for (int i = 0; i < 360; ++i) {
        double v = 0, m = 0;
        hv::synth::truth_at(truth, i, 2.5, kJd + 30.0, v, m);
        flux0 += v * m;
        flux1 += double(w[std::size_t(i)].speed) * double(w[std::size_t(i)].density);
        vmin = std::min(vmin, double(w[std::size_t(i)].speed));
        vmax = std::max(vmax, double(w[std::size_t(i)].speed));
        // m is n r^2 of the source-surface wind: what 1 AU would see without
        // interaction, for the same stream.
        compression = std::max(compression, double(w[std::size_t(i)].density) /
                                                (m * v / double(w[std::size_t(i)].speed)));
    }
    EXPECT_GE(vmin, hv::synth::kSlowSpeed - 1.0);
    EXPECT_LE(vmax, hv::synth::kFastSpeed + 1.0);
    EXPECT_NEAR(flux1 / flux0, 1.0, 0.02);
    EXPECT_GT(compression, 1.3);
}

TEST(Forward, LineOfSightGeometryEastWestNorthSouth) {
    // The observer at heliocentric longitude 0 sees the Sun at geocentric
    // longitude 180. A source 60 degrees east of the Sun (geocentric 120) and
    // 20 degrees north: the closest approach lies 1 sin 60 from the Sun, the
    // points lie north of the ecliptic, and the line runs past 3.2 AU.
    hv::synth::LineOfSight los;
    los.jd = kJd;
    los.obs_lng = 0.0;
    los.obs_dist = 1.0;
    los.src_lat = 20.0;
    hv::synth::IpsForwardOptions opt;
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        los.src_lng = 180.0 - sign * 60.0;
        std::vector<WindPoint> pts;
        hv::synth::LosSamples s;
        hv::synth::add_line_of_sight(los, opt, pts, s);
        ASSERT_EQ(s.first.size(), 2u);
        const auto closest = std::min_element(s.r.begin(), s.r.end()) - s.r.begin();
        const double c =
            std::cos(60.0 * std::numbers::pi / 180) * std::cos(20.0 * std::numbers::pi / 180);
        EXPECT_NEAR(s.r[std::size_t(closest)], std::sqrt(1.0 - c * c), 0.005);
        EXPECT_NEAR(s.sine[std::size_t(closest)], 1.0, 1e-3);
        EXPECT_GT(s.r.back(), opt.rmax);
        // Far out the points are well north (heliographic latitude within the
        // 7.25 degree tilt of the ecliptic).
        EXPECT_GT(pts.back().lat, 20.0 - 7.5);
        // East of the Sun the line bends ahead of the Earth, west behind it:
        // the Carrington longitude of the closest point differs from the far
        // point's in the direction of the side.
        double d = pts.back().lon - pts[std::size_t(closest)].lon;
        d = std::remainder(d, 360.0);
        EXPECT_GT(sign * d, 10.0);
    }
}

TEST(Forward, ScatteringResponseRisesThroughTheFresnelZone) {
    EXPECT_EQ(hv::synth::scattering_response(0.0), 0.0);
    EXPECT_LT(hv::synth::scattering_response(0.001), 0.01 * hv::synth::scattering_response(0.5));
    EXPECT_GT(hv::synth::scattering_response(1.0), hv::synth::scattering_response(0.1));
}

TEST(Forward, GLevelIsRelativeToTheMeanWindAndSpeedIsThePerpendicularPart) {
    hv::synth::LineOfSight los;
    los.jd = kJd;
    los.obs_dist = 1.0;
    los.src_lng = 180.0 - 30.0;
    std::vector<WindPoint> pts;
    hv::synth::LosSamples s;
    hv::synth::IpsForwardOptions opt;
    opt.n0 = 5.0;
    hv::synth::add_line_of_sight(los, opt, pts, s);
    struct Case {
        double factor, power, glevel;
    };
    std::vector<float> speed;
    for (const Case c :
         {Case{1.0, 1.0, 1.0}, Case{2.0, 1.0, 2.0}, Case{2.0, 0.5, std::sqrt(2.0)}}) {
        SCOPED_TRACE(c.factor);
        opt.power = c.power;
        std::vector<WindValue> w;
        for (const auto& p : pts)
            w.push_back({400.0f, static_cast<float>(c.factor * opt.n0 / (p.r * p.r))});
        const auto v = hv::synth::ips_from_wind(s, w, 0, opt);
        ASSERT_EQ(v.glevel.size(), 1u);
        EXPECT_NEAR(v.glevel[0], c.glevel, 1e-4);
        speed.push_back(v.speed[0]);
    }
    // Radial flow seen across a line passing at 0.5 AU: with dn ~ n most
    // weight lies near the closest approach, where the flow is across the
    // line; a flatter weighting (dn ~ n^0.5) reaches further along the line,
    // where the flow runs along it, and sees less of it.
    EXPECT_LT(speed[0], 400.0f);
    EXPECT_GT(speed[0], 340.0f);
    EXPECT_EQ(speed[1], speed[0]);
    EXPECT_LT(speed[2], speed[0] - 20.0f);
}

TEST(Forward, DataSetCarriesTheTruthAtThePlanetsAndOnThe1AuShell) {
    const auto g = hv::testing::generate_into_temp(
        {"--dates", "2000-06-20", "2000-06-21", "--noise", "0", "--power", "1.5"});
    ASSERT_EQ(g->status, 0) << g->error;
    const auto& ds = g->ds;
    // Without noise the ACE hours are the independent truth at Earth.
    ASSERT_EQ(ds.v_insitu.size(), 48u);
    EXPECT_EQ(ds.v_insitu, ds.model.v_earth);
    EXPECT_EQ(ds.n_insitu, ds.model.n_earth);
    struct Body {
        const char* name;
        double rmin, rmax;
    };
    const Body bodies[] = {{"earth", 1.01, 1.02},
                           {"mercury", 0.30, 0.47},
                           {"venus", 0.71, 0.73},
                           {"mars", 1.38, 1.67}};
    ASSERT_EQ(ds.held.bodies.size(), 4u);
    for (std::size_t b = 0; b < 4; ++b) {
        const auto& h = ds.held.bodies[b];
        SCOPED_TRACE(h.name);
        EXPECT_EQ(h.name, bodies[b].name);
        ASSERT_EQ(h.now.size(), 48u);
        ASSERT_EQ(h.before.size(), 48u);
        for (std::size_t k = 0; k < 48; ++k) {
            EXPECT_GE(h.where[k].r, bodies[b].rmin);
            EXPECT_LE(h.where[k].r, bodies[b].rmax);
            EXPECT_GE(h.now[k].speed, hv::synth::kSlowSpeed - 1.0);
            EXPECT_LE(h.now[k].speed, hv::synth::kFastSpeed + 1.0);
        }
    }
    // Daily maps from more than a rotation before the period, for the
    // persistence baseline.
    ASSERT_FALSE(ds.held.map_jd.empty());
    EXPECT_LT(ds.held.map_jd.front(), g->opt.jd1 - hv::synth::kRotationDays);
    EXPECT_GE(ds.held.map_jd.back(), g->opt.jd2 - 1.0);
    EXPECT_EQ(ds.held.maps.size(), ds.held.map_jd.size() * 72u * 37u);
    EXPECT_NE(g->file("truth/venus.txt").find("propagated independently"), std::string::npos);
    EXPECT_NE(g->file("truth/scenario.txt").find("dn ~ n^1.50"), std::string::npos);
}

} // namespace
