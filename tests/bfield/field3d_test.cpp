// The 3D magnetic field along the flow: the source-surface maps reproduced at
// the source surface, foot-points shifted in longitude and time, the Parker
// spiral's tangential field, one file per output time and collection with its
// header, the run of times around the first snapshot, files never
// overwritten, and the failures that end the run.
#include "bfield/field3d.h"

#include "bfield/choose.h"
#include "bfield_support.h"
#include "output/t3d.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

using namespace hv::bfield;
using hv::testing::Capture;
using hv::testing::field;
using hv::testing::ScopedCwd;
using hv::testing::TempDir;
using hv::testing::write_map;
using hv::util::badr4;

namespace {

constexpr int kIcar = 1757;
constexpr int kNLng = 55, kNLat = 10, kNRad = 3;
constexpr int kNT = 6; // output indices
constexpr float kRss = 0.06978609f;
constexpr std::size_t kNMap = std::size_t(kNLng) * kNLat;
constexpr std::size_t kNVol = kNMap * kNRad;
const float B = badr4();

// The header store as the main program leaves it before the field stage:
// the grid, ICAR, 18 iterations, the source surface, and the latitude range
// of the earlier files. Bit 30 marks the run as time-dependent. T3D is a
// store as made (all slots 0, no marker).
void fill_store(hv::output::T3dStore& t3d, bool time_dependent) {
    hv::output::t3d_set_mode(t3d, hv::output::T3D_MODE_TIME_DEPENDENT, time_dependent ? 1 : 0);
    const std::int32_t grid[3] = {kNLng, kNLat, kNRad};
    hv::output::t3d_iset(t3d, 2, 3, grid);
    const std::int32_t icar = kIcar, niter = 18;
    hv::output::t3d_iset(t3d, 6, 1, &icar);
    hv::output::t3d_iset(t3d, 8, 1, &niter);
    const float radial[2] = {kRss, 0.1f}, lat[2] = {-90.0f, 90.0f};
    hv::output::t3d_set(t3d, 18, 2, radial);
    hv::output::t3d_set(t3d, 16, 2, lat);
}

double latitude(int j) { return ((j - 1) * 2.0 / (kNLat - 1) - 1.0) * 90.0; }

// The run-long arrays of the last 3D evaluation: the Earth's times with a gap
// before the last one, foot-points a quarter (level 2) and a half rotation
// (level 3) back in longitude and time, and a speed that makes the spiral
// angle 45 degrees (levels 1 and 3) or r*B_t half of r^2*B_r (level 2). One
// point has no speed.
struct Flow {
    std::vector<float> tt3d = {B, 207.75f, 208.0f, 208.25f, B, 208.75f};
    std::vector<float> xc3dt = std::vector<float>(3 * kNVol * kNT);
    std::vector<float> v3dt = std::vector<float>(kNVol * kNT);
    std::vector<float> xcbe = {206.0f, 209.0f, 206.0f, 209.0f};
    std::vector<float> br2dt = std::vector<float>(kNMap * 220), br3d = std::vector<float>(kNVol),
                       bt3d = std::vector<float>(kNVol);
    Flow() {
        hv::util::View<float, 5> xc(xc3dt.data(), kNLng, kNLat, kNRad, kNT, 3);
        hv::util::View<float, 4> v(v3dt.data(), kNLng, kNLat, kNRad, kNT);
        for (int k = 1; k <= kNT; ++k)
            for (int l = 1; l <= kNRad; ++l)
                for (int j = 1; j <= kNLat; ++j)
                    for (int i = 1; i <= kNLng; ++i) {
                        const float back = -0.25f * static_cast<float>(l - 1);
                        xc(i, j, l, k, 1) = back;
                        xc(i, j, l, k, 2) = 0.0f;
                        xc(i, j, l, k, 3) = back;
                        const double c = 428.5979 * std::cos(latitude(j) * std::numbers::pi / 180);
                        v(i, j, l, k) = static_cast<float>(l == 2 ? 2.0 * c : c);
                    }
        for (int k = 1; k <= kNT; ++k) v(7, 4, 1, k) = B;
    }
    hv::util::Units units;
    void run(hv::output::T3dStore& t3d, FieldMaps& maps, int it, int nt) {
        write3d_bbt(units, t3d, maps, xcbe, it, nt, tt3d, xc3dt, v3dt, br2dt, br3d, bt3d);
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The NY lines from FIRST on of 55 values in 10 columns each, as numbers.
std::vector<float> block(const std::vector<std::string>& lines, std::size_t first, int ny) {
    std::vector<float> v;
    for (int k = 0; k < ny; ++k) {
        const std::string& line = lines.at(first + static_cast<std::size_t>(k));
        EXPECT_EQ(line.size(), 550u) << line;
        for (std::size_t c = 0; c + 10 <= line.size(); c += 10)
            v.push_back(std::stof(line.substr(c, 10)));
    }
    return v;
}

std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class Write3dBbt : public ::testing::Test {
  protected:
    void SetUp() override {
        // "wso": maps of rotations 1964 and 1965 at 207.5 and 208.5; the
        // others named by their end at longitude 180, made 0.152 rotation
        // before it: 207.348 and 208.348.
        for (const char* sub : {"wso", "wsn", "nso"}) dir.mkdir(sub);
        write_map(dir / "wso/wso1964.fts", 1);
        write_map(dir / "wso/wso1965.fts", 2);
        write_map(dir / "wsn/wso1964_180.fts", 3);
        write_map(dir / "wsn/wso1965_180.fts", 4);
        write_map(dir / "nso/nso1964_180.fts", 5);
        write_map(dir / "nso/nso1965_180.fts", 6);
        out = dir.mkdir("out");
    }
    void name_collections(const std::vector<std::string>& entries) {
        Capture quiet;
        ASSERT_TRUE(bfield_choose(maps, static_cast<int>(entries.size()), entries));
    }
    TempDir dir;
    std::string out;
    hv::output::T3dStore t3d; // the run's header store and field maps
    FieldMaps maps;
};

} // namespace

TEST_F(Write3dBbt, FieldAlongTheFlowOneFilePerTimeAndCollection) {
    name_collections({"wso=" + dir / "wso/wso*.fts", "wso_noaa=" + dir / "wsn/wso*.fts",
                      "nso_noaa=" + dir / "nso/nso*.fts"});
    fill_store(t3d, true);
    ScopedCwd cwd(out);
    Flow flow;
    Capture console;
    flow.run(t3d, maps, 3, kNT);

    // The run of times is 2..4 around the first snapshot at 3; after the gap
    // at 5 no file is made.
    EXPECT_EQ(lines_of(console.text()).at(0), "Write3D_bbt 2 3 4 6");
    EXPECT_EQ(console.text().find("-W-"), std::string::npos) << console.text();
    EXPECT_EQ(files_in(out), (std::set<std::string>{"wsoo1965.0000_00001", "wsoo1965.2500_00001",
                                                    "wson1965.0000_00001", "wson1965.2500_00001",
                                                    "nson1965.0000_00001", "nson1965.2500_00001"}));

    // The first file: the header of the field stage and two blocks.
    const auto lines = lines_of(hv::testing::read_file(out + "/wsoo1965.0000_00001"));
    ASSERT_EQ(lines.size(), 2u + 35u + 2u * kNLat * kNRad);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("; wsoo1965\\.0000_00001 created on \\d{4}/\\d\\d/\\d\\d "
                             "\\d\\d:\\d\\d:\\d\\d")))
        << lines[0];
    const std::vector<std::string> header = {
        "; Bad value flag: -9999.9990",
        "; T3D_header, v1.04 FOR",
        "; File name prefix: wsoo",
        "; Universal time: 2000:192:12:39:02.000",
        "; Carrington offset: 1757",
        "; Carrington time: 208.0000",
        "; Carrington limits of array (start/end): 206.0000 209.0000",
        "; Carrington limits of region of interest (start/end): 207.5000 208.5000",
        "; Carrington start time: 0.0000",
        "; Carrington time resolution: 0",
        "; Carrington forecast time: 0.0000",
        "; Latitude range (degrees): -90 90",
        "; Radial reference distance (AU): 0.06979",
        "; Radial resolution (AU): 0.1",
        "; Power index of density dependence of density fluctuations (V-data,G-data): 0 0",
        "; Power index of radial dependence of density fluctuations (V-data,G-data): 0 0",
        "; Density at 1 AU (cm^-3): 0",
        "; Spatial filters for smoothing velocity and density (degrees): 0 0",
        "; Spatial filters for filling velocity and density (degrees): 0 0",
        "; Temporal filters for velocity and density (days): 0 0",
        "; Clip longitude (degrees): 0",
        "; Dimensions (nLng,nLat,nRad,nTim): 55 10 3 3",
        "; Iteration: 19 / 18",
        "; Time index: 2 / 3",
        "; # Velocity lines of sight: 0",
        "; # G-level lines of sight: 0",
        "; # Line-of-sight segments for velocity: 0",
        "; # Line-of-sight segments for g-level: 0",
        "; Line-of-sight resolution for velocity: 0",
        "; Line-of-sight resolution for g-level: 0",
        "; # segments/bin for velocity: 0",
        "; # segments/bin for density: 0",
        "; Linear scaling constants: 0 1 0 1",
        "; Power for radial normalization: 2 1",
        "; Rotation counter: 0",
        "; Radial (r^2*B_r)/tangential (r*B_t) magnetic field",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 37), header);

    // Half-way between the two "wso" maps, at the source surface: r^2 times
    // their mean (in the stage's units, 1000 times the file's). The polar rows
    // hold no data; the point without a speed has no field.
    const std::vector<float> br = block(lines, 37, kNLat * kNRad);
    const std::vector<float> bt = block(lines, 37 + kNLat * kNRad, kNLat * kNRad);
    const float flag = -9999.999f;
    auto at = [](int i, int j, int l) {
        return std::size_t(((l - 1) * kNLat + j - 1) * kNLng + i - 1);
    };
    for (int j = 1; j <= kNLat; ++j)
        for (int i = 1; i <= kNLng; ++i) {
            const std::size_t p = at(i, j, 1);
            if (j == 1 || j == kNLat || (i == 7 && j == 4)) {
                EXPECT_EQ(br[p], flag) << i << "," << j;
                EXPECT_EQ(bt[p], flag) << i << "," << j;
                continue;
            }
            const int fc = 1 + 4 * (i - 1) % 72, fr = 1 + 4 * (j - 1);
            const double mean = 0.5 * (field(1, fc, fr) + field(2, fc, fr));
            EXPECT_NEAR(br[p], double(kRss * kRss) * 1000.0 * mean, 0.006) << i << "," << j;
            // V = 428.5979 cos(latitude): r*B_t = -r^2*B_r.
            EXPECT_NEAR(bt[p], -br[p], 1.5e-4) << i << "," << j;
        }
    // Half a rotation back in time lies before the run's first time: level 3
    // of the first output time has no field.
    for (int j = 1; j <= kNLat; ++j)
        for (int i = 1; i <= kNLng; ++i) EXPECT_EQ(br[at(i, j, 3)], flag) << i << "," << j;

    // The last file written is that of "nso_noaa" at 208.25, the third time
    // of the run: BR2DT still holds that collection's r^2*B_r maps.
    const hv::util::View<const float, 3> br2(flow.br2dt.data(), kNLng, kNLat, 3);
    const hv::util::View<const float, 3> r3(flow.br3d.data(), kNLng, kNLat, kNRad);
    const hv::util::View<const float, 3> t3(flow.bt3d.data(), kNLng, kNLat, kNRad);
    for (int j = 2; j < kNLat; ++j) {
        // The field's maps of the run: r^2 times the file values, splined in
        // time between 207.348 and 208.348 (1000 times the file's units).
        const int fr = 1 + 4 * (j - 1);
        EXPECT_NEAR(br2(1, j, 3),
                    double(kRss * kRss) * 1000.0 *
                        (field(5, 37, fr) + 0.902 * (field(6, 37, fr) - field(5, 37, fr))),
                    0.006);
        for (int i = 1; i <= kNLng; ++i) {
            const std::string where = std::to_string(i) + "," + std::to_string(j);
            // At the source surface the map itself, exactly.
            if (i == 7 && j == 4) {
                EXPECT_EQ(r3(i, j, 1), B);
                EXPECT_EQ(t3(i, j, 1), B);
            } else {
                EXPECT_EQ(r3(i, j, 1), br2(i, j, 3)) << where;
                EXPECT_FLOAT_EQ(t3(i, j, 1), -r3(i, j, 1)) << where;
            }
            // A quarter rotation back: 4.5 columns on (54 columns span the
            // three rotations of the window) and the run's second time;
            // beyond half a column past the last column nothing.
            if (i <= 50) {
                const float expect = 0.5f * (br2(i + 4, j, 2) + br2(i + 5, j, 2));
                EXPECT_FLOAT_EQ(r3(i, j, 2), expect) << where;
                EXPECT_FLOAT_EQ(t3(i, j, 2), -0.5f * expect) << where;
            } else if (i == 51) {
                EXPECT_FLOAT_EQ(r3(i, j, 2), -0.5f * br2(54, j, 2) + 1.5f * br2(55, j, 2));
            } else {
                EXPECT_EQ(r3(i, j, 2), B) << where;
                EXPECT_EQ(t3(i, j, 2), B) << where;
            }
            // Half a rotation back: 9 columns on, the run's first time.
            // Column 56 is half a column's extrapolation past the last.
            if (i <= 46) {
                EXPECT_EQ(r3(i, j, 3), br2(i + 9, j, 1)) << where;
            } else if (i == 47) {
                EXPECT_FLOAT_EQ(r3(i, j, 3), 2.0f * br2(55, j, 1) - br2(54, j, 1)) << where;
            } else {
                EXPECT_EQ(r3(i, j, 3), B) << where;
            }
        }
    }
    // The file holds these numbers in F10.4.
    const auto last = lines_of(hv::testing::read_file(out + "/nson1965.2500_00001"));
    ASSERT_EQ(last.size(), lines.size());
    EXPECT_EQ(last[24], "; Time index: 3 / 3");
    const std::vector<float> r_file = block(last, 37, kNLat * kNRad);
    const std::vector<float> t_file = block(last, 37 + kNLat * kNRad, kNLat * kNRad);
    for (std::size_t p = 0; p < kNVol; ++p) {
        EXPECT_NEAR(r_file[p], flow.br3d[p] == B ? flag : flow.br3d[p], 6e-5f) << p;
        EXPECT_NEAR(t_file[p], flow.bt3d[p] == B ? flag : flow.bt3d[p], 6e-5f) << p;
    }
}

