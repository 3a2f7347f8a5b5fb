// The 3D reconstruction files: snapshots of a uniform wind carried out by the
// outflow model, foot-points held inside the grid, the run-long arrays, the
// file layout, the "null" prefix, files never overwritten, and the
// high-resolution writer with its lower levels, error limits and range check.
#include "output/write3d.h"

#include "orbits/earth.h"
#include "time/carrington.h"
#include "tomography/outflow.h"
#include "tomography/timegrid.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::output;
using namespace hv::tomography;
using hv::util::badr4;

namespace {

// The JDCar table the driver builds at start-up: 2000 rotations from 1985.
struct Table {
    std::vector<double> jdcar = std::vector<double>(NCAR);
    int icar = 0;
    Table() {
        std::ostringstream quiet;
        hv::util::set_console_out(&quiet);
        hv::time::map_tzero(hv::orbits::earth, 1985, 1.0f, 0.01f, NCAR, jdcar.data());
        hv::util::set_console_out(nullptr);
        int iyr = 1985;
        float doy = 1.0f;
        icar = hv::time::n_carrington(hv::orbits::earth, iyr, doy);
    }
};
const Table& table() {
    static const Table t;
    return t;
}

constexpr float R0 = 15.0f * SOLAR_RADIUS_AU; // the default source surface

// A reconstruction as the driver holds it after the last pass: the density
// time grid of rotation 1964 (44 one-day steps), maps and the outflow model.
struct Recon {
    TimeGrid grid;
    int nrad;
    std::vector<float> vmap = std::vector<float>(NLNG * NLAT * NTMAX, 400.0f);
    std::vector<float> dmap = std::vector<float>(NLNG * NLAT * NTMAX, 5.0f);
    std::vector<float> xcshift, dvfact, ddfact;

    explicit Recon(int nr) : nrad(nr) {
        const double* jdcar = table().jdcar.data();
        std::ostringstream quiet;
        hv::util::set_console_out(&quiet);
        int nt = 44;
        mktimes(false, 51722.0, 0, 1.0f, NTMAX, XSPAN, NLNG, NCAR, jdcar, 0, nt, grid);
        hv::util::set_console_out(nullptr);
        const std::size_t nvol = std::size_t(NLNG) * NLAT * nrad * grid.nt;
        xcshift.assign(3 * nvol, 0.0f);
        dvfact.assign(nvol, 1.0f);
        ddfact.assign(nvol, 1.0f);
    }
    int nt() const { return grid.nt; }
    hv::util::View<float, 3> v() { return {vmap.data(), NLNG, NLAT, grid.nt}; }
    hv::util::View<float, 3> d() { return {dmap.data(), NLNG, NLAT, grid.nt}; }
    hv::util::View<float, 5> shift() { return {xcshift.data(), NLNG, NLAT, nrad, grid.nt, 3}; }
    hv::util::View<float, 4> ddf() { return {ddfact.data(), NLNG, NLAT, nrad, grid.nt}; }

    // The outflow model of the maps as the driver builds it.
    void outflow() {
        std::vector<float> vtmpv(NLNG * NLAT * NTMAX * 3), dtmp(NLNG * NLAT * NTMAX),
            xlttmp(NLNG * NTMAX * 5);
        const OutflowScratch s{vtmpv.data(), dtmp.data(), xlttmp.data(), 1};
        std::ostringstream quiet;
        hv::util::set_console_out(&quiet);
        hv::maps::SmoothingTables tables;
        mkshiftdn0n(tables, grid.xcbe.data(), grid.xctbeg, grid.xctend, XSPAN, NLNG, NLAT, nrad,
                    grid.nt, 400.0f, vmap.data(), dmap.data(), xcshift.data(), dvfact.data(),
                    ddfact.data(), DR, 14.0f, 14.0f, 100.0f, 1500.0f, s);
        hv::util::set_console_out(nullptr);
    }

    Write3dRun run(std::string_view prefix, int nint) const {
        Write3dRun r;
        r.prefix = prefix;
        r.iter = 19;
        r.niter = 18;
        r.nint = nint;
        r.icar = table().icar;
        r.r0 = R0;
        r.dr = DR;
        r.nrad = nrad;
        r.jdcar = table().jdcar.data();
        r.params.pwv = r.params.pwg = 0.35f;
        r.params.den1au = 5.0f;
        return r;
    }
    Write3dModel model() const {
        return {vmap.data(), dmap.data(), xcshift.data(), dvfact.data(), ddfact.data()};
    }

