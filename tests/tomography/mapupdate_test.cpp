// mkvmaptdn0n_in, mkdmaptdn0n_in: factors, shares, crossings, the latitude
// weighting of the crossing limit, the speed gate, removal of deviating
// observations, the report, and the same result for any number of threads;
// writelosmapvg_in: the file layout and the refusal to overwrite.
#include "tomography/mapupdate.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::tomography;
using hv::util::badr4;

namespace {

struct Cell {
    int i, j, t;
};

// The arrays of one map update on a small time grid, every map filled with
// the same starting value.
struct Arrays {
    int nt = 3;
    LosPoints los;
    InSituPoints ins;
    LosWeights w;
    hv::util::Array<float, 1> fix{NSMAX};
    hv::util::Array<std::int32_t, 1> nbs{NSMAX};
    hv::util::Array<float, 1> ssig{NSMAX};
    hv::util::Array<float, 3> map{NLNG, NLAT, NTMAX}, anmap{NLNG, NLAT, NTMAX},
        awtmap{NLNG, NLAT, NTMAX}, ma{NLNG, NLAT, NTMAX}, fixm{NLNG, NLAT, NTMAX},
        wtsm{NLNG, NLAT, NTMAX}, meanf{NLNG, NLAT, NTMAX}, fixm2{NLNG, NLAT, NTMAX},
        ztmp{NLNG, NLAT, NTMAX};
    int nips = 0, nin = 0;
    float mapsig = 0.5f;
    float anlimit = 1.2f, sigb = 3.0f, conr = 20.0f, convt = 0.1f, anday = 1.0f;
    std::optional<float> vlim = 800.0f; // the velocity update's speed gate
    hv::maps::SmoothingTables tables;
    bool remove = false;
    std::string console;

    explicit Arrays(float start = 400.0f) {
        std::fill(map.begin(), map.end(), start);
        std::fill(nbs.begin(), nbs.end(), 1);
    }

    hv::util::View<float, 3> v(hv::util::Array<float, 3>& a) { return {a.data(), NLNG, NLAT, nt}; }

    // A line of sight whose point l lies in CELL(l), each with share W.
    int add_los(const std::function<Cell(int)>& cell, float share, float f) {
        const int n = ++nips;
        for (int l = 1; l <= NLOSW; ++l) {
            const Cell c = cell(l);
            los.lon(l, n) = c.i;
            los.lat(l, n) = c.j;
            los.itim(l, n) = c.t;
            w.wtij(l, n) = share;
            w.wtp(l, n) = -1.0f; // must be overwritten
        }
        fix(n) = f;
        return n;
    }
    // In-situ observations follow all lines of sight.
    int add_insitu(Cell c, float share, float f) {
        const int m = ++nin;
        ins.lon(m) = c.i;
        ins.lat(m) = c.j;
        ins.itim(m) = c.t;
        ins.vwtij(m) = share;
        ins.gwtij(m) = share;
        fix(nips + m) = f;
        return nips + m;
    }

    void run(bool density) {
        std::ostringstream out;
        hv::util::set_console_out(&out);
        // As the run calls them: only the velocity update has a speed gate.
        const MapUpdateObs obs{.nips = nips,
                               .nin = nin,
                               .nlosw = NLOSW,
                               .fix = fix.view(),
                               .ssig = ssig.view(),
                               .sigb = sigb,
                               .remove_deviating = remove,
                               .nbs = nbs.view(),
                               .speed_gate = density ? std::nullopt : vlim};
        const MapUpdateMaps maps{.map = v(map),
                                 .anmap = v(anmap),
                                 .awtmap = v(awtmap),
                                 .ma = v(ma),
                                 .fixm = v(fixm),
                                 .wtsm = v(wtsm),
                                 .meanf = v(meanf),
                                 .fixm2 = v(fixm2),
                                 .ztmp = v(ztmp),
                                 .mapsig = mapsig};
        const MapUpdateSmoothing smoothing{
            .anlimit = anlimit, .xspan = XSPAN, .conr = conr, .cont = convt, .anday = anday};
        if (density)
            mkdmaptdn0n_in(tables, los, ins, w, obs, maps, smoothing);
        else
            mkvmaptdn0n_in(tables, los, ins, w, obs, maps, smoothing);
        hv::util::set_console_out(nullptr);
        console = out.str();
    }

