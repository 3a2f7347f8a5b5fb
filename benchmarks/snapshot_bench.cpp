// Timings of the sampling behind the high-resolution 3D files: one level of a
// snapshot (37 rows of 217 points, the grid refined 4 times) through the
// outflow model of maps of a tilted current sheet on the standard grid
// (55 x 10 x 31 levels x 44 one-day steps), without and with the two
// crossing maps.
#include "maps/smoothing.h"
#include "output/snapshot.h"
#include "sheet_maps.h"
#include "tomography/grid.h"
#include "tomography/outflow.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

using namespace hv::tomography;

namespace {

constexpr int NT = 44;
constexpr float XCB = 8.5f;
constexpr float XCE = 11.5f;
constexpr float RSS = 15.0f * SOLAR_RADIUS_AU;
constexpr int NSUB = 3; // extra points between neighbours, as the driver asks

// Built once, it holds a 44-step reconstruction: the sheet maps, a grid whose longitude stretch
// slides from step to step, a crossing count per map point, and the outflow model's shifts and
// factors from mkshiftdn0n.
struct Recon {
    TimeGrid grid;
    std::vector<float> v = std::vector<float>(NLNG * NLAT * NT);
    std::vector<float> d = std::vector<float>(NLNG * NLAT * NT);
    std::vector<float> crossings = std::vector<float>(NLNG * NLAT * NT);
    std::vector<float> xcshift = std::vector<float>(NLNG * NLAT * NRAD * NT * 3);
    std::vector<float> dvfact = std::vector<float>(NLNG * NLAT * NRAD * NT);
    std::vector<float> ddfact = std::vector<float>(NLNG * NLAT * NRAD * NT);

    Recon() {
        grid.nt = NT;
        grid.xctbeg = 100.125;
        grid.xctend = 143.125;
        for (int t = 1; t <= NT; ++t) {
            // Each step's stretch starts 0.037 rotations later than the one before; step 30, the
            // one sampled below, spans 9.573 to 12.573.
            grid.xcbe(1, t) = XCB + 0.037f * static_cast<float>(t - 1);
            grid.xcbe(2, t) = XCE + 0.037f * static_cast<float>(t - 1);
        }
        // The NT + 1 step edges lie one day apart from xctbeg, so the last is 144.125.
        for (int t = 1; t <= NT + 1; ++t) grid.xcintd(t) = grid.xctbeg + double(t - 1);
        hv::bench::sheet_maps(XCB, XCE, NT, v.data(), d.data());
        const hv::util::View<float, 3> cc(crossings.data(), NLNG, NLAT, NT);
        // Crossing counts run from 0 to 10 in a fixed pattern; at i = 1, j = 1, t = 1 the sum is
        // 11, giving 0.
        for (int t = 1; t <= NT; ++t)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i)
                    cc(i, j, t) = static_cast<float>((i * 7 + j * 3 + t) % 11);
        std::vector<float> vtmpv(NLNG * NLAT * NT * 3), dtmp(NLNG * NLAT * NT),
            xlttmp(NLNG * NT * 5);
        // The scratch is sized for one thread, and the count given matches it.
        const OutflowScratch s{vtmpv.data(), dtmp.data(), xlttmp.data(), 1};
        hv::maps::SmoothingTables tables;
        std::ostringstream quiet;
        // mkshiftdn0n's messages go into a string stream until the console is restored after the
        // call.
        hv::util::set_console_out(&quiet);
        mkshiftdn0n(tables, grid.xcbe.data(), grid.xctbeg, grid.xctend, XSPAN, NLNG, NLAT, NRAD, NT,
                    400.0f, v.data(), d.data(), xcshift.data(), dvfact.data(), ddfact.data(), DR,
                    14.0f, 14.0f, 100.0f, 1500.0f, s);
        hv::util::set_console_out(nullptr);
    }
};
// The first call builds the reconstruction, so neither benchmark argument times it.
const Recon& recon() {
    static const Recon r;
    return r;
}

// Points of a refined axis, as the high-resolution writer places them.
std::vector<float> refined(const std::vector<float>& coarse) {
    // Each neighbouring pair gives NSUB + 1 points starting at the first of the pair, and the last
    // coarse point closes the axis. Thus 55 longitudes give 54 * 4 + 1 = 217 points and 10
    // latitudes give 37.
    std::vector<float> out;
    for (std::size_t a = 0; a + 1 < coarse.size(); ++a)
        for (int m = 1; m <= NSUB + 1; ++m)
            out.push_back(coarse[a] + static_cast<float>(m - 1) * (coarse[a + 1] - coarse[a]) /
                                          static_cast<float>(NSUB + 1));
    out.push_back(coarse.back());
    return out;
}

// Argument: 0 without, 1 with the crossing maps.
void BM_snapshot_level(benchmark::State& state) {
    const Recon& rc = recon();
    const bool crossings = state.range(0) != 0;
    hv::output::Write3dRun run;
    run.r0 = RSS;
    run.dr = DR;
    const hv::output::Write3dModel model{rc.v.data(), rc.d.data(), rc.xcshift.data(),
                                         rc.dvfact.data(), rc.ddfact.data()};
    const int k = 30;
    const float xcb = rc.grid.xcbe(1, k), xce = rc.grid.xcbe(2, k);
    std::vector<float> xcol, lats;
    // Longitudes fall from xce at i = 1 to xcb at i = NLNG.
    for (int i = 1; i <= NLNG; ++i)
        xcol.push_back(xcb +
                       (xce - xcb) * static_cast<float>(NLNG - i) / static_cast<float>(NLNG - 1));
    for (int j = 1; j <= NLAT; ++j) lats.push_back(hv::output::latitude_of(j, NLAT));
    const std::vector<float> xc = refined(xcol), lat = refined(lats);
    const double t = hv::output::output_time(rc.grid, k, 2, 3);
    // The radius is a quarter of a level beyond level offset 12, so it falls between two model
    // levels.
    const float r = RSS + 12.25f * DR; // between two levels
    hv::output::SnapshotSampler sampler(run, rc.grid, model, static_cast<int>(xc.size()));
    // The same map, or null, is passed as both crossing maps.
    const float* an = crossings ? rc.crossings.data() : nullptr;
    long good = 0;
    // One untimed pass counts the samples that are not the bad value and reports the count as the
    // "valid" counter.
    for (float b : lat) {
        const hv::output::SampledRow& row = sampler.row(t, xcb, xce, xc, b, r, an, an);
        for (std::size_t p = 0; p < xc.size(); ++p) good += row.vs[p] != hv::util::badr4();
    }
    state.counters["valid"] = static_cast<double>(good);
    for (auto _ : state) {
        for (float b : lat) {
            const hv::output::SampledRow& row = sampler.row(t, xcb, xce, xc, b, r, an, an);
            benchmark::DoNotOptimize(row.vs.data());
        }
    }
    // Each iteration samples 217 * 37 = 8029 points.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(xc.size() * lat.size()));
}

} // namespace

BENCHMARK(BM_snapshot_level)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