    // The Earth's Carrington variable at output time J of step K.
    float xe(int k, int j, int s) const {
        const double t = grid.xcintd(k) + (j - 1) * (grid.xcintd(k + 1) - grid.xcintd(k)) / s;
        return hv::time::xmap_sc_pos8(hv::orbits::earth8, grid.iyrb, t, NCAR, table().jdcar.data());
    }
};

// The snapshot arrays of one grid.
struct Snap {
    std::vector<float> vm, dm, v3d, d3d;
    Snap(std::size_t nmap, std::size_t nvol) : vm(nmap), dm(nmap), v3d(nvol), d3d(nvol) {}
    Snapshot3d view() { return {vm, dm, v3d, d3d}; }
};

// The run-long arrays with the driver's 220 output indices.
struct LongRun {
    std::vector<float> tt3d, xc3dt, v3dt, d3dt;
    RunLong3d r;
    explicit LongRun(std::size_t nvol)
        : tt3d(220), xc3dt(3 * nvol * 220), v3dt(nvol * 220),
          d3dt(nvol * 220), r{tt3d, xc3dt, v3dt, d3dt} {}
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string repeat(const std::string& field, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += field;
    return s;
}

// Every test hands the writers a store of its own, as a run does.
class Write3d : public ::testing::Test {
  protected:
    T3dStore t3d;
    std::vector<float> store() const {
        std::vector<float> s(T3D_NSLOTS);
        t3d_get(t3d, 1, T3D_NSLOTS, s.data());
        return s;
    }
};

// A uniform wind of 400 km/s and density 5 carried out through 12 levels:
// the velocity is the same everywhere, the density falls off as 1/r^2 (the
// snapshot holds it times r^2), the foot-point offsets grow by one level's
// shift per level, and every array outside the Earth's window stays bad.
TEST_F(Write3d, UniformWindSnapshotsAndRunLongArrays) {
    Recon rc(12);
    rc.outflow();
    const int nvol = NLNG * NLAT * 12, s = 2;
    Snap snap(NLNG * NLAT, nvol);
    LongRun lr(nvol);
    std::fill(lr.tt3d.begin(), lr.tt3d.end(), 7.0f); // stale values of an earlier call
    const std::vector<float> before = store();
    hv::testing::Capture cap;
    hv::util::Units units;
    write3d_infotd3d(units, t3d, Write3dMode::arrays_further_falloff, rc.run("nv3d", 1), rc.grid,
                     rc.model(), snap.view(), lr.r);
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(store(), before); // no files: the header store is left alone

    const int ntot = rc.nt() * s;
    const hv::util::View<float, 4> v3dt(lr.v3dt.data(), NLNG, NLAT, 12, ntot);
    const hv::util::View<float, 4> d3dt(lr.d3dt.data(), NLNG, NLAT, 12, ntot);
    const hv::util::View<float, 5> xc3dt(lr.xc3dt.data(), NLNG, NLAT, 12, ntot, 3);
    int first = 0, last = 0, snapshots = 0;
    for (int k = 1; k <= rc.nt(); ++k)
        for (int j = 1; j <= s; ++j) {
            const int it = (k - 1) * s + j;
            const float xe = rc.xe(k, j, s), xcb = rc.grid.xcbe(1, k);
            EXPECT_EQ(lr.tt3d[it - 1], xe > xcb + 0.75f && xe < xcb + 2.0f ? xe : badr4()) << it;
            const bool snap_made = xe > xcb + 1.0f && xe < xcb + 2.0f;
            if (snap_made) {
                if (first == 0) first = it;
                last = it;
                ++snapshots;
            }
            double dv = 0, dd = 0, dx = 0;
            for (int l = 1; l <= 12; ++l) {
                const double r = double(R0) + (l - 1) * 0.1;
                for (int jr = 1; jr <= NLAT; ++jr)
                    for (int i = 1; i <= NLNG; ++i) {
                        if (!snap_made) {
                            ASSERT_EQ(v3dt(i, jr, l, it), badr4());
                            ASSERT_EQ(d3dt(i, jr, l, it), badr4());
                            ASSERT_EQ(xc3dt(i, jr, l, it, 1), badr4());
                            continue;
                        }
                        dv = std::max(dv, std::abs(double(v3dt(i, jr, l, it)) - 400.0));
                        dd = std::max(
                            dd,
                            std::abs(double(d3dt(i, jr, l, it)) * r * r / (double(R0 * R0)) - 5.0));
                        ASSERT_EQ(xc3dt(i, jr, l, it, 3), xc3dt(i, jr, l, it, 1));
                        ASSERT_EQ(xc3dt(i, jr, l, it, 2), 0.0f);
                        if (i > 1 && i < NLNG)
                            dx = std::max(dx, std::abs(double(xc3dt(i, jr, l, it, 1)) +
                                                       (l - 1) * 0.01705533));
                    }
            }
            EXPECT_LT(dv, 2e-3) << it;
            EXPECT_LT(dd, 3e-5) << it;
            EXPECT_LT(dx, 1e-5) << it;
        }
    // The Earth spends one rotation, about 27 days, in the middle rotation.
    EXPECT_GE(snapshots, 52);
    EXPECT_LE(snapshots, 56);
    EXPECT_EQ(lr.r.itfirst, first);
    EXPECT_EQ(lr.r.itlast, last);

    // The last snapshot: N = DDF*DS*R0^2 at every level; the further fall-off
    // divides it by (l-1)/10 from level 12 on; the source surface is level 1.
    const hv::util::View<float, 3> v3d(snap.v3d.data(), NLNG, NLAT, 12),
        d3d(snap.d3d.data(), NLNG, NLAT, 12);
    const float n0 = 5.0f * R0 * R0;
    for (int jr = 1; jr <= NLAT; ++jr)
        for (int i = 1; i <= NLNG; ++i) {
            for (int l = 1; l <= 11; ++l) {
                ASSERT_NEAR(v3d(i, jr, l), 400.0f, 2e-3f);
                ASSERT_NEAR(d3d(i, jr, l), n0, 1e-6f * n0);
            }
            ASSERT_NEAR(d3d(i, jr, 12), n0 * 10.0f / 11.0f, 1e-6f * n0);
            ASSERT_EQ(snap.vm[(jr - 1) * NLNG + i - 1], v3d(i, jr, 1));
            ASSERT_EQ(snap.dm[(jr - 1) * NLNG + i - 1], d3d(i, jr, 1));
        }

    // Without the further fall-off, level 12 keeps N.
    write3d_infotd3d(units, t3d, Write3dMode::arrays, rc.run("nv3d", 1), rc.grid, rc.model(),
                     snap.view(), lr.r);
    EXPECT_NEAR(d3d(28, 5, 12), n0, 1e-6f * n0);
}

// Foot-points beyond the map's last column are held at XCE, foot-point times
// before the grid at its first day; the third offset component stored is the
// Carrington-variable offset, as the first.
TEST_F(Write3d, FootPointsAreHeldInsideTheGrid) {
    Recon rc(2);
    auto v = rc.v();
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= NLNG; ++i)
                v(i, jr, t) = 1000.0f + 100.0f * static_cast<float>(t) + static_cast<float>(i);
    auto sh = rc.shift();
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= NLNG; ++i) {
                sh(i, jr, 2, t, 1) = 0.5f;    // half a rotation: 9 columns towards column 1
                sh(i, jr, 2, t, 3) = -100.0f; // long before the first step
            }
    const int nvol = NLNG * NLAT * 2;
    Snap snap(NLNG * NLAT, nvol);
    LongRun lr(nvol);
    hv::util::Units units;
    write3d_infotd3d(units, t3d, Write3dMode::arrays, rc.run("nv3d", 0), rc.grid, rc.model(),
                     snap.view(), lr.r);

