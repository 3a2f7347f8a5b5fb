// Field-map time series: the catalogue of a collection (overlap, bracket,
// versions), maps splined in time between files and resampled periodically
// onto the reconstruction grid, the margins in time, the T3D-store entry and
// its failures.
#include "bfield/maptimes.h"

#include "bfield/choose.h"
#include "bfield_support.h"
#include "output/t3d.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hv::bfield;
using hv::testing::Capture;
using hv::testing::field;
using hv::testing::FitsKeys;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;
using hv::testing::write_map;

namespace {

constexpr int kIcar = 1757;
constexpr int kNLng = 55; // three rotations in 20-degree steps
constexpr int kNLat = 10; // -90 to +90 in 20-degree steps

void set_grid(hv::output::T3dStore& t3d, int ntim, float rref) {
    const std::int32_t grid[5] = {kNLng, kNLat, 31, ntim, kIcar};
    hv::output::t3d_iset(t3d, 2, 5, grid);
    hv::output::t3d_set(t3d, 18, 1, &rref);
}

// Output column I of a window whose first column lies OFFSET columns (5
// degrees each) into a file map's rotation: the file-map column it falls on.
int file_column(int i, int offset) { return 1 + (offset + 4 * (i - 1)) % 72; }
// Output row J (20 degrees apart) on the file map's rows (5 degrees apart).
int file_row(int j) { return 1 + 4 * (j - 1); }

// Checks slab T of B against VALUE(file column, file row), scaled by 1000;
// the polar rows have no data.
template <class F> void expect_slab(const std::vector<float>& b, int t, int offset, F value) {
    for (int j = 1; j <= kNLat; ++j) {
        for (int i = 1; i <= kNLng; ++i) {
            const float got =
                b[static_cast<std::size_t>(((t - 1) * kNLat + j - 1) * kNLng + i - 1)];
            if (j == 1 || j == kNLat)
                EXPECT_EQ(got, hv::util::badr4()) << t << ":" << i << "," << j;
            else
                EXPECT_NEAR(got, 1000.0 * value(file_column(i, offset), file_row(j)), 1.0)
                    << t << ":" << i << "," << j;
        }
    }
}

void expect_bad(const std::vector<float>& b, int t) {
    for (int k = 0; k < kNLng * kNLat; ++k)
        EXPECT_EQ(b[static_cast<std::size_t>((t - 1) * kNLng * kNLat + k)], hv::util::badr4());
}

struct Listed {
    int n = 0;
    BCatalogue cat;
    float rss = 0, fscale = 0;
    std::string messages;
};

Listed list_all(BListMode mode, const std::string& cwild, float tmin, float tmax) {
    Capture out;
    Listed l;
    hv::util::Units units;
    l.n = blistall(units, mode, cwild, blist_wso, kIcar, tmin, tmax, NFILEMAX, l.cat, l.rss,
                   l.fscale);
    l.messages = out.text();
    return l;
}

std::vector<std::string> names(const Listed& l) {
    std::vector<std::string> v;
    for (int k = 0; k < std::min(l.n, NFILEMAX); ++k)
        v.push_back(std::filesystem::path(l.cat.CFILE[static_cast<std::size_t>(k)]).filename());
    return v;
}

} // namespace

TEST(BListAll, OverlapKeepsTheHighestVersionOfEachMap) {
    TempDir dir;
    // "wso" maps are catalogued by name alone.
    for (const char* name : {"a1964_360_2.txt", "b1964_360_1.txt", "c1965_360_1.txt",
                             "c1965_360_3.txt", "d1963.txt", "e1962.txt", "f1965_180.txt"})
        dir.write(name, "");
    const Listed l = list_all(BListMode::overlap, dir / "*.txt", 207.0f, 208.5f);
    EXPECT_EQ(l.messages, "%BListAll-I-overlap, [1964.0000,1965.5000]\n");
    ASSERT_EQ(l.n, 3);
    // Ordered by time: 1963 (ending where the range begins), 1964 in version 2
    // (the later listed version 1 is dropped), 1965 in version 3 (replacing
    // version 1). 1962 ends before the range; the map starting at 1965.5
    // starts where the range ends.
    EXPECT_EQ(names(l),
              (std::vector<std::string>{"d1963.txt", "a1964_360_2.txt", "c1965_360_3.txt"}));
    EXPECT_FLOAT_EQ(l.cat.TFILE[0], 206.5f);
    EXPECT_FLOAT_EQ(l.cat.TFILE[1], 207.5f);
    EXPECT_FLOAT_EQ(l.cat.TFILE[2], 208.5f);
    EXPECT_FLOAT_EQ(l.cat.XCFILEBEG[1], 207.0f);
    EXPECT_FLOAT_EQ(l.cat.XCFILEEND[1], 208.0f);
    EXPECT_EQ(l.cat.WFILE[2], 1.0f);
    // The versions stay in the order the files were kept (1964, 1965, 1963).
    EXPECT_EQ(l.cat.NR[0], 2);
    EXPECT_EQ(l.cat.NR[1], 3);
    EXPECT_EQ(l.cat.NR[2], 1);
    EXPECT_EQ(l.rss, 0.06978609f);
    EXPECT_EQ(l.fscale, 1000.0f);
}

