// Parameter files along the paths of planets and spacecraft: names and first
// lines, the window of steps and its cut to the reconstruction's time range,
// the values sampled from the outflow model and the source-surface maps or
// from the run-long 3D arrays, the console lines, and files never overwritten.
#include "output/timeseries.h"

#include "orbits/spacecraft.h"
#include "readers/reader_support.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "tomography/grid.h"
#include "tomography/timegrid.h"
#include "util/array.h"
#include "util/records.h"
#include "util/test_support.h"
#include "util/units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hv;
namespace ht = hv::testing;
using tomography::NLAT;
using tomography::NLNG;
using tomography::NRAD;

constexpr int ICAR = ht::kIcar;   // 1757
constexpr float XCSTRT = 213.9f;  // rotation 1970.9, which starts on 2000 December 18
constexpr float R0 = 0.06978609f; // 15 solar radii
constexpr float DR = 0.1f;
constexpr float U = 400.0f;           // speed of the uniform flow of the model arrays
constexpr float CX = 68.22133f * DR;  // rotations per level step at 1 km/s
constexpr float CT = 1731.4573f * DR; // days per level step at 1 km/s
constexpr std::string_view CPREFIX = "MeVeEaMaJuSaUrNePlUlH1H2SaSbMS";
constexpr std::string_view CPREFIXF = "m1v2e3m4j5s6u7n8p9uyhahbs1s2mx";
constexpr float MISSING = -9999.999f;

using Bodies = std::array<bool, 15>;
Bodies only(std::initializer_list<int> ks) {
    Bodies b{};
    for (int k : ks) b[static_cast<std::size_t>(k - 1)] = true;
    return b;
}

struct Record {
    int year = 0, day = 0;
    double hour = 0;
    float r = 0, lat = 0, lng = 0, density = 0, velocity = 0;
    double doy() const { return day + hour / 24.0; }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The records of a parameter file, after its SKIP header lines.
std::vector<Record> records_of(const std::string& file, std::size_t skip) {
    static const util::RecordFormat format("(I5,I4,3F7.3,3F9.3)");
    std::vector<Record> out;
    const auto lines = lines_of(ht::read_file(file));
    for (std::size_t n = skip; n < lines.size(); ++n) {
        Record r;
        EXPECT_EQ(lines[n].size(), 57u) << lines[n];
        EXPECT_TRUE(util::read_record(lines[n], format, r.year, r.day, r.hour, r.r, r.lat, r.lng,
                                      r.density, r.velocity))
            << lines[n];
        out.push_back(r);
    }
    return out;
}

double jd_of(const Record& r) {
    int iyr = r.year;
    double doy = r.doy(), jd = 0, yr = 0;
    time::julian8(time::JulianMode::jd_from_date, iyr, doy, jd, yr);
    return jd;
}

// The body's position at the record's time (the record holds it rounded).
orbits::Position position_of(int body, const Record& r) {
    orbits::Position pos{};
    orbits::extractpositionn8(body, r.year, r.doy(), pos);
    return pos;
}

class TimeSeries : public ::testing::Test {
  protected:
    // The reconstruction's time grid around the middle of rotation 1970.9
    // (one day per step; forecast mode ends it 6 days after the middle instead
    // of 16), and its model arrays and maps set by the tests.
    void build(bool forecast) {
        nt = 44;
        tomography::mktimes(forecast, t0() - 2400000.5, 0, 1.0f, tomography::NTMAX,
                            tomography::XSPAN, NLNG, ht::kTableSize, jdcar.data(), 0, nt, grid);
        const std::size_t cells = std::size_t(NLNG) * NLAT * nt;
        vmap.assign(cells, 0.0f);
        dmap.assign(cells, 0.0f);
        dvfact.assign(cells * NRAD, 1.0f);
        ddfact.assign(cells * NRAD, 1.0f);
        xcshift.assign(cells * NRAD * 3, 0.0f);
        // The flow of a uniform speed U: each level lies CX/U rotations and
        // CT/U days downstream of the one below.
        const util::View<float, 5> shift(xcshift.data(), NLNG, NLAT, NRAD, nt, 3);
        for (int t = 1; t <= nt; ++t)
            for (int k = 1; k <= NRAD; ++k)
                for (int j = 1; j <= NLAT; ++j)
                    for (int i = 1; i <= NLNG; ++i) {
                        shift(i, j, k, t, 1) = -static_cast<float>(k - 1) * CX / U;
                        shift(i, j, k, t, 3) = -static_cast<float>(k - 1) * CT / U;
                    }
    }