    const hv::util::View<float, 3> v3d(snap.v3d.data(), NLNG, NLAT, 2);
    const hv::util::View<float, 5> xc3dt(lr.xc3dt.data(), NLNG, NLAT, 2, rc.nt(), 3);
    const int k = lr.r.itlast;
    ASSERT_GT(k, 0);
    for (int jr = 1; jr <= NLAT; ++jr)
        for (int i = 1; i <= NLNG; ++i) {
            // Level 1 is the map of the snapshot's own step at the point itself.
            ASSERT_NEAR(v3d(i, jr, 1),
                        1000.0f + 100.0f * static_cast<float>(k) + static_cast<float>(i), 1e-3f)
                << i;
            // Level 2: column i - 9 of step 1, or column 1 where that lies
            // beyond the map.
            ASSERT_NEAR(v3d(i, jr, 2), 1000.0f + 100.0f + static_cast<float>(std::max(1, i - 9)),
                        1e-3f)
                << i;
            ASSERT_EQ(xc3dt(i, jr, 2, k, 1), 0.5f);
            ASSERT_EQ(xc3dt(i, jr, 2, k, 3), 0.5f);
        }
}

// A reconstruction whose values tell rows and levels apart: speed 300 + 10*row,
// density 5 at the source surface and 2.5 at level 2.
Recon layered() {
    Recon rc(2);
    auto v = rc.v();
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= NLNG; ++i) v(i, jr, t) = 300.0f + 10.0f * static_cast<float>(jr);
    auto ddf = rc.ddf();
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= NLNG; ++i) ddf(i, jr, 2, t) = 0.5f;
    return rc;
}

