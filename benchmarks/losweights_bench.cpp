// Timings of the line-of-sight weights: the IPS weighting integral at the 40
// points of one line of sight 1 AU from the Sun, and the weights of a step of
// lines of sight whose observer distances repeat, as the starting maps meet them.
#include "tomography/losweights.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace hv::tomography;

namespace {

void BM_aips_wtf_line(benchmark::State& state) {
    const auto mode = static_cast<IpsConfiguration>(state.range(0));
    for (auto _ : state)
        for (int l = 1; l <= 40; ++l)
            benchmark::DoNotOptimize(aips_wtf(mode, (static_cast<float>(l) - 0.5f) * 0.05f));
}

// 90 lines of sight of a day at 30 observer distances; after the first
// iteration every integral is in the run's table.
void BM_mklosweightsm_step(benchmark::State& state) {
    constexpr int n = 90;
    std::vector<float> xe(n), dist(n), w(40 * n);
    for (int k = 0; k < n; ++k) {
        xe[k] = static_cast<float>(k % 2 == 0 ? 20 + k / 2 : -20 - k / 2);
        dist[k] = 0.983f + 0.0001f * static_cast<float>(k % 30);
    }
    IpsWeightTable table;
    for (auto _ : state) {
        mklosweightsm(table, 1, 0.05f, 40, n, xe.data(), dist.data(), {w.data(), 40, n}, 0.2f);
        benchmark::DoNotOptimize(w.data());
    }
}

} // namespace

BENCHMARK(BM_aips_wtf_line)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mklosweightsm_step)->Unit(benchmark::kMicrosecond);