    // The lines of the map update's report (the smoothing may report too).
    std::vector<std::string> report(bool density) const {
        const std::string tag = density ? "MkDMapn-" : "MkVMap-";
        std::vector<std::string> lines;
        std::istringstream in(console);
        for (std::string line; std::getline(in, line);)
            if (line.compare(1, tag.size(), tag) == 0) lines.push_back(line);
        return lines;
    }
};

// sqrt(1/cos L) of row J, the pole rows at 81 degrees.
double lat_weight(int j) {
    const double lat = (j == 1 || j == NLAT) ? 81.0 : std::fabs(-90.0 + (j - 1) * 20.0);
    return std::sqrt(1.0 / std::cos(lat * std::numbers::pi / 180.0));
}

int count_valid(const hv::util::Array<float, 3>& a, int t) {
    int k = 0;
    for (int j = 1; j <= NLAT; ++j)
        for (int i = 1; i <= NLNG; ++i) k += a(i, j, t) != badr4();
    return k;
}

} // namespace

// One line of sight, all 40 points in one cell, FIX = 1.2: one crossing,
// weighted by latitude. Where that reaches ANLIMITV = 1.2 (from 50 degrees
// on) the cell becomes 1.2 times its old value; nearer the equator it ends
// bad. Every other cell, and every cell of the steps without crossings, ends
// bad.
TEST(MapUpdate, CellCrossedOnceWithFactor12) {
    struct Case {
        int j;
        bool updated;
    };
    for (const Case c :
         {Case{3, true}, Case{1, true}, Case{8, true}, Case{5, false}, Case{4, false}}) {
        SCOPED_TRACE(c.j);
        Arrays s;
        s.add_los([&](int) { return Cell{10, c.j, 2}; }, 0.03125f, 1.2f);
        s.run(false);
        EXPECT_FLOAT_EQ(s.meanf(10, c.j, 2), 1.2f);
        EXPECT_EQ(s.wtsm(10, c.j, 2), 1.25f);
        EXPECT_NEAR(s.anmap(10, c.j, 2), lat_weight(c.j), 1e-5); // one crossing, not 40
        EXPECT_EQ(s.w.wtp(1, 1), 0.03125f);
        EXPECT_EQ(s.w.wtp(40, 1), 0.03125f);
        if (c.updated) {
            EXPECT_NEAR(s.map(10, c.j, 2), 480.0f, 1e-3);
            EXPECT_EQ(s.awtmap(10, c.j, 2), 1.25f);
            EXPECT_EQ(count_valid(s.map, 2), 1);
            EXPECT_NEAR(s.mapsig, 0.0f, 1e-10);
        } else {
            EXPECT_EQ(s.map(10, c.j, 2), badr4());
            EXPECT_EQ(count_valid(s.map, 2), 0);
            EXPECT_TRUE(std::isnan(s.mapsig)); // no updated cell to average over
        }
        EXPECT_EQ(count_valid(s.map, 1), 0);
        EXPECT_EQ(count_valid(s.map, 3), 0);
        // The steps without a crossing are not smoothed (that would warn of an all-bad map).
        EXPECT_EQ(s.console.find("no valid array elements"), std::string::npos);
        EXPECT_EQ(s.map(11, c.j, 2), badr4());
        EXPECT_EQ(s.anmap(11, c.j, 2), 0.0f); // reached by no point
        EXPECT_EQ(s.awtmap(11, c.j, 2), badr4());
        EXPECT_EQ(s.meanf(11, c.j, 2), 0.0f);
    }
}

// Two observations with factors 2 and 0.5 and equal total shares in one cell:
// a line of sight (40 points of share 0.025) and an in-situ point (share 1).
// The density update takes the absolute value of its shares.
TEST(MapUpdate, TwoFactorsInOneCell) {
    for (const bool density : {false, true}) {
        SCOPED_TRACE(density);
        Arrays s;
        const float sign = density ? -1.0f : 1.0f;
        s.add_los([](int) { return Cell{20, 3, 2}; }, sign * 0.025f, 2.0f);
        s.add_insitu({20, 3, 2}, sign * 1.0f, 0.5f);
        s.run(density);
        EXPECT_FLOAT_EQ(s.fixm(20, 3, 2), 2.5f);
        EXPECT_FLOAT_EQ(s.wtsm(20, 3, 2), 2.0f);
        EXPECT_FLOAT_EQ(s.meanf(20, 3, 2), 1.25f);
        EXPECT_FLOAT_EQ(s.fixm2(20, 3, 2), 2.0f * 0.5625f * 1.0f);
        EXPECT_NEAR(s.anmap(20, 3, 2), 2.0 * lat_weight(3), 1e-5);
        EXPECT_NEAR(s.map(20, 3, 2), 500.0f, 1e-3);
        EXPECT_FLOAT_EQ(s.mapsig, 1.125f);
        EXPECT_EQ(s.w.wtp(7, 1), 0.025f);
        EXPECT_EQ(density ? s.ins.wtpd(1) : s.ins.wtpv(1), 1.0f);
        const std::vector<std::string> expected =
            density ? std::vector<
                          std::string>{"%MkDMapn-I-Info, density sources above 3.0 sigma: 0.00%",
                                       "-MkDMapn-I-Info, D map convergence = 1.125000, from last = "
                                       "125.000%"}
                    : std::vector<std::string>{
                          "%MkVMap-I-Info, velocity sources above 3.0 sigma: 0.00%",
                          "-MkVMap-I-Info, V map convergence = 1.125000, from last = 125.000%"};
        EXPECT_EQ(s.report(density), expected);
    }
}