TEST_F(Write3d, OneFilePerSnapshotWithHeaderAndBlocks) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    Recon rc = layered();
    const int nvol = NLNG * NLAT * 2;
    Snap snap(NLNG * NLAT, nvol);
    write3d_infotd3dm(units, t3d, Write3dMode::files, rc.run("er1_", 0), rc.grid, rc.model(),
                      snap.view());

    // The files of the steps in whose map the Earth is past 0.8 rotations.
    std::vector<std::string> expect;
    float first_xe = 0.0f;
    for (int k = 1; k <= rc.nt(); ++k) {
        const float xe = rc.xe(k, 1, 1), xcb = rc.grid.xcbe(1, k);
        if (!(xe > xcb + 0.8f && xe < xcb + 2.0f)) continue;
        if (expect.empty()) first_xe = xe;
        expect.push_back("er1_" + xcvarformat(table().icar, xe, 4));
    }
    ASSERT_FALSE(expect.empty());
    EXPECT_EQ(files_in(dir.path()), expect);

    // The first file, line by line.
    const auto lines = lines_of(hv::testing::read_file(dir / expect.front()));
    ASSERT_EQ(lines.size(), 2u + 35 + 20 + 20 + 1 + 10 + 10);
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex("; " + expect.front() + R"( created on \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(lines[1], "; Bad value flag: -9999.9990");
    EXPECT_EQ(lines[2], "; T3D_header, v1.04 FOR");
    EXPECT_EQ(lines[3], "; File name prefix: er1_");
    EXPECT_EQ(lines[6], "; Carrington time: " + xcvarformat(0, first_xe));
    EXPECT_EQ(lines[9], "; Carrington start time: " + xcvarformat(0, float(rc.grid.xctbeg)));
    EXPECT_EQ(lines[13], "; Radial reference distance (AU): 0.06979");
    EXPECT_EQ(lines[22], "; Dimensions (nLng,nLat,nRad,nTim): 55 10 2 44");
    EXPECT_EQ(lines[23], "; Iteration: 19 / 18");
    EXPECT_EQ(lines[24], "; Time index: 44 / 44");
    EXPECT_EQ(lines[34], "; Power for radial normalization: 0 2");
    EXPECT_EQ(lines[35], "; Rotation counter: 0");
    EXPECT_EQ(lines[36], "; Velocity (km s^-1)/normalized density (cm^-3)");
    // Rows run fastest, then levels: line (l-1)*nLat + j holds row j of level l.
    for (int l = 1; l <= 2; ++l)
        for (int jr = 1; jr <= NLAT; ++jr) {
            char v[16];
            std::snprintf(v, sizeof v, "%10.4f", 300.0 + 10.0 * jr);
            const std::size_t at = 37 + (l - 1) * NLAT + (jr - 1);
            EXPECT_EQ(lines[at], repeat(v, NLNG)) << at;
            EXPECT_EQ(lines[at + 20], repeat(l == 1 ? "    5.0000" : "    2.5000", NLNG)) << at;
        }
    EXPECT_EQ(lines[77], "; Velocity (km s^-1)/normalized density (cm^-3) at source surface");
    for (int jr = 1; jr <= NLAT; ++jr) {
        EXPECT_EQ(lines[77 + jr], lines[37 + jr - 1]);
        EXPECT_EQ(lines[87 + jr], repeat("    5.0000", NLNG));
    }
}