TEST(BListAll, BracketKeepsTheNearestMapOnEachSide) {
    TempDir dir;
    // Listed in this order; the maps' times are rotation + 0.5.
    for (const char* name : {"a1969.txt", "b1962.txt", "c1966.txt", "d1960.txt", "e1963.txt",
                             "f1965.txt", "g1964.txt", "h1961.txt"})
        dir.write(name, "");
    const Listed l = list_all(BListMode::bracket, dir / "*.txt", 206.0f, 208.2f);
    EXPECT_EQ(l.messages, "%BListAll-I-bracket, [1963.0000,1965.2000]\n");
    ASSERT_EQ(l.n, 4);
    EXPECT_EQ(names(l),
              (std::vector<std::string>{"b1962.txt", "e1963.txt", "g1964.txt", "f1965.txt"}));

    // Nothing listed: no source surface and no scale.
    const Listed none = list_all(BListMode::bracket, dir / "*.fts", 206.0f, 208.2f);
    EXPECT_EQ(none.n, 0);
    EXPECT_EQ(none.rss, hv::util::badr4());
    EXPECT_EQ(none.fscale, hv::util::badr4());
}

class MapReadTimes : public ::testing::Test {
  protected:
    void SetUp() override {
        env.set("HVB", dir.path());
        // Version 1 of the 1964 map is replaced by version 2.
        write_map(dir / "wso1964_360_1.fts", 7);
        write_map(dir / "wso1964_360_2.fts", 1);
        write_map(dir / "wso1965.fts", 2);
        cwild = dir / "wso*.fts";
    }
    TempDir dir;
    ScopedEnv env;
    std::string cwild;
    // The run's header store, field maps and units.
    hv::output::T3dStore t3d;
    FieldMaps maps;
    hv::util::Units units;
};

TEST_F(MapReadTimes, SplinedInTimeAndRepeatedEveryRotation) {
    // Times more than a day outside the maps' times are bad without a message.
    // Before the first map by more than a day, half-way, a day after the last
    // map, a little more than a day after it.
    const std::vector<float> tt = {207.5f - 0.04f, 208.0f, 208.5f + 0.036664f, 208.5368f};
    const std::vector<float> xcbeg(4, 206.0f), xcend(4, 209.0f);
    set_grid(t3d, 4, 0.06978609f);
    std::vector<float> b(kNLng * kNLat * 4, 0.0f);
    Capture out;
    EXPECT_TRUE(t3d_read_b(units, t3d, maps.work, cwild, blist_wso, bread_wso, tt.data(),
                           xcbeg.data(), xcend.data(), b.data()));
    EXPECT_EQ(out.text(),
              "%T3D_Read_B-I-Time-dependent, Number of times in [1964.4600-1965.5368]: 4\n"
              "%BListAll-I-bracket, [1964.4600,1965.5368]\n"
              "%BRead_WSO-I-$HVB/wso1964_360_2.fts, reading\n"
              "%MapReadTimes-I-$HVB/wso1964_360_2.fts, @1964.5000\n"
              "%BRead_WSO-I-$HVB/wso1965.fts, reading\n"
              "%MapReadTimes-I-$HVB/wso1965.fts, @1965.5000\n"
              "mapreadtimes, zero iLng= 0\n"
              "%MapReadTimes-I-Bracketed, [1965.0000,1965.5367]\n");
    expect_bad(b, 1);
    // Two maps one rotation apart: half-way between them the mean. The window
    // starts on a whole rotation, so output column i falls on file column
    // 1 + 4(i - 1) in each of its three rotations.
    expect_slab(b, 2, 0, [](int i, int j) { return 0.5 * (field(1, i, j) + field(2, i, j)); });
    // Exactly one day after the last map the straight line through the two
    // is extrapolated.
    expect_slab(b, 3, 0, [](int i, int j) {
        return field(2, i, j) + 0.036664 * (field(2, i, j) - field(1, i, j));
    });
    expect_bad(b, 4);
}