// A speed at or above VLIM takes the share but no correction; the density
// update has no such gate, nor has a velocity update without one.
TEST(MapUpdate, SpeedsAtTheLimitAreNotCorrected) {
    struct Case {
        bool density;
        std::optional<float> vlim;
        bool corrected;
    };
    for (const Case c : {Case{false, 800.0f, false}, Case{true, 800.0f, true},
                         Case{false, std::nullopt, true}, Case{false, 800.5f, true}}) {
        SCOPED_TRACE(::testing::Message() << c.density << " " << c.vlim.value_or(-1.0f));
        Arrays s(800.0f);
        s.vlim = c.vlim;
        s.add_los([](int) { return Cell{5, 9, 1}; }, 0.03125f, 1.2f);
        s.run(c.density);
        EXPECT_NEAR(s.fixm(5, 9, 1), c.corrected ? 1.5f : 1.25f, 1e-5);
        EXPECT_EQ(s.wtsm(5, 9, 1), 1.25f);
        EXPECT_NEAR(s.map(5, 9, 1), c.corrected ? 960.0f : 800.0f, 1e-3);
    }
}

// A run of points in one cell is one crossing; a line of sight that leaves a
// cell and comes back crosses it twice. A narrow smoothing width keeps the
// counts of separate cells apart.
TEST(MapUpdate, RunsOfPointsCountOnce) {
    Arrays s;
    s.conr = 1.0f;
    // A B A B in runs of 10 points, then a second line of sight: C x20, A x20.
    s.add_los(
        [](int l) {
            return ((l - 1) / 10) % 2 == 0 ? Cell{10, 3, 2} : Cell{30, 4, 2};
        },
        0.025f, 1.0f);
    s.add_los([](int l) { return l <= 20 ? Cell{45, 7, 2} : Cell{10, 3, 2}; }, 0.025f, 1.0f);
    s.add_insitu({45, 7, 2}, 1.0f, 1.0f);
    s.run(false);
    EXPECT_NEAR(s.anmap(10, 3, 2), 3.0 * lat_weight(3), 1e-5);
    EXPECT_NEAR(s.anmap(30, 4, 2), 2.0 * lat_weight(4), 1e-5);
    EXPECT_NEAR(s.anmap(45, 7, 2), 2.0 * lat_weight(7), 1e-5);
    EXPECT_EQ(count_valid(s.map, 2), 3);
}

// Observations whose deviation exceeds VSIGB are counted over the IPS
// observations; in the iteration that removes them they are removed and not
// used, otherwise they still take part. An observation removed before is
// neither counted nor used.
TEST(MapUpdate, DeviatingObservations) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed);
        Arrays s;
        s.remove = removed;
        const float sigs[5] = {0.0f, 4.0f, 0.0f, -5.0f, 9.0f};
        for (int n = 1; n <= 5; ++n) {
            s.add_los([n](int) { return Cell{5 * n, 2, 1}; }, 0.025f, 1.5f);
            s.ssig(n) = sigs[n - 1];
        }
        s.nbs(5) = 0;
        s.run(false);
        EXPECT_EQ(s.nbs(2), removed ? 0 : 1);
        EXPECT_EQ(s.nbs(4), removed ? 0 : 1);
        EXPECT_EQ(s.nbs(1), 1);
        EXPECT_EQ(s.w.wtp(3, 2), removed ? 0.0f : 0.025f);
        EXPECT_EQ(s.w.wtp(3, 5), 0.0f);
        if (removed)
            EXPECT_EQ(s.map(10, 2, 1), badr4());
        else
            EXPECT_NEAR(s.map(10, 2, 1), 600.0f, 1e-3);
        EXPECT_NEAR(s.map(5, 2, 1), 600.0f, 1e-3);
        EXPECT_EQ(s.map(25, 2, 1), badr4());
        std::vector<std::string> expected{
            "%MkVMap-I-Info, velocity sources above 3.0 sigma:40.00%"};
        if (removed) expected.push_back("-MkVMap-I-Info, you just removed   2 sources");
        expected.push_back("-MkVMap-I-Info, V map convergence = 0.000000, from last = 100.000%");
        EXPECT_EQ(s.report(false), expected);
    }
}