TEST_F(Write3d, NullPrefixComputesOnlyAndCapitalsWrite) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    Recon rc = layered();
    const int nvol = NLNG * NLAT * 2;
    Snap snap(NLNG * NLAT, nvol);
    LongRun lr(nvol);
    const std::vector<float> before = store();
    write3d_infotd3dmm(units, t3d, Write3dMode::files, rc.run("null", 3), rc.grid, rc.model(),
                       snap.view(), lr.r);
    EXPECT_TRUE(files_in(dir.path()).empty());
    EXPECT_EQ(store(), before);
    EXPECT_GT(lr.r.itfirst, 0);
    EXPECT_EQ(lr.v3dt[std::size_t(lr.r.itlast - 1) * nvol], 310.0f);

    write3d_infotd3dmm(units, t3d, Write3dMode::files, rc.run("NULL", 0), rc.grid, rc.model(),
                       snap.view(), lr.r);
    const auto files = files_in(dir.path());
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().substr(0, 4), "NULL");
    EXPECT_EQ(static_cast<int>(files.size()), lr.r.itlast - lr.r.itfirst + 1);
}

TEST_F(Write3d, AFileThatExistsStopsTheRun) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    Recon rc = layered();
    Snap snap(NLNG * NLAT, NLNG * NLAT * 2);
    const float xe = [&] {
        for (int k = 1; k <= rc.nt(); ++k) {
            const float x = rc.xe(k, 1, 1), xcb = rc.grid.xcbe(1, k);
            if (x > xcb + 0.8f && x < xcb + 2.0f) return x;
        }
        return 0.0f;
    }();
    const std::string first = "nv3o" + xcvarformat(table().icar, xe, 4);
    dir.write(first, "an earlier run's file\n");
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            write3d_infotd3dm(units, t3d, Write3dMode::files, rc.run("nv3o", 3), rc.grid,
                              rc.model(), snap.view());
        },
        2, "%Wr2DArr-E-NoNew, file exists, not overwritten: " + first));
    EXPECT_EQ(hv::testing::read_file(dir / first), "an earlier run's file\n");
}

// Each mode reaches its behaviour: files (and the header store filled) or the
// arrays only, and the density's further 1/r beyond 1 AU (level 12 on) or not.
TEST_F(Write3d, ModesChooseFilesAndFurtherFallOff) {
    struct Case {
        Write3dMode mode;
        bool files, falloff;
    };
    for (const Case& c : {Case{Write3dMode::arrays, false, false},
                          Case{Write3dMode::arrays_further_falloff, false, true},
                          Case{Write3dMode::files, true, false},
                          Case{Write3dMode::files_further_falloff, true, true}}) {
        hv::testing::TempDir dir;
        hv::testing::ScopedCwd cwd(dir.path());
        hv::util::Units units;
        T3dStore store;
        Recon rc(12);
        Snap snap(NLNG * NLAT, NLNG * NLAT * 12);
        write3d_infotd3dm(units, store, c.mode, rc.run("nv3o", 0), rc.grid, rc.model(),
                          snap.view());
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(!files_in(dir.path()).empty(), c.files) << mode;
        EXPECT_EQ(store.slots != T3dStore{}.slots, c.files) << mode;
        const hv::util::View<float, 3> d3d(snap.d3d.data(), NLNG, NLAT, 12);
        EXPECT_NEAR(d3d(28, 5, 11), 5.0f, 1e-5f) << mode;
        EXPECT_NEAR(d3d(28, 5, 12), c.falloff ? 5.0f * 10.0f / 11.0f : 5.0f, 1e-5f) << mode;
    }
}