    // Julian date at which the Earth sees the middle of the rotation.
    double t0() const {
        const int i = static_cast<int>(xcstrt + 0.5f);
        return jdcar[i - 1] +
               (jdcar[i] - jdcar[i - 1]) * (double(xcstrt + 0.5f - static_cast<float>(i)));
    }
    // The continuing day count of the grid (days of 2001 follow day 366 of 2000).
    double day_of(const Record& r) const {
        return r.doy() + (r.year > grid.iyrb ? time::days_in_year(grid.iyrb) : 0);
    }

    void extractdn(const Bodies& on, std::string_view codes, bool bextend = false,
                   float falloff = 2.0f) {
        extractdn_range(on, codes, grid.xctbeg, grid.xctend, bextend, falloff);
    }
    void extractdn_range(const Bodies& on, std::string_view codes, double xctbeg, double xctend,
                         bool bextend = false, float falloff = 2.0f) {
        output::extractdn(units, bextend, on, codes, 15, R0, DR, grid.xcbe.data(), xctbeg, xctend,
                          grid.iyrb, NLNG, NLAT, NRAD, nt, 3, falloff, vmap.data(), dmap.data(),
                          xcshift.data(), dvfact.data(), ddfact.data(), ICAR, xcstrt,
                          ht::kTableSize, jdcar.data());
    }

