// The program's outflow model against the kinematics of a uniform wind: a
// parcel at distance r left the source surface (r - r0)/v earlier, from a
// Carrington longitude the Sun has since turned away from at its sidereal
// rate.
#include "synth_support.h"

#include "synth/model.h"
#include "tomography/grid.h"
#include "tomography/outflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using hv::tomography::NLAT;
using hv::tomography::NRAD;

TEST(OutflowOffsets, UniformWindGoesBackInTimeAndLongitude) {
    const auto& clock = hv::testing::synth_clock();
    const double jd1 = 2451700.5, jd2 = jd1 + 10.0;
    const auto truth = hv::synth::make_truth(hv::synth::Scenario::Steady, jd1, jd2);
    auto m = hv::synth::build_truth_model(truth, clock, jd1, jd2);
    const float speed = 400.0f;
    std::fill(m.vmap.begin(), m.vmap.end(), speed);
    std::fill(m.dmap.begin(), m.dmap.end(), 1000.0f);
    const std::size_t cells = std::size_t(m.nlng) * NLAT;
    std::vector<float> vtmpv(cells * m.nt * 3), dtmp(cells * m.nt),
        xlttmp(std::size_t(m.nlng) * m.nt * 5);
    const hv::tomography::OutflowScratch scratch{vtmpv.data(), dtmp.data(), xlttmp.data(), 1};
    hv::maps::SmoothingTables tables;
    hv::tomography::mkshiftdn0n(tables, m.grid.xcbe.data(), m.grid.xctbeg, m.grid.xctend, m.xspan,
                                m.nlng, NLAT, NRAD, m.nt, hv::synth::kSpeed, m.vmap.data(),
                                m.dmap.data(), m.xcshift.data(), m.dvfact.data(), m.ddfact.data(),
                                hv::tomography::DR, hv::synth::kConr, hv::synth::kConr,
                                hv::synth::kVll, hv::synth::kVul, scratch);
    const hv::util::View<const float, 5> shift(m.xcshift.data(), m.nlng, NLAT, NRAD, m.nt, 3);
    const int i = m.nlng / 2, j = 5, t = m.nt - 2;
    for (const int k : {6, 11, 21}) {
        SCOPED_TRACE(k);
        const double r = hv::synth::kRrs + float(k - 1) * hv::tomography::DR;
        const double days = (r - double(hv::synth::kRrs)) * 1.495978707e8 / double(speed) / 86400.0;
        EXPECT_NEAR(shift(i, j, k, t, 3), -days, 0.05 * days);
        // Carrington variable back by the sidereal turn of the Sun.
        EXPECT_NEAR(shift(i, j, k, t, 1), -days / 25.38, 0.05 * days / 25.38);
        EXPECT_EQ(shift(i, j, k, t, 2), 0.0f);
    }
}

} // namespace