// The high-resolution writer with IR1 = 2, IR2 = 3: the levels from IR1 up
// are computed at the refined radial step (nothing of the arrays' earlier
// contents is left), and the file's radial reference is level 2; the crossing
// limit makes densities bad where the density crossings are too few; a speed
// the format cannot hold is reported and made bad.
TEST_F(Write3d, HighResolutionLowerLevelsLimitsAndRange) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::util::Units units;
    Recon rc(3);
    auto ddf = rc.ddf();
    auto v = rc.v();
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= NLNG; ++i) {
                ddf(i, jr, 2, t) = 0.5f;
                ddf(i, jr, 3, t) = 0.25f;
                if (i == 30 && jr == 5) v(i, jr, t) = -20000.0f;
            }
    std::vector<float> anmapd(NLNG * NLAT * NTMAX, 10.0f);
    const hv::util::View<float, 3> an(anmapd.data(), NLNG, NLAT, rc.nt());
    for (int t = 1; t <= rc.nt(); ++t)
        for (int jr = 1; jr <= NLAT; ++jr)
            for (int i = 1; i <= 5; ++i) an(i, jr, t) = 0.0f;

    HighRes3d hr;
    hr.nsubl = hr.nsubb = hr.nsubr = 1;
    hr.ir1 = 2;
    hr.ir2 = 3;
    hr.bddener = true;
    hr.erdlos = 1.2f;
    hr.anmapd = anmapd.data();
    // A window that only the last output time reaches.
    const float xlast = rc.xe(rc.nt(), 1, 1);
    hr.xwlo = xlast - hr.xwoff;
    hr.nwin = 1;

    const int nl = 109, nb = 19, nr = 3;
    Snap snap(nl * nb, nl * nb * nr);
    std::fill(snap.v3d.begin(), snap.v3d.end(), 12345.0f);
    std::fill(snap.d3d.begin(), snap.d3d.end(), 12345.0f);
    hv::testing::Capture cap;
    write3d_infotd3dm_hr(units, t3d, Write3dMode::files, rc.run("nv3h", 0), rc.grid, rc.model(), hr,
                         snap.view());
    // The window's upper limit goes back to the caller, for a later window of
    // NWIN < 0 to continue.
    EXPECT_EQ(hr.window_upper, 1.0f + hr.xwlo + hr.xwoff);

    const auto out = lines_of(cap.text());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("Calculating 3D file 44  at XCtim = ", 0), 0u) << out[0];
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const std::string& s) { return s.rfind("Calculating", 0) == 0; }),
              1);
    // Refined column 59 is coarse column 30, refined row 9 coarse row 5: one
    // line per level (the refined positions carry the rounding of 4-byte
    // arithmetic, so the value is not quite the map's).
    ASSERT_EQ(out.size(), 1u + nr);
    for (int l = 1; l <= nr; ++l)
        EXPECT_TRUE(
            std::regex_match(out[l], std::regex("Bad write3d Velocity 59 9 " + std::to_string(l) +
                                                R"( -199\d\d(\.\d*)? 1 -199\d\d(\.\d*)?)")))
            << out[l];

    const hv::util::View<float, 3> v3d(snap.v3d.data(), nl, nb, nr),
        d3d(snap.d3d.data(), nl, nb, nr);
    const float ddf_of_row[nr] = {0.5f, 0.375f, 0.25f}; // levels 2, 2.5 and 3
    for (int l = 1; l <= nr; ++l)
        for (int jr = 1; jr <= nb; ++jr)
            for (int i = 1; i <= nl; ++i) {
                const bool few = i <= 9; // coarse columns 1..5 have no crossings
                const float d = few ? badr4() : 5.0f * ddf_of_row[l - 1];
                ASSERT_NEAR(d3d(i, jr, l), d, 1e-5f) << i << ' ' << jr << ' ' << l;
                if (i == 59 && jr == 9) {
                    ASSERT_EQ(v3d(i, jr, l), badr4());
                } else if (std::abs(i - 59) >= 3 || std::abs(jr - 9) >= 3) {
                    // Away from the cells that touch the odd one.
                    ASSERT_NEAR(v3d(i, jr, l), 400.0f, 1e-3f) << i << ' ' << jr << ' ' << l;
                }
            }
    for (int p = 0; p < nl * nb; ++p) {
        ASSERT_EQ(snap.vm[p], snap.v3d[p]);
        ASSERT_EQ(snap.dm[p], snap.d3d[p]);
    }

    // The file describes the refined grid from level 2 on.
    const auto files = files_in(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], "nv3h" + xcvarformat(table().icar, xlast, 4));
    const auto lines = lines_of(hv::testing::read_file(dir / files[0]));
    ASSERT_EQ(lines.size(), 2u + 35 + 2 * 19 * nr + 1 + 2 * 19);
    EXPECT_EQ(lines[13], "; Radial reference distance (AU): 0.16979");
    EXPECT_EQ(lines[14], "; Radial resolution (AU): 0.05");
    EXPECT_EQ(lines[22], "; Dimensions (nLng,nLat,nRad,nTim): 109 19 3 44");
    // Row 1 of level 2: the velocities are not limited, the densities are.
    EXPECT_EQ(lines[37], repeat("  400.0000", 109));
    EXPECT_EQ(lines[37 + 19 * nr], repeat("-9999.9990", 9) + repeat("    2.5000", 100));
    // Row 1 of the refined row between levels 2 and 3.
    EXPECT_EQ(lines[37 + 19 * nr + 19], repeat("-9999.9990", 9) + repeat("    1.8750", 100));
}

} // namespace
