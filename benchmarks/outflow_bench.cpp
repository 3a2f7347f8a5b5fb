// Timings of the outflow model, the spherical smoothing and the temporal
// smoothing on the standard grid (55 x 10 x 31 levels x 44 steps), with maps
// of a tilted current sheet: slow dense wind in a band about the sheet, fast
// thin wind at high latitudes, the sheet turning slowly from step to step.
#include "maps/smoothing.h"
#include "maps/timesmooth.h"
#include "sheet_maps.h"
#include "tomography/grid.h"
#include "tomography/outflow.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <sstream>
#include <vector>

using namespace hv::tomography;

namespace {

constexpr int NT = 44;
constexpr double DB = 100.125; // one-day steps
constexpr double DE = 143.125;
constexpr float XCB = 8.5f;
constexpr float XCE = 11.5f;

struct Maps {
    std::vector<float> v = std::vector<float>(NLNG * NLAT * NT);
    std::vector<float> d = std::vector<float>(NLNG * NLAT * NT);
    Maps() { hv::bench::sheet_maps(XCB, XCE, NT, v.data(), d.data()); }
};
const Maps& maps() {
    static const Maps m;
    return m;
}

void BM_mkshiftdn0n(benchmark::State& state) {
    std::vector<float> xcbe(2 * NT);
    for (int t = 0; t < NT; ++t) {
        xcbe[2 * t] = XCB;
        xcbe[2 * t + 1] = XCE;
    }
    std::vector<float> xcshift(NLNG * NLAT * NRAD * NT * 3), dvfact(NLNG * NLAT * NRAD * NT),
        ddfact(NLNG * NLAT * NRAD * NT), vtmpv(NLNG * NLAT * NT * 3), dtmp(NLNG * NLAT * NT),
        xlttmp(std::size_t(NLNG) * NT * 5 * std::size_t(omp_get_max_threads()));
    const OutflowScratch s{vtmpv.data(), dtmp.data(), xlttmp.data(), omp_get_max_threads()};
    hv::maps::SmoothingTables tables;
    std::ostringstream quiet;
    hv::util::set_console_out(&quiet);
    for (auto _ : state) {
        mkshiftdn0n(tables, xcbe.data(), DB, DE, XSPAN, NLNG, NLAT, NRAD, NT, 400.0f,
                    maps().v.data(), maps().d.data(), xcshift.data(), dvfact.data(), ddfact.data(),
                    DR, 14.0f, 14.0f, 100.0f, 1500.0f, s);
        benchmark::DoNotOptimize(ddfact.data());
        quiet.str("");
    }
    hv::util::set_console_out(nullptr);
}

// One velocity map as the iteration loop smooths it (every point, then the
// holes closed; width CONRV), with a tenth of its points missing so that the
// hole fill runs as well.
void BM_gridsphere2d(benchmark::State& state) {
    std::vector<float> map(maps().v.begin() + 20 * NLNG * NLAT,
                           maps().v.begin() + 21 * NLNG * NLAT);
    for (std::size_t m = 3; m < map.size(); m += 10) map[m] = hv::util::badr4();
    std::vector<float> z(map.size());
    hv::maps::SmoothingTables tables;
    std::ostringstream quiet;
    hv::util::set_console_out(&quiet);
    for (auto _ : state) {
        std::copy(map.begin(), map.end(), z.begin());
        hv::maps::gridsphere2d(tables, XSPAN, NLNG, NLAT, 1, z.data(), 14.0f,
                               hv::maps::SphereSmoothMode::every_point_then_fill, 0.0f, 0.0f);
        benchmark::DoNotOptimize(z.data());
    }
    hv::util::set_console_out(nullptr);
}

// The velocity series as the iteration loop smooths it in time (the valid points,
// width CONVT/ANDAYV = 0.65 steps, no cut-off).
void BM_timesmooth(benchmark::State& state) {
    std::vector<float> z(maps().v.size()), ztmp(maps().v.size());
    for (auto _ : state) {
        std::copy(maps().v.begin(), maps().v.end(), z.begin());
        hv::maps::timesmooth(NLNG, NLAT, NT, z.data(), hv::maps::TimeSmoothMode::valid_points,
                             0.65f, 0.0f, ztmp.data());
        benchmark::DoNotOptimize(z.data());
    }
}

} // namespace

BENCHMARK(BM_mkshiftdn0n)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gridsphere2d)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_timesmooth)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