TEST_F(Write3dBbt, NoTimeAtTheFirstSnapshotNoField) {
    name_collections({"wso=" + dir / "wso/wso*.fts"});
    fill_store(t3d, false);
    ScopedCwd cwd(out);
    for (int it : {0, 1, 5, 7}) {
        Flow flow;
        Capture console;
        flow.run(t3d, maps, it, kNT);
        EXPECT_EQ(console.text(), "%Write3D_bbt-W-time, at index iT3D is bad. No magnetic field "
                                  "calculated\n")
            << it;
    }
    EXPECT_TRUE(files_in(out).empty());
}

TEST_F(Write3dBbt, AnExistingFileIsNotOverwritten) {
    name_collections({"wso=" + dir / "wso/wso*.fts"});
    fill_store(t3d, false);
    ScopedCwd cwd(out);
    const std::string kept = "written by an earlier run\n";
    std::ofstream(out + "/wsoo1965.2500") << kept;
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            Flow flow;
            flow.run(t3d, maps, 3, kNT);
        },
        2, "\n%Wr2DArr-E-NoNew, file exists, not overwritten: wsoo1965\\.2500\n$"));
    EXPECT_EQ(hv::testing::read_file(out + "/wsoo1965.2500"), kept);
}

TEST_F(Write3dBbt, FailuresThatEndTheRun) {
    fill_store(t3d, false);
    ScopedCwd cwd(out);
    // More than 250 times in the run.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            Flow flow;
            flow.tt3d.assign(251, 207.0f);
            flow.xc3dt.assign(3 * kNVol * 251, 0.0f);
            flow.v3dt.assign(kNVol * 251, 400.0f);
            flow.run(t3d, maps, 1, 251);
        },
        2, "^Write3D_bbt 1 1 251 251\n%Write3D_bbt-E-nMaxT, parameter too small\n$"));
    // Scratch too small for the run's maps.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            Flow flow;
            flow.br2dt.resize(kNMap * 2);
            flow.run(t3d, maps, 3, kNT);
        },
        2, "\n%Write3D_bbt-E-Capacity, field arrays smaller than the grid\n$"));
}

