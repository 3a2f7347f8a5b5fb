// The sampling of the outflow model and the maps along a row of a 3D file: a
// row finds each point's cell once for all arrays, and must give, bit for bit,
// what the general samplers (get4dval on the model, get3dtval on each map)
// give point by point, including bad corners, snapped fractions, points
// outside the grid and offsets the model could not give.
#include "output/snapshot.h"

#include "tomography/grid.h"
#include "tomography/resample.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace hv::output;
using hv::util::badr4;

namespace {

// A model of random values with scattered bad elements, on a grid whose column
// range drifts from step to step; the foot-point offsets reach beyond the grid
// now and then, and a few are exactly zero or bad.
struct Model {
    int nlng, nlat, nrad, nt;
    hv::tomography::TimeGrid grid;
    std::vector<float> volume; // XCSHIFT (3 components), DDFACT, DVFACT, one after another,
                               // the order of a sampled row
    std::vector<float> maps;   // DMAP, VMAP, ANMAPD, ANMAPV
    std::size_t nvol, nmap;

    // BADS, MAPBADS: the shares of bad elements in the model (a sixth of them
    // infinite instead) and in the maps.
    Model(int ni, int nj, int nk, int nti, float bads, float mapbads, std::uint32_t seed)
        : nlng(ni), nlat(nj), nrad(nk), nt(nti), nvol(std::size_t(ni) * nj * nk * nti),
          nmap(std::size_t(ni) * nj * nti) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        grid.nt = nt;
        grid.xctbeg = 100.25;
        grid.xctend = 100.25 + double(nt - 1) * 1.5;
        for (int t = 1; t <= nt; ++t) {
            grid.xcbe(1, t) = 7.0f + 0.03f * float(t);
            grid.xcbe(2, t) = 9.5f + 0.03f * float(t);
        }
        volume.resize(5 * nvol);
        for (std::size_t q = 0; q < volume.size(); ++q) {
            const std::size_t c = q / nvol;
            float v = c == 0   ? 0.3f * (u(gen) - 0.5f)  // column offset, rotations
                      : c == 1 ? 40.0f * (u(gen) - 0.5f) // latitude offset, degrees
                      : c == 2 ? -3.0f * u(gen)          // time offset, days
                               : 0.5f + u(gen);          // density and speed factors
            const float pick = u(gen);
            if (pick < bads / 6.0f)
                v = std::numeric_limits<float>::infinity();
            else if (pick < bads)
                v = badr4();
            else if (pick < 0.01f + bads)
                v = 0.0f;
            else if (c < 3 && pick < 0.02f + bads)
                v *= 40.0f; // far off the grid
            volume[q] = v;
        }
        maps.resize(4 * nmap);
        for (float& v : maps) v = u(gen) < mapbads ? badr4() : 300.0f + 500.0f * u(gen);
    }
    Write3dRun run() const {
        Write3dRun r;
        r.r0 = 0.07f;
        r.dr = 0.1f;
        r.nlng = nlng;
        r.nlat = nlat;
        r.nrad = nrad;
        return r;
    }
    Write3dModel model() const {
        return {maps.data() + nmap, maps.data(), volume.data(), volume.data() + 4 * nvol,
                volume.data() + 3 * nvol};
    }
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The row through the general samplers, point by point.
SampledRow reference(const Model& m, double t, float xcb, float xce, const std::vector<float>& xc,
                     float lat, float r, bool ed, bool ev) {
    const int n = static_cast<int>(xc.size());
    const std::size_t un = xc.size();
    const Write3dRun run = m.run();
    const float* xcbe = m.grid.xcbe.data();
    std::vector<double> ts(un, t);
    std::vector<float> lats(un, lat), rs(un, r), out(5 * un);
    hv::tomography::get4dval(5, xcbe, m.grid.xctbeg, m.grid.xctend, run.r0, run.dr, m.nlng, m.nlat,
                             m.nrad, m.nt, m.volume.data(), n, ts.data(), xc.data(), lats.data(),
                             rs.data(), out.data());
    SampledRow s;
    for (auto* v : {&s.dxc, &s.dlat, &s.dt, &s.ddf, &s.dvf, &s.ds, &s.vs, &s.ed, &s.ev})
        v->assign(un, -1.0f);
    std::vector<float> xcf(un), lf(un);
    std::vector<double> tf(un);
    for (std::size_t p = 0; p < un; ++p) {
        s.dxc[p] = out[5 * p];
        s.dlat[p] = out[5 * p + 1];
        s.dt[p] = out[5 * p + 2];
        s.ddf[p] = out[5 * p + 3];
        s.dvf[p] = out[5 * p + 4];
        xcf[p] = std::max(xcb, std::min(xce, xc[p] + s.dxc[p]));
        lf[p] = lat + s.dlat[p];
        tf[p] = std::max(m.grid.xctbeg, std::min(m.grid.xctend, t + double(s.dt[p])));
    }
    const Write3dModel model = m.model();
    const float* maps[4] = {model.dmap, model.vmap, m.maps.data() + 2 * m.nmap,
                            m.maps.data() + 3 * m.nmap};
    std::vector<float>* outs[4] = {&s.ds, &s.vs, &s.ed, &s.ev};
    for (int k = 0; k < 4; ++k) {
        if ((k == 2 && !ed) || (k == 3 && !ev)) continue;
        hv::tomography::get3dtval(xcbe, m.grid.xctbeg, m.grid.xctend, m.nlng, m.nlat, m.nt, maps[k],
                                  n, xcf.data(), lf.data(), tf.data(), outs[k]->data());
    }
    for (std::size_t p = 0; p < un; ++p)
        if (s.dxc[p] == badr4() || s.dlat[p] == badr4() || s.dt[p] == badr4())
            s.ds[p] = s.vs[p] = s.ed[p] = s.ev[p] = badr4();
    return s;
}

struct Grid {
    int nlng, nlat, nrad, nt;
    float bads, mapbads; // shares of bad elements in the model and in the maps
};

class SnapshotRow : public ::testing::TestWithParam<Grid> {};

TEST_P(SnapshotRow, SameBitsAsTheGeneralSamplers) {
    const Grid g = GetParam();
    const Model m(g.nlng, g.nlat, g.nrad, g.nt, g.bads, g.mapbads,
                  20261213u + std::uint32_t(g.nrad));
    const Write3dRun run = m.run();
    const Write3dModel model = m.model();
    const float* anmapd = m.maps.data() + 2 * m.nmap;
    const float* anmapv = m.maps.data() + 3 * m.nmap;

    // Columns of the refined grid over a range a bit wider than the maps', so
    // that the end columns extrapolate and a few points fall outside.
    const float xcb = 7.1f, xce = 9.6f;
    std::vector<float> xc;
    for (int i = 0; i <= 4 * (g.nlng + 2); ++i)
        xc.push_back(xce + 0.15f - float(i) * (xce - xcb + 0.3f) / float(4 * (g.nlng + 2)));
    // Rows on and between grid latitudes, at the poles and beyond them; levels
    // on and between grid levels, below the first and beyond the last; days on
    // steps, between them, before the first and after the last.
    const float lats[] = {-90.0f, -61.3f, 0.0f, 20.0f, 90.0f, 95.0f};
    const float rs[] = {0.07f, 0.12f, 0.27f, 0.0f, 0.07f + 0.1f * float(g.nrad) + 0.2f};
    const double ts[] = {100.25, 101.1, 101.75, 99.0, m.grid.xctend + 2.0};
    const bool crossings[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};

    SnapshotSampler sampler(run, m.grid, model, static_cast<int>(xc.size()));
    int compared = 0, bad_seen = 0, good_seen = 0;
    for (const auto& cr : crossings)
        for (double t : ts)
            for (float lat : lats)
                for (float r : rs) {
                    const SampledRow want = reference(m, t, xcb, xce, xc, lat, r, cr[0], cr[1]);
                    const SampledRow& got =
                        sampler.row(t, xcb, xce, xc, lat, r, cr[0] ? anmapd : nullptr,
                                    cr[1] ? anmapv : nullptr);
                    for (std::size_t p = 0; p < xc.size(); ++p) {
                        const std::pair<float, float> pairs[] = {
                            {want.dxc[p], got.dxc[p]}, {want.dlat[p], got.dlat[p]},
                            {want.dt[p], got.dt[p]},   {want.ddf[p], got.ddf[p]},
                            {want.dvf[p], got.dvf[p]}, {want.ds[p], got.ds[p]},
                            {want.vs[p], got.vs[p]}};
                        for (const auto& [w, o] : pairs)
                            ASSERT_EQ(bits(w), bits(o))
                                << "t " << t << " lat " << lat << " r " << r << " point " << p;
                        if (cr[0]) {
                            ASSERT_EQ(bits(want.ed[p]), bits(got.ed[p])) << p;
                        }
                        if (cr[1]) {
                            ASSERT_EQ(bits(want.ev[p]), bits(got.ev[p])) << p;
                        }
                        // Where the foot-point is unknown, the crossings are too.
                        if (want.dxc[p] == badr4()) {
                            ASSERT_EQ(got.ed[p], badr4());
                            ASSERT_EQ(got.ev[p], badr4());
                        }
                        ++compared;
                        (want.ds[p] == badr4() ? bad_seen : good_seen)++;
                    }
                }
    // The cases reach both kinds of result in quantity.
    EXPECT_GT(good_seen, compared / 4);
    EXPECT_GT(bad_seen, compared / 20);
}

// The standard grid's shape with many bad elements, a few (some rows hold
// none) and none at all, in the model and in the maps; a small grid, and grids
// with an axis of a single level or row (those drop out of the interpolation).
INSTANTIATE_TEST_SUITE_P(
    Grids, SnapshotRow,
    ::testing::Values(Grid{55, 10, 31, 6, 0.02f, 0.03f}, Grid{55, 10, 31, 6, 2e-4f, 0.03f},
                      Grid{55, 10, 31, 6, 0.02f, 0.0f}, Grid{55, 10, 31, 6, 0.0f, 0.0f},
                      Grid{5, 4, 3, 3, 0.02f, 0.03f}, Grid{6, 5, 1, 4, 0.02f, 0.03f},
                      Grid{6, 1, 3, 4, 0.02f, 0.03f}));

} // namespace
