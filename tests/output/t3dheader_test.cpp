// The 3D-file name and header: the Carrington form of a time, the 34 header
// lines, the iteration suffix, the run marker found from the files already
// in the output directory, and the slot filling of the writers.
#include "output/t3d.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using namespace hv::output;

namespace {

// Every test has a store of its own: all slots 0 and no marker chosen yet.
class T3dHeader : public ::testing::Test {
  protected:
    T3dStore t3d;

    // The store of a typical run after a writer has filled it: rotation
    // 1964 (ICAR 1950 + 14), iteration 19 of 18 as in the output stage.
    void fill_run() {
        T3dRunParams p;
        p.pwv = 0.35f, p.pwg = 0.35f, p.pwrv = 0.2f, p.pwrg = 0.2f, p.den1au = 5.0f;
        p.conrv = 14.0f, p.conrd = 14.0f, p.constv = 1.0f, p.constg = 1.0f;
        p.convt = 0.65f, p.condt = 0.65f;
        p.xclip = 90.0f;
        t3d_fill_global(t3d, 19, 18, 1950, 130.5f, 1.0f, 0.06978609f, 0.1f, 55, 10, 31, 44, p);
        t3d_fill_time(t3d, 44, 14.0f, 12.5f, 15.5f, 13.5f, 14.5f);
        const float extra[] = {0.05f, 0.05f};
        t3d_set(t3d, 42, 2, extra);
        const std::int32_t counts[] = {6543, 4321};
        t3d_iset(t3d, 40, 2, counts);
        const std::int32_t segs[] = {40, 40};
        t3d_iset(t3d, 44, 2, segs);
        const float bins[] = {1.2f, 1.2f};
        t3d_set(t3d, 46, 2, bins);
        const float powers[] = {0.0f, 2.0f};
        t3d_set(t3d, 38, 2, powers);
    }
};

struct XcCase {
    int icar;
    float xc;
    int ndigits;
    const char* text;
};

class XcVarFormat : public ::testing::TestWithParam<XcCase> {};

TEST_P(XcVarFormat, RotationAndFourDecimals) {
    const auto& c = GetParam();
    EXPECT_EQ(xcvarformat(c.icar, c.xc, c.ndigits), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    T3d, XcVarFormat,
    ::testing::Values(XcCase{1950, 14.6f, 4, "1964.6000"}, XcCase{0, 5.25f, 0, "5.2500"},
                      XcCase{0, 130.5f, 0, "130.5000"}, XcCase{0, 0.0f, 0, "0.0000"},
                      XcCase{0, 5.0f, 4, "0005.0000"},
                      // A fraction that rounds up to a whole rotation.
                      XcCase{1950, 12.99996f, 4, "1963.0000"}, XcCase{0, 7.00004f, 0, "7.0000"},
                      XcCase{0, 7.99994f, 0, "7.9999"}));

TEST_F(T3dHeader, FillAndReadBackTheGrid) {
    fill_run();
    std::vector<float> s(T3D_NSLOTS);
    t3d_get(t3d, 1, T3D_NSLOTS, s.data());
    const std::vector<float> expect = {
        0,     55,    10,    31,   44,   1950,        19,    18,     44,   14.0f, 0,     12.5f,
        15.5f, 13.5f, 14.5f, -90,  90,   0.06978609f, 0.1f,  130.5f, 1.0f, 0.35f, 0.35f, 0.2f,
        0.2f,  5,     14,    14,   1,    1,           0.65f, 0.65f,  90,   0,     0,     0,
        0,     0,     2,     6543, 4321, 0.05f,       0.05f, 40,     40,   1.2f,  1.2f,  0};
    EXPECT_EQ(s, expect);

    const T3dGrid g = t3d_get_grid(t3d);
    EXPECT_EQ(g.xcstart, 130.5f);
    EXPECT_EQ(g.xcres, 1.0f);
    EXPECT_EQ(g.rxcres, 1.0f);
    EXPECT_EQ(g.rref, 0.06978609f);
    EXPECT_EQ(g.dr, 0.1f);
    EXPECT_EQ((std::vector<int>{g.nlng, g.nlat, g.nrad, g.ntim, g.nlngm1, g.nlatm1}),
              (std::vector<int>{55, 10, 31, 44, 54, 9}));

    // A zero time resolution gives a zero reciprocal, not a division by zero.
    const float zero = 0.0f;
    t3d_set(t3d, 21, 1, &zero);
    EXPECT_EQ(t3d_get_grid(t3d).rxcres, 0.0f);

    // The scaling pair is stored twice.
    T3dRunParams p;
    p.scale = {1.5f, -2.0f};
    t3d_fill_global(t3d, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, p);
    float sc[4];
    t3d_get(t3d, 34, 4, sc);
    EXPECT_EQ(std::vector<float>(sc, sc + 4), (std::vector<float>{1.5f, -2.0f, 1.5f, -2.0f}));
}

TEST_F(T3dHeader, TheThirtyFourLines) {
    fill_run();
    std::string file;
    std::vector<std::string> hdr;
    EXPECT_EQ(t3d_header(t3d, "nv3d", file, hdr), 34);

    // Rotation 1964 began on 2000 June 13 (day 165) at 07:53:43 UT, when the
    // Earth's heliographic longitude passed 0 (checked with build/carrington).
    const std::vector<std::string> expect = {
        "T3D_header, v1.04 FOR",
        "File name prefix: nv3d",
        "Universal time: 2000:165:07:53:43.000",
        "Carrington offset: 1950",
        "Carrington time: 14.0000",
        "Carrington limits of array (start/end): 12.5000 15.5000",
        "Carrington limits of region of interest (start/end): 13.5000 14.5000",
        "Carrington start time: 130.5000",
        "Carrington time resolution: 1",
        "Carrington forecast time: 0.0000",
        "Latitude range (degrees): -90 90",
        "Radial reference distance (AU): 0.06979",
        "Radial resolution (AU): 0.1",
        "Power index of density dependence of density fluctuations (V-data,G-data): 0.35 0.35",
        "Power index of radial dependence of density fluctuations (V-data,G-data): 0.2 0.2",
        "Density at 1 AU (cm^-3): 5",
        "Spatial filters for smoothing velocity and density (degrees): 14 14",
        "Spatial filters for filling velocity and density (degrees): 1 1",
        "Temporal filters for velocity and density (days): 0.65 0.65",
        "Clip longitude (degrees): 90",
        "Dimensions (nLng,nLat,nRad,nTim): 55 10 31 44",
        "Iteration: 19 / 18",
        "Time index: 44 / 44",
        "# Velocity lines of sight: 6543",
        "# G-level lines of sight: 4321",
        "# Line-of-sight segments for velocity: 40",
        "# Line-of-sight segments for g-level: 40",
        "Line-of-sight resolution for velocity: 0.05",
        "Line-of-sight resolution for g-level: 0.05",
        "# segments/bin for velocity: 1.2",
        "# segments/bin for density: 1.2",
        "Linear scaling constants: 0 0 0 0",
        "Power for radial normalization: 0 2",
        "Rotation counter: 0",
    };
    EXPECT_EQ(hdr, expect);
    // Iteration 19 of 18: no iteration suffix; bit 30 off: no marker.
    EXPECT_EQ(file, "nv3d1964.0000");
}

TEST_F(T3dHeader, LongValuesAreCutAtTheLineEnd) {
    std::string file;
    std::vector<std::string> hdr;
    t3d_header(t3d, std::string(130, 'p'), file, hdr);
    EXPECT_EQ(hdr[1], "File name prefix: " + std::string(102, 'p'));
}

struct NameCase {
    float xc;
    int iter, niter;
    const char* file;
};

class T3dFileName : public T3dHeader, public ::testing::WithParamInterface<NameCase> {};

TEST_P(T3dFileName, TimeAndIterationSuffix) {
    const auto& c = GetParam();
    const std::int32_t icar = 1950;
    t3d_iset(t3d, 6, 1, &icar);
    t3d_set(t3d, 10, 1, &c.xc);
    const std::int32_t it[] = {c.iter, c.niter};
    t3d_iset(t3d, 7, 2, it);
    std::string file;
    std::vector<std::string> hdr;
    t3d_header(t3d, "nv3f", file, hdr);
    EXPECT_EQ(file, c.file);
}

INSTANTIATE_TEST_SUITE_P(T3d, T3dFileName,
                         ::testing::Values(NameCase{14.6f, 5, 18, "nv3f1964.6000_05"},
                                           NameCase{14.6f, 5, 100, "nv3f1964.6000_005"},
                                           NameCase{14.6f, 18, 18, "nv3f1964.6000_18"},
                                           NameCase{14.6f, 5, 9, "nv3f1964.6000_5"},
                                           NameCase{14.6f, 0, 18, "nv3f1964.6000"},
                                           NameCase{14.6f, 19, 18, "nv3f1964.6000"},
                                           NameCase{12.99996f, 0, 0, "nv3f1963.0000"}));

TEST(T3dMarkerNum, TimeDigitsReadAndWritten) {
    std::string name = "dir.x/nv3d1964.9999";
    int num = 0;
    t3d_marker_num(MarkerNumMode::read_from_name, name, num);
    EXPECT_EQ(num, 19649999);
    num += 1;
    t3d_marker_num(MarkerNumMode::write_into_name, name, num);
    EXPECT_EQ(name, "dir.x/nv3d1965.0000");
    num = 19640042;
    t3d_marker_num(MarkerNumMode::write_into_name, name, num);
    EXPECT_EQ(name, "dir.x/nv3d1964.0042");
    t3d_marker_num(MarkerNumMode::read_from_name, name, num);
    EXPECT_EQ(num, 19640042);
}

struct MarkerCase {
    std::vector<std::string> existing; // files in the output directory
    int marker;
};

class T3dMarker : public T3dHeader, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(T3dMarker, OneAboveTheLargestMarkerOfTheNearestTime) {
    hv::testing::TempDir dir;
    for (const auto& f : GetParam().existing) dir.write(f, "");
    hv::testing::ScopedCwd cwd(dir.path());
    hv::testing::Capture cap;

    t3d_set_mode(t3d, T3D_MODE_TIME_DEPENDENT, 1);
    const std::int32_t icar = 1950;
    t3d_iset(t3d, 6, 1, &icar);
    const float xc = 14.6f;
    t3d_set(t3d, 10, 1, &xc);
    std::string file;
    std::vector<std::string> hdr;
    t3d_header(t3d, "nv3d", file, hdr);
    const std::string digits = std::to_string(100000 + GetParam().marker).substr(1);
    EXPECT_EQ(file, "nv3d1964.6000_" + digits);
    EXPECT_EQ(cap.take(), "%T3D_marker-I-new, marker " + std::to_string(GetParam().marker) + "\n");

    // Later files of the run keep the marker, whatever is written meanwhile.
    dir.write("nv3d1964.6000_00500", "");
    const float later = 15.25f;
    t3d_set(t3d, 10, 1, &later);
    t3d_header(t3d, "nv3f", file, hdr);
    EXPECT_EQ(file, "nv3f1965.2500_" + digits);
    EXPECT_EQ(cap.take(), "");
}

INSTANTIATE_TEST_SUITE_P(
    T3d, T3dMarker,
    ::testing::Values(
        MarkerCase{{}, 1},
        // The exact time is searched first: the later fraction's 7 is not seen.
        MarkerCase{{"nv3d1964.6000_00002", "nv3d1964.6001_00007"}, 3},
        MarkerCase{{"nv3d1964.6000_00002", "nv3d1964.6000_00011", "nv3d1964.6000_00004"}, 12},
        // Nothing at the exact time: -1, +1, -2, +2 in this order.
        MarkerCase{{"nv3d1964.6001_00007", "nv3d1964.5998_00020"}, 8},
        MarkerCase{{"nv3d1964.5998_00020", "nv3d1964.6002_00030"}, 21},
        // Names with an iteration number, other prefixes and times farther
        // away do not count.
        MarkerCase{{"nv3d1964.6000_00009_05", "nv3f1964.6000_00004", "nv3d1964.6003_00006"}, 1}));

// The marker belongs to the run's store: a second run in the same process,
// started after the first has written a file, chooses the next marker, and
// the first run keeps its own.
TEST_F(T3dHeader, EachStoreChoosesItsOwnMarker) {
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::testing::Capture cap;
    auto name = [](T3dStore& store) {
        t3d_set_mode(store, T3D_MODE_TIME_DEPENDENT, 1);
        const std::int32_t icar = 1950;
        t3d_iset(store, 6, 1, &icar);
        const float xc = 14.6f;
        t3d_set(store, 10, 1, &xc);
        std::string file;
        std::vector<std::string> hdr;
        t3d_header(store, "nv3d", file, hdr);
        return file;
    };
    const std::string first = name(t3d);
    EXPECT_EQ(first, "nv3d1964.6000_00001");
    dir.write(first, "");
    T3dStore second;
    EXPECT_EQ(name(second), "nv3d1964.6000_00002");
    EXPECT_EQ(name(t3d), first);
    EXPECT_EQ(cap.take(), "%T3D_marker-I-new, marker 1\n%T3D_marker-I-new, marker 2\n");
}

} // namespace