TEST(T3dWriteBb, BlankPrefixAndUserLines) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    hv::output::T3dStore t3d;
    fill_store(t3d, false);
    const std::int32_t grid[3] = {3, 2, 1};
    hv::output::t3d_iset(t3d, 2, 3, grid);
    const float xc = 207.0f; // the start of rotation 1964
    hv::output::t3d_set(t3d, 10, 1, &xc);
    std::vector<float> br = {1.5f, -2.25f, B, 0.0f, 12345.6f, 3.0f};
    std::vector<float> bt = {-1.5f, 2.25f, B, 0.0f, -7.0f, -3.0f};
    const std::vector<std::string> user = {"first note", "   ", "second note"};
    std::string file;
    Capture console;
    hv::util::Units units;
    t3d_write_bb(units, t3d, "    ", br, bt, user, file);
    EXPECT_EQ(file, "bb3d1964.0000");
    // A value the format cannot hold is flagged and made bad.
    EXPECT_EQ(console.text(),
              "%Wr2DArr-W-bb3d1964.0000, Input modified ! Large values not fitting format flagg\n"
              "ed as bad\n"
              "-Wr2DArr-W-bb3d1964.0000, Largest values is 12345.6\n");
    EXPECT_EQ(br[4], B);
    const auto lines = lines_of(hv::testing::read_file(dir / file));
    ASSERT_EQ(lines.size(), 2u + 37u + 4u);
    EXPECT_EQ(lines[3], "; File name prefix: bb3d");
    EXPECT_EQ(lines[4], "; Universal time: 2000:165:07:53:43.000");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 36, lines.end()),
              (std::vector<std::string>{
                  ";  User: first note", ";  User: second note",
                  "; Radial (r^2*B_r)/tangential (r*B_t) magnetic field",
                  "    1.5000   -2.2500-9999.9990", "    0.0000-9999.9990    3.0000",
                  "   -1.5000    2.2500-9999.9990", "    0.0000   -7.0000   -3.0000"}));
}