    const std::vector<double>& jdcar = ht::jdcar_1985();
    ht::TempDir dir;
    ht::ScopedCwd cwd{dir.path()};
    util::Units units; // closed before the working directory is restored
    ht::Capture console;
    tomography::TimeGrid grid;
    float xcstrt = XCSTRT; // the reconstructed rotation, table-relative
    int nt = 0;
    std::vector<float> vmap, dmap, dvfact, ddfact, xcshift;
};

TEST(ParameterFileStamp, DayMonthYearAndTimeWithHundredthsOfASecond) {
    util::TimeFields t;
    t.year = 2008, t.month = 3, t.day = 5, t.hour = 14, t.minute = 7, t.second = 9;
    EXPECT_EQ(output::parameter_file_stamp(t), "05-MAR-2008 14:07:09.00");
    t.year = 8, t.month = 12, t.day = 31, t.hour = 0, t.minute = 0, t.second = 0;
    EXPECT_EQ(output::parameter_file_stamp(t), "31-DEC-2008 00:00:00.00");
}

// Maps of one speed and one density: the Earth sees the source speed and the
// source density fallen off with distance by the run's exponent.
class UniformMaps : public TimeSeries, public ::testing::WithParamInterface<float> {};

TEST_P(UniformMaps, EarthSeesSourceSpeedAndDensityFallenOffWithDistance) {
    const float falloff = GetParam();
    build(false);
    std::fill(vmap.begin(), vmap.end(), 400.0f);
    std::fill(dmap.begin(), dmap.end(), 1.0e5f);
    extractdn(only({3}), CPREFIX, false, falloff);
    const auto recs = records_of("Ea_1970.900", 1);
    ASSERT_GT(recs.size(), 100u);
    for (const auto& r : recs) {
        const float dist = position_of(3, r)[2];
        EXPECT_NEAR(r.density, 1.0e5 * double(std::pow(R0 / dist, falloff)), 0.002)
            << r.year << ' ' << r.day;
        EXPECT_FLOAT_EQ(r.velocity, 400.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Falloff, UniformMaps, ::testing::Values(2.0f, 2.5f));

// Rotation 1971.7 is centred on 2001 January 23: its grid starts in December
// 2000 while both series lie wholly in 2001. Their days must be counted from
// the grid's January 1, or they miss the grid by a year's length.
TEST_F(TimeSeries, SeriesWhollyInTheYearAfterTheGridsStartSampleTheGrid) {
    xcstrt = 214.7f;
    build(false);
    ASSERT_EQ(grid.iyrb, 2000);
    std::fill(vmap.begin(), vmap.end(), 400.0f);
    std::fill(dmap.begin(), dmap.end(), 1.0e5f);
    extractdn(only({3}), CPREFIX);
    const auto recs = records_of("Ea_1971.700", 1);
    ASSERT_GT(recs.size(), 100u);
    EXPECT_EQ(recs.front().year, 2001);
    for (const auto& r : recs) {
        EXPECT_GE(day_of(r), grid.xctbeg);
        EXPECT_LE(day_of(r), grid.xctend);
        EXPECT_FLOAT_EQ(r.velocity, 400.0f) << r.year << ' ' << r.day;
    }

    const int nout = nt * 4;
    std::vector<float> a3(std::size_t(NLNG) * NLAT * NRAD * nout, 400.0f), be;
    for (int it = 1; it <= nout; ++it) be.insert(be.end(), {grid.xcbe(1, 1), grid.xcbe(2, 1)});
    output::extractd3d(units, only({3}), R0, DR, be.data(), grid.xctbeg, grid.xctend, grid.iyrb,
                       NLNG, NLAT, NRAD, nt, 4, a3.data(), a3.data(), ICAR, xcstrt, ht::kTableSize,
                       jdcar.data());
    const auto recs3 = records_of("E3_1971.700", 2);
    ASSERT_EQ(recs3.size(), 121u);
    // The grid ends 16 days after the middle and the series 15 days after it:
    // every step lies on the grid and has its value.
    for (const auto& r : recs3)
        EXPECT_FLOAT_EQ(r.velocity, 400.0f) << r.year << ' ' << r.day << ' ' << r.hour;
}

TEST_F(TimeSeries, ValuesComeFromTheFootPointOfTheFlowAcrossTheYearAndTheRotationWrap) {
    build(false);
    // Density growing with time, speed with Carrington variable, factors
    // growing (speed) and shrinking (density) outward: every offset and
    // factor shows in the values.
    const float xcmid = 0.5f * (grid.xcbe(1, 1) + grid.xcbe(2, 1));
    const util::View<float, 3> v(vmap.data(), NLNG, NLAT, nt), d(dmap.data(), NLNG, NLAT, nt);
    const util::View<float, 4> dv(dvfact.data(), NLNG, NLAT, NRAD, nt),
        dd(ddfact.data(), NLNG, NLAT, NRAD, nt);
    for (int t = 1; t <= nt; ++t)
        for (int j = 1; j <= NLAT; ++j)
            for (int i = 1; i <= NLNG; ++i) {
                const float xc = tomography::xc_of_column(grid.xcbe(1, t), grid.xcbe(2, t), i);
                v(i, j, t) = 400.0f + 100.0f * (xc - xcmid);
                d(i, j, t) = 1.0e4f + 1.0e3f * static_cast<float>(t);
                for (int k = 1; k <= NRAD; ++k) {
                    dv(i, j, k, t) = 1.0f + 0.02f * static_cast<float>(k - 1);
                    dd(i, j, k, t) = 1.0f - 0.01f * static_cast<float>(k - 1);
                }
            }
    extractdn(only({3}), CPREFIX);
    const auto recs = records_of("Ea_1970.900", 1);
    ASSERT_GT(recs.size(), 100u);

    // The series runs from 2000 into 2001: the day restarts at 1 while the
    // continuing count goes on past 366.
    const auto newyear =
        std::find_if(recs.begin(), recs.end(), [](const Record& r) { return r.year == 2001; });
    ASSERT_NE(newyear, recs.end());
    ASSERT_NE(newyear, recs.begin());
    EXPECT_EQ(newyear->day, 1);
    EXPECT_EQ(std::prev(newyear)->year, 2000);
    EXPECT_EQ(std::prev(newyear)->day, 366);

    // Console: the call's line, then three lines for every step.
    const auto out = lines_of(console.text());
    ASSERT_EQ(out.size(), 1 + 3 * recs.size());
    EXPECT_EQ(out[0].rfind(" Into extractdn nT, XCstrt, XCtbeg, XCtend = 44 213.9", 0), 0u)
        << out[0];

    int turns = 0;
    float previous = 0.0f;
    bool wrapped = false;
    for (std::size_t n = 0; n < recs.size(); ++n) {
        const Record& r = recs[n];
        const auto pos = position_of(3, r);
        const float x = time::xmap_obs_pos(XCSTRT, pos[0]);
        if (n > 0 && std::fabs(x - previous) > 0.5f) ++turns, wrapped = true;
        previous = x;
        const float xu = x + static_cast<float>(turns);
        const double day = day_of(r);
        const double levels = (pos[2] - R0) / DR; // above the source surface
        const double xf = double(xu) - levels * double(CX) / double(U);
        const double tf =
            std::clamp(day - levels * double(CT) / double(U), grid.xctbeg, grid.xctend);
        const double tau = (tf - grid.xctbeg) / (grid.xctend - grid.xctbeg) * (nt - 1) + 1;
        const double density =
            (1.0e4 + 1.0e3 * tau) * (1 - 0.01 * levels) * std::pow(R0 / pos[2], 2);
        const double velocity = (400.0 + 100.0 * (xf - double(xcmid))) * (1 + 0.02 * levels);
        EXPECT_NEAR(r.density, density, 0.002) << n;
        EXPECT_NEAR(r.velocity, velocity, 0.01) << n;

        const std::string& l1 = out[1 + 3 * n];
        const std::string& l2 = out[2 + 3 * n];
        const std::string& l3 = out[3 + 3 * n];
        static const util::RecordFormat trace("(A20,3F12.4)"), trace2("(A28,3F12.4)");
        std::string text;
        double a = 0, b = 0, c = 0;
        ASSERT_TRUE(util::read_record(l1, trace, text, a, b, c)) << l1;
        EXPECT_EQ(text, "XCstrt ObsXCN ObsLng");
        EXPECT_EQ(l1.substr(20, 12), "   1970.9000");
        EXPECT_NEAR(b, ICAR + xu, 1e-3);
        EXPECT_NEAR(c, pos[0], 1e-3);
        ASSERT_TRUE(util::read_record(l2, trace2, text, a, b, c)) << l2;
        EXPECT_EQ(text, "Doy8+DoypY, ObsTimN, dXC(1) ");
        EXPECT_NEAR(a, day, 1e-4);
        EXPECT_NEAR(b, day, 1e-4); // inside the range the model is sampled at the step's time
        EXPECT_NEAR(c, -levels * double(CX) / double(U), 1e-4);
        EXPECT_EQ(l3.rfind("DF VF, ObsD ObsV ", 0), 0u) << l3;
    }
    EXPECT_TRUE(wrapped); // the Earth's Carrington variable passed the rotation's start
}

TEST_F(TimeSeries, SeriesOfTwentyDaysEachSideIsCutToTheTimeRange) {
    build(false);
    extractdn(only({3}), CPREFIX);
    const auto recs = records_of("Ea_1970.900", 1);
    ASSERT_GT(recs.size(), 2u);
    // DT = 43 days / (43 * 4) = 0.25 day; the window starts 20 days before the
    // (step-aligned) middle, inside the grid, and the grid ends 16 days after it.
    EXPECT_NEAR(jd_of(recs.front()), t0() - 20.0, 0.2);
    EXPECT_GT(day_of(recs.front()), grid.xctbeg);
    for (std::size_t n = 1; n < recs.size(); ++n)
        ASSERT_NEAR(jd_of(recs[n]) - jd_of(recs[n - 1]), 0.25, 1e-6) << n;
    EXPECT_LE(day_of(recs.back()), grid.xctend);
    EXPECT_GT(day_of(recs.back()) + 0.25, grid.xctend);
}

TEST_F(TimeSeries, ForecastSeriesRunsOneDayPastTheGridSampledAtItsEnd) {
    build(true); // the grid ends 6 days after the middle
    std::fill(vmap.begin(), vmap.end(), 400.0f);
    std::fill(dmap.begin(), dmap.end(), 1.0e5f);
    extractdn(only({3}), CPREFIX, true);
    const auto recs = records_of("Ea_1970.900", 1);
    EXPECT_LE(day_of(recs.back()), grid.xctend + 1.0);
    EXPECT_GT(day_of(recs.back()) + 0.25, grid.xctend + 1.0);
    // The steps after the grid's end are sampled at its end.
    const auto out = lines_of(console.text());
    ASSERT_EQ(out.size(), 1 + 3 * recs.size());
    int beyond = 0;
    for (std::size_t n = 0; n < recs.size(); ++n) {
        const double expect = std::min(day_of(recs[n]), grid.xctend);
        EXPECT_NEAR(std::stod(out[2 + 3 * n].substr(40, 12)), expect, 1e-4) << n;
        if (day_of(recs[n]) > grid.xctend) {
            ++beyond;
            EXPECT_NEAR(recs[n].density, 1.0e5 * std::pow(R0 / position_of(3, recs[n])[2], 2),
                        0.002);
        }
    }
    EXPECT_EQ(beyond, 4);
}

TEST_F(TimeSeries, StepLengthFollowsTheTimeRangeAndSubSteps) {
    build(false);
    std::fill(vmap.begin(), vmap.end(), 400.0f);
    std::fill(dmap.begin(), dmap.end(), 1.0e5f);
    // 81 days over 43 steps of 4 sub-steps: DT = 81/172 day, 42 steps each
    // side, all of them inside a range centred on the window.
    const double middle = t0() - 2451544.5 + 1.0; // day of 2000 (the year of the grid's start)
    extractdn_range(only({3}), CPREFIX, middle - 40.5, middle + 40.5);
    const auto recs = records_of("Ea_1970.900", 1);
    ASSERT_EQ(recs.size(), 85u);
    EXPECT_NEAR(jd_of(recs.back()) - jd_of(recs.front()), 84 * 81.0 / 172.0, 2e-5);
}

TEST_F(TimeSeries, SeriesWithoutAStepInTheTimeRangeHasItsFirstLineOnly) {
    build(false);
    extractdn_range(only({3}), CPREFIX, grid.xctbeg + 100, grid.xctend + 100);
    const auto lines = lines_of(ht::read_file("Ea_1970.900"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("; Ea_1970.900 created on ", 0), 0u);
    EXPECT_EQ(lines_of(console.text()).size(), 1u);
}

TEST_F(TimeSeries, BodyOutsideTheVolumeHasMissingValues) {
    build(false);
    std::fill(vmap.begin(), vmap.end(), 400.0f);
    std::fill(dmap.begin(), dmap.end(), 1.0e5f);
    extractdn(only({5}), CPREFIX); // Jupiter, beyond the grid's 3.07 AU
    const auto recs = records_of("Ju_1970.900", 1);
    ASSERT_GT(recs.size(), 100u);
    for (const auto& r : recs) {
        EXPECT_FLOAT_EQ(r.density, MISSING);
        EXPECT_FLOAT_EQ(r.velocity, MISSING);
        EXPECT_GT(r.r, 4.5f);
    }
    const auto out = lines_of(console.text());
    EXPECT_EQ(std::count(out.begin(), out.end(), "Ju  is out of range of the 3D matrix"),
              static_cast<long>(recs.size()));
}

struct NamesCase {
    const char* routine;
    std::string_view codes;
    std::vector<std::string> files; // Mercury, Earth
};

class ParameterFileNames : public TimeSeries, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(ParameterFileNames, CodeOfTheBodyAndTheRotation) {
    const auto& c = GetParam();
    build(false);
    const Bodies on = only({1, 3});
    if (std::string(c.routine) == "extractd3d") {
        std::vector<float> a3(std::size_t(NLNG) * NLAT * NRAD * nt * 4, 1.0f), be;
        for (int it = 1; it <= nt * 4; ++it)
            be.insert(be.end(), {grid.xcbe(1, 1), grid.xcbe(2, 1)});
        output::extractd3d(units, on, R0, DR, be.data(), grid.xctbeg, grid.xctend, grid.iyrb, NLNG,
                           NLAT, NRAD, nt, 4, a3.data(), a3.data(), ICAR, XCSTRT, ht::kTableSize,
                           jdcar.data());
    } else {
        extractdn(on, c.codes);
    }
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(c.files.begin(), c.files.end()));
    static const std::regex created(
        "; [A-Za-z0-9]{2}_1970\\.900 created on "
        "[0-3][0-9]-[A-Z]{3}-20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.00");
    const std::string months = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC";
    for (const auto& f : c.files) {
        const auto lines = lines_of(ht::read_file(dir / f));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(lines[0], created)) << lines[0];
        EXPECT_NE(months.find(lines[0].substr(28, 3)), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].substr(2, 11), f);
        if (std::string(c.routine) == "extractd3d") {
            EXPECT_EQ(lines[1], ";Year DOY   Hour Height    Lat     Long   Density  Velocity");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ParameterFileNames,
    ::testing::Values(NamesCase{"extractdn", CPREFIX, {"Me_1970.900", "Ea_1970.900"}},
                      NamesCase{"extractdn", CPREFIXF, {"m1_1970.900", "e3_1970.900"}},
                      NamesCase{"extractd3d", {}, {"ME_1970.900", "E3_1970.900"}}));

TEST_F(TimeSeries, Extractd3dSamplesTheRunLongArraysAtTheirOutputTimes) {
    build(true); // the grid ends 6 days after the middle: the last 9 days run off it
    constexpr int NSUB = 4;
    const int nout = nt * NSUB;
    // Speed growing with the output index and the Carrington variable;
    // density of a uniform source (cm^-3 at each level's distance).
    std::vector<float> v3(std::size_t(NLNG) * NLAT * NRAD * nout), d3(v3.size());
    const float xcmid = 0.5f * (grid.xcbe(1, 1) + grid.xcbe(2, 1));
    const util::View<float, 4> v(v3.data(), NLNG, NLAT, NRAD, nout),
        d(d3.data(), NLNG, NLAT, NRAD, nout);
    auto density_at_level = [](int k) {
        return 1.0e5 * std::pow(R0 / (R0 + static_cast<float>(k - 1) * DR), 2);
    };
    for (int it = 1; it <= nout; ++it)
        for (int k = 1; k <= NRAD; ++k)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) {
                    const float xc = tomography::xc_of_column(grid.xcbe(1, 1), grid.xcbe(2, 1), i);
                    v(i, j, k, it) = 300.0f + 2.0f * static_cast<float>(it) + 10.0f * (xc - xcmid);
                    d(i, j, k, it) = static_cast<float>(density_at_level(k));
                }
    std::vector<float> be(2 * static_cast<std::size_t>(nout));
    for (int it = 0; it < nout; ++it)
        be[2 * it] = grid.xcbe(1, 1), be[2 * it + 1] = grid.xcbe(2, 1);
    output::extractd3d(units, only({3}), R0, DR, be.data(), grid.xctbeg, grid.xctend, grid.iyrb,
                       NLNG, NLAT, NRAD, nt, NSUB, v3.data(), d3.data(), ICAR, XCSTRT,
                       ht::kTableSize, jdcar.data());

    EXPECT_EQ(console.text().rfind(" INTO EXTRACTD3D XCstrt, XCtbeg, XCtend = 213.9 ", 0), 0u)
        << console.text();
    EXPECT_EQ(lines_of(console.text()).size(), 1u);
    const auto recs = records_of("E3_1970.900", 2);
    ASSERT_EQ(recs.size(), 121u); // every 0.25 day over 15 days each side
    EXPECT_NEAR(jd_of(recs[60]), t0(), 0.2);
    double previous = 0;
    int missing = 0;
    // The turns of the Carrington variable are counted from the first step
    // on: the series follows the body in the rotation it sees.
    float previous_x = 0.0f;
    int turns = 0;
    for (std::size_t n = 0; n < recs.size(); ++n) {
        const Record& r = recs[n];
        if (n > 0) {
            ASSERT_NEAR(jd_of(r) - jd_of(recs[n - 1]), 0.25, 1e-6);
        }
        const auto pos = position_of(3, r);
        const float x = time::xmap_obs_pos(XCSTRT, pos[0]);
        if (n > 0 && std::fabs(x - previous_x) > 0.5f) ++turns;
        previous_x = x;
        const float xs =
            std::clamp(x + static_cast<float>(turns), grid.xcbe(1, 1), grid.xcbe(2, 1));
        const double ts = std::min(day_of(r), grid.xctend);
        if (ts == previous) { // off the grid's end: sampled once at the end only
            ++missing;
            EXPECT_FLOAT_EQ(r.density, MISSING);
            EXPECT_FLOAT_EQ(r.velocity, MISSING);
            continue;
        }
        previous = ts;
        // Output index it lies (it - 1) quarter days after the first step.
        EXPECT_NEAR(r.velocity,
                    300.0 + 2.0 * (4.0 * (ts - grid.xctbeg) + 1.0) + 10.0 * double(xs - xcmid),
                    2e-3)
            << n;
        const float dist = pos[2];
        const double f = double((dist - R0) / DR) + 1.0;
        const int k = static_cast<int>(f);
        const double between =
            density_at_level(k) + (f - k) * (density_at_level(k + 1) - density_at_level(k));
        EXPECT_NEAR(r.density, between, 2e-3) << n;
        EXPECT_NEAR(r.density, 1.0e5 * std::pow(R0 / dist, 2), 0.01 * double(r.density)) << n;
    }
    EXPECT_GE(missing, 30);
}

TEST_F(TimeSeries, ExistingFileIsNeverOverwrittenAndNoFreeUnitEndsTheRun) {
    build(false);
    dir.write("Ea_1970.900", "kept\n");
    EXPECT_TRUE(
        hv::testing::stops_with([&] { extractdn(only({3}), CPREFIX); }, 2,
                                "%Extract-E-NoNew, file exists, not overwritten: Ea_1970.900"));
    EXPECT_EQ(ht::read_file("Ea_1970.900"), "kept\n");

    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            for (int iu = util::kFirstLun; iu <= util::kLastLun; ++iu) units.igetlun("busy");
            extractdn(only({1}), CPREFIX);
        },
        2, "%Extract-E-NOUNIT, iGetLun unable to assign logical unit number"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Me_1970.900"));
}

} // namespace
