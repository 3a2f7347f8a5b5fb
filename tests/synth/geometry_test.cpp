// The program's lines of sight against the generator's own geometry: the
// points the reconstruction places (from its reading of the Nagoya records)
// lie where the independent line-of-sight integration puts them, east and
// west of the Sun, north and south of the ecliptic, at the time the light
// left them.
#include "synth_support.h"

#include "synth/forward.h"
#include "synth/model.h"
#include "synth/truth.h"
#include "tomography/grid.h"
#include "tomography/los.h"
#include "tomography/losarrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

TEST(Geometry, ProgramLinesOfSightMeetTheIndependentOnes) {
    const auto& g = hv::testing::noiseless_june();
    const auto& clock = hv::testing::synth_clock();
    const int nips = static_cast<int>(g.ds.ips.size());
    ASSERT_GT(nips, 20);
    const auto truth = hv::synth::make_truth(hv::synth::Scenario::Steady, g.opt.jd1, g.opt.jd2);
    auto m = hv::synth::build_truth_model(truth, clock, g.opt.jd1, g.opt.jd2);
    // No outflow offsets: the stored points are the sample points themselves.
    std::fill(m.xcshift.begin(), m.xcshift.end(), 0.0f);
    auto los = std::make_unique<hv::tomography::LosPoints>();
    auto ins = std::make_unique<hv::tomography::InSituPoints>();
    const hv::util::View<const float, 5> xcshift(m.xcshift.data(), m.nlng, hv::tomography::NLAT,
                                                 hv::tomography::NRAD, m.nt, 3);
    hv::tomography::mkpostd_in(m.grid, hv::synth::kRrs, hv::tomography::DR, hv::synth::kDs, m.nlng,
                               hv::tomography::NLAT, hv::tomography::NRAD, m.nt, xcshift, nips,
                               hv::tomography::NLOS, *g.ds.obs, *los, 0, *ins);
    int east = 0, west = 0, north = 0, south = 0;
    for (int n = 1; n <= nips; ++n) {
        const auto& rec = g.ds.ips[std::size_t(n - 1)];
        SCOPED_TRACE(rec.name);
        (rec.src_dlng > 0 ? east : west) += 1;
        (rec.src_lat > 0 ? north : south) += 1;
        hv::synth::LineOfSight l;
        l.jd = rec.jd;
        l.obs_lng = rec.sun_lng + 180.0;
        l.obs_dist = rec.sun_dist;
        l.src_lng = rec.sun_lng + rec.src_dlng;
        l.src_lat = rec.src_lat;
        hv::synth::IpsForwardOptions opt;
        opt.step = double(hv::synth::kDs) * rec.sun_dist; // the program's points, in AU
        opt.rmax = 2.5;
        std::vector<hv::synth::WindPoint> pts;
        hv::synth::LosSamples s;
        hv::synth::add_line_of_sight(l, opt, pts, s);
        for (int p = 1; p <= 30; p += 7) {
            ASSERT_LT(std::size_t(p - 1), pts.size());
            const auto& w = pts[std::size_t(p - 1)];
            // Carrington longitude of the program's point from its
            // Carrington variable.
            const double xc = clock.icar + static_cast<double>(los->xlonp(p, n));
            const double lon = std::fmod(360.0 * (1.0 - (xc - std::floor(xc))), 360.0);
            // The records give the closest approach to whole degrees and
            // 0.01 AU, so the program's line is off the planned one by up to
            // two degrees and 0.05 AU, growing along the line; a sign or a direction gone
            // wrong would be off by tens of degrees.
            EXPECT_NEAR(los->rpx(p, n), w.r, 0.05) << p;
            EXPECT_NEAR(los->xlat(p, n), w.lat, 2.5) << p;
            const double d =
                std::remainder(lon - w.lon, 360.0) * std::cos(w.lat * std::numbers::pi / 180.0);
            EXPECT_NEAR(d, 0.0, 2.5) << p;
            // The day sampled: the observation time less the light time from
            // the point, in the grid's continuing day count.
            EXPECT_NEAR(los->xctim(p, n), w.jd - m.jd_day1 + 1.0, 0.002) << p;
        }
    }
    EXPECT_GT(east, 0);
    EXPECT_GT(west, 0);
    EXPECT_GT(north, 0);
    EXPECT_GT(south, 0);
}

} // namespace