TEST_F(MapReadTimes, MapsStartingMidRotationAreLinedUp) {
    // The second map starts three quarters of a rotation later in longitude
    // (1965.75, time 1966.25): its column j + 54 holds the longitude of the
    // first map's column j.
    write_map(dir / "mid1964.fts", 1);
    write_map(dir / "mid1965_090.fts", 2, 54);
    const std::vector<float> tt = {208.375f}, xcbeg = {206.0f}, xcend = {209.0f};
    set_grid(t3d, 1, 0.06978609f);
    std::vector<float> b(kNLng * kNLat, 0.0f);
    Capture out;
    EXPECT_TRUE(t3d_read_b(units, t3d, maps.work, dir / "mid*.fts", blist_wso, bread_wso, tt.data(),
                           xcbeg.data(), xcend.data(), b.data()));
    EXPECT_EQ(out.text().find("zero iLng"), std::string::npos);
    expect_slab(b, 1, 0, [](int i, int j) { return 0.5 * (field(1, i, j) + field(2, i, j)); });
}

TEST_F(MapReadTimes, VaryingWindowsAreReadOneTimeAtATime) {
    const std::vector<float> tt = {208.0f, 208.2f};
    const std::vector<float> xcbeg = {206.0f, 206.5f}, xcend = {209.0f, 209.5f};
    set_grid(t3d, 2, 0.06978609f);
    std::vector<float> b(kNLng * kNLat * 2, 0.0f);
    Capture out;
    EXPECT_TRUE(t3d_read_b(units, t3d, maps.work, cwild, blist_wso, bread_wso, tt.data(),
                           xcbeg.data(), xcend.data(), b.data()));
    EXPECT_NE(out.text().find("%T3D_Read_B-W-The hard way, varying matrix limits\n"
                              "%BListAll-I-bracket, [1965.0000,1965.0000]\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("%BListAll-I-bracket, [1965.2000,1965.2000]\n"), std::string::npos);
    expect_slab(b, 1, 0, [](int i, int j) { return 0.5 * (field(1, i, j) + field(2, i, j)); });
    // A window starting half a rotation later starts on file column 37.
    expect_slab(b, 2, 36, [](int i, int j) { return 0.3 * field(1, i, j) + 0.7 * field(2, i, j); });
}

TEST_F(MapReadTimes, FewerThanTwoFilesGiveNoField) {
    const std::vector<float> tt = {208.0f}, xcbeg = {206.0f}, xcend = {209.0f};
    set_grid(t3d, 1, 0.06978609f);
    struct Case {
        std::string cwild;
        std::string warning;
    };
    for (const Case& c : {Case{dir / "nso*.fts", "no files found"},
                          Case{dir / "wso1965*.fts", "only one file found; need at least two"}}) {
        std::vector<float> b(kNLng * kNLat, 0.0f);
        Capture out;
        EXPECT_FALSE(t3d_read_b(units, t3d, maps.work, c.cwild, blist_wso, bread_wso, tt.data(),
                                xcbeg.data(), xcend.data(), b.data()));
        const std::string pattern = std::filesystem::path(c.cwild).filename();
        EXPECT_NE(out.text().find("%MapReadTimes-W-$HVB/" + pattern + ", " + c.warning + "\n" +
                                  "%T3D_Read_B-W-B-field, no magnetic field data found\n"),
                  std::string::npos)
            << out.text();
        expect_bad(b, 1);
    }
}

TEST_F(MapReadTimes, MapsWithoutDataAreReported) {
    // Two maps whose longitude step leaves them without data.
    FitsKeys keys;
    keys.steplong = 10;
    for (const char* name : {"bad1964.fts", "bad1965.fts"})
        hv::testing::write_fits(dir / name, 73, 29, std::vector<float>(73 * 29, 1.0f), keys);
    const std::vector<float> tt = {208.0f}, xcbeg = {206.0f}, xcend = {209.0f};
    set_grid(t3d, 1, 0.06978609f);
    std::vector<float> b(kNLng * kNLat, 0.0f);
    Capture out;
    EXPECT_TRUE(t3d_read_b(units, t3d, maps.work, dir / "bad*.fts", blist_wso, bread_wso, tt.data(),
                           xcbeg.data(), xcend.data(), b.data()));
    EXPECT_NE(out.text().find("mapreadtimes, zero iLng= 0\n"
                              "%MapReadTimes-W-Time, 1965.0000contains only bad values\n"
                              "%MapReadTimes-I-Bracketed, [1965.0000,1965.0000]\n"),
              std::string::npos)
        << out.text();
    expect_bad(b, 1);
}

TEST_F(MapReadTimes, SizeFromTheFileMapsWhenAskedFor) {
    // nLng 0: one column per file-map column over the window; nLat 0: the
    // file maps' rows.
    const float tt = 208.0f;
    int nlng = 0, nlat = 0, nz = 0;
    float rss = 0.0f;
    std::vector<float> b(37 * 37, 0.0f);
    Capture out;
    EXPECT_TRUE(mapreadtimes(units, maps.work, cwild, blist_wso, bread_wso, kIcar, 1, &tt, 207.0f,
                             207.5f, nlng, nlat, nz, b.data(), rss));
    EXPECT_EQ(nlng, 37);
    EXPECT_EQ(nlat, 37);
    EXPECT_EQ(nz, 1);
    EXPECT_EQ(rss, 0.06978609f);
    // Column i of the half-rotation window 207.5 down to 207.0 is file column 36 + i.
    for (int i = 1; i <= 37; ++i)
        for (int j = 1; j <= 37; ++j) {
            const float got = b[static_cast<std::size_t>((j - 1) * 37 + i - 1)];
            if (j < 5 || j > 33)
                EXPECT_EQ(got, hv::util::badr4()) << i << "," << j;
            else
                EXPECT_NEAR(got, 500.0 * (field(1, 36 + i, j) + field(2, 36 + i, j)), 1.0)
                    << i << "," << j;
        }
}

TEST_F(MapReadTimes, BFieldGetReadsANamedCollection) {
    const std::vector<float> tt = {208.0f}, xcbeg = {206.0f}, xcend = {209.0f};
    set_grid(t3d, 1, 0.06978609f);
    std::vector<float> b(kNLng * kNLat, 0.0f);
    {
        Capture out;
        ASSERT_TRUE(bfield_choose(maps, 1, {"wso=" + cwild}));
        // Collections not named, and numbers that are no collection, give nothing.
        for (int isource : {0, 2, 3, 4})
            EXPECT_FALSE(bfield_get(units, maps, t3d, isource, tt.data(), xcbeg.data(),
                                    xcend.data(), b.data()));
        EXPECT_EQ(out.text(), "%BField_Choose-I-wso, maps in $HVB/wso*.fts\n");
        EXPECT_TRUE(
            bfield_get(units, maps, t3d, 1, tt.data(), xcbeg.data(), xcend.data(), b.data()));
    }
    expect_slab(b, 1, 0, [](int i, int j) { return 0.5 * (field(1, i, j) + field(2, i, j)); });
}

TEST_F(MapReadTimes, FailuresThatEndTheRun) {
    const std::vector<float> tt = {208.0f}, xcbeg = {206.0f}, xcend = {209.0f};
    // The maps' source surface (15 solar radii) is not the reconstruction's.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            set_grid(t3d, 1, 0.07f);
            std::vector<float> b(kNLng * kNLat);
            t3d_read_b(units, t3d, maps.work, cwild, blist_wso, bread_wso, tt.data(), xcbeg.data(),
                       xcend.data(), b.data());
        },
        2, "\n%T3D_Read_B-E-Inconsistent, tomography and magnetic source surfaces\n$"));

    // More times than the work space holds for 73 x 37 maps, and more output
    // columns than one resampled map may have.
    auto run = [&](int nt, int nlng) {
        const std::vector<float> times(static_cast<std::size_t>(nt), 208.0f);
        int nlat = 37, nz = 1;
        float rss = 0.0f;
        std::vector<float> b(static_cast<std::size_t>(nlng * nlat * nt));
        mapreadtimes(units, maps.work, cwild, blist_wso, bread_wso, kIcar, nt, times.data(), 206.0f,
                     209.0f, nlng, nlat, nz, b.data(), rss);
    };
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { run(201, 55); }, 2,
        "\n%MapReadTimes-E-Not enough, scratch space. Increase nBinFileMax or nTimeMax\n$"));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { run(200, 110); }, 2,
        "\n%MapReadTimes-E-Not enough, scratch space. Increase nBinTempMax\n$"));
}