// Many lines of sight over all cells and steps: the updated maps and every
// bookkeeping map are bit-for-bit the same with one and with two threads.
TEST(MapUpdate, SameResultForAnyNumberOfThreads) {
    Arrays s;
    s.nt = 8;
    s.convt = 2.0f;
    unsigned seed = 12345u;
    auto next = [&seed](int k) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(k)) + 1;
    };
    for (int n = 1; n <= 300; ++n) {
        const Cell start{next(NLNG), next(NLAT), next(8)};
        s.add_los(
            [&](int l) {
                return Cell{(start.i + l / 8 - 1) % NLNG + 1, start.j, start.t};
            },
            0.001f * static_cast<float>(next(50)), 0.5f + 0.01f * static_cast<float>(next(100)));
    }
    for (int m = 1; m <= 40; ++m) s.add_insitu({next(NLNG), next(NLAT), next(8)}, 1.0f, 0.9f);
    for (int j = 1; j <= NLAT; ++j)
        for (int i = 1; i <= NLNG; ++i)
            for (int t = 1; t <= 8; ++t)
                s.map(i, j, t) = 300.0f + static_cast<float>(i + 7 * j + 13 * t);
    const std::vector<float> start(s.map.begin(), s.map.end());

    const int threads = omp_get_max_threads();
    std::vector<std::vector<float>> results;
    for (const int nthreads : {1, 2}) {
        omp_set_num_threads(nthreads);
        std::copy(start.begin(), start.end(), s.map.begin());
        s.mapsig = 0.5f;
        s.run(false);
        std::vector<float> all;
        for (auto* a : {&s.map, &s.anmap, &s.awtmap, &s.ma, &s.fixm, &s.wtsm, &s.meanf, &s.fixm2})
            all.insert(all.end(), a->data(), a->data() + NLNG * NLAT * 8);
        all.push_back(s.mapsig);
        results.push_back(all);
    }
    omp_set_num_threads(threads);
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)),
              0);
    EXPECT_GT(count_valid(s.map, 4), 0);
}

// The landing points of every line of sight in the order of their time index,
// ties in point order; an in-situ observation as one record; removed
// observations left out.
TEST(WriteLosMap, FileLayout) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    auto los = std::make_unique<LosPoints>();
    InSituPoints ins;
    for (int l = 1; l <= NLOS; ++l) {
        los->itim(l, 1) = l <= 20 ? 3 : 2;
        los->xlon(l, 1) = 0.25f * static_cast<float>(l);
        los->xlat(l, 1) = -12.5f;
        los->itim(l, 2) = 1;
    }
    ins.itim(1) = 4;
    ins.xlon(1) = 1.125f;
    ins.xlat(1) = 7.0f;
    const std::vector<std::int32_t> nbs{1, 0, 1};
    hv::tomography::writelosmapvg_in(units, hv::tomography::Quantity::velocity, NLOS, 2, 1, 4, nbs,
                                     2053, *los, ins);
    std::istringstream in(hv::testing::read_file(dir / "v_los.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "         1        21         2   2058.2500000    -12.5000000");
    EXPECT_EQ(lines[19], "         1        40         2   2063.0000000    -12.5000000");
    EXPECT_EQ(lines[20], "         1         1         3   2053.2500000    -12.5000000");
    EXPECT_EQ(lines[39], "         1        20         3   2058.0000000    -12.5000000");
    EXPECT_EQ(lines[40], "         3         1         4   2054.1250000      7.0000000");
    hv::tomography::writelosmapvg_in(units, hv::tomography::Quantity::g_level, NLOS, 0, 1, 4,
                                     std::vector<std::int32_t>{1}, 2053, *los, ins);
    EXPECT_EQ(hv::testing::read_file(dir / "g_los.txt"),
              "         1         1         4   2054.1250000      7.0000000\n");
}

// An existing file of the name is not overwritten: the run stops, naming it.
TEST(WriteLosMapStops, ExistingFileStopsTheRun) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    dir.write("v_los.txt", "earlier run\n");
    auto los = std::make_unique<LosPoints>();
    InSituPoints ins;
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            hv::tomography::writelosmapvg_in(units, hv::tomography::Quantity::velocity, NLOS, 0, 0,
                                             4, std::vector<std::int32_t>{}, 2053, *los, ins);
        },
        2, "%WriteLOSmapVG-E-Open, file v_los.txt exists already; it is not overwritten"));
    EXPECT_EQ(hv::testing::read_file(dir / "v_los.txt"), "earlier run\n");
}
