// Timings of the writing of the 3D text files: one (F10.4) field, one row of
// the record writer, and a whole wr2darr call of the size of a volume of the
// high-resolution files (a velocity-like array with a few bad points), written
// into a scratch folder and removed after each call.
#include "output/wr2darr.h"
#include "util/badvalue.h"
#include "util/records.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int NX = 217;  // longitudes of the high-resolution files
constexpr int NY = 4300; // latitudes x levels

std::vector<float> volume() {
    std::vector<float> a(std::size_t(NX) * NY);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const float phase = 0.001f * static_cast<float>(k);
        a[k] = k % 97 == 0 ? hv::util::badr4() : 400.0f + 250.0f * std::sin(phase);
    }
    return a;
}

void BM_fixed_field(benchmark::State& state) {
    const std::vector<float> a = volume();
    char field[10];
    std::size_t k = 0;
    for (auto _ : state) {
        hv::util::write_fixed_field(field, double(a[k]), 10, 4);
        benchmark::DoNotOptimize(field);
        k = (k + 1) % a.size();
    }
}

void BM_record_row(benchmark::State& state) {
    const std::vector<float> a = volume();
    const hv::util::RecordFormat row("(217F10.4)");
    int k = 0;
    for (auto _ : state) {
        const std::string line = hv::util::write_record(
            row, std::span<const float>(a.data() + std::ptrdiff_t(k) * NX, std::size_t(NX)));
        benchmark::DoNotOptimize(line.data());
        k = (k + 1) % NY;
    }
    state.SetItemsProcessed(state.iterations() * NX);
}

void BM_wr2darr_volume(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "helvox_wr2darr_bench";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "nv3h.txt").string();
    const std::vector<float> a = volume();
    std::vector<float> work = a;
    hv::util::Units units;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        work = a;
        state.ResumeTiming();
        hv::output::wr2darr(units, hv::output::Wr2dArrMode::create | hv::output::Wr2dArrMode::quiet,
                            NX, NY, work.data(), file, "(F10.4)", false, {});
    }
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(state.iterations() * std::int64_t(NX) * NY * 10);
}

} // namespace

BENCHMARK(BM_fixed_field);
BENCHMARK(BM_record_row)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_wr2darr_volume)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
