// The Carrington clock driven by the Earth: the main JDCar table, the
// rotation in progress, the table rebuild and the table-free conversion of
// time values.
#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"

#include "util/interp.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace hv::time;
using hv::orbits::earth;
using hv::orbits::earth8;
using hv::orbits::hlngearth;

namespace {
// Number of rotations in the main table; map_tzero, xmap_sc_pos, xmap_sc_pos8, flint8 and
// adjustjdcar are all given this same count, so they read the same stretch of JDCar.
constexpr int kNcar = 2000;

// The main program's table, built once: 2000 rotations from 1985 day 1.0.
struct MainTable {
    // Entry k holds the Julian date at which a rotation begins; entry 0 is rotation 1758 and entry
    // 183 is rotation 1941, so entry k is rotation 1758 + k.
    std::vector<double> jdcar = std::vector<double>(kNcar);
    std::string messages;
    double seconds = 0.0;
    // Console output goes to a string stream only while map_tzero runs, so MESSAGES holds just its
    // two report lines; the steady clock times the build alone.
    MainTable() {
        std::ostringstream out;
        hv::util::set_console_out(&out);
        const auto t0 = std::chrono::steady_clock::now();
        map_tzero(earth, 1985, 1.0f, 0.01f, kNcar, jdcar.data());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        hv::util::set_console_out(nullptr);
        messages = out.str();
    }
};

// The function-local static builds the 2000-rotation table once, on first use, and every test
// shares it; C++ makes that first initialisation thread-safe.
const MainTable& main_table() {
    static const MainTable table;
    return table;
}

// Flag 1 turns a Julian date into a year and day of year; YR is an unused output.
void date_of(double jd, int& iyr, float& doy) {
    double yr = 0.0;
    julian(1, iyr, doy, jd, yr);
}

// Flag 0 goes the other way, from year and day of year to a Julian date.
double jd_of(int iyr, float doy) {
    double xjd = 0.0, yr = 0.0;
    julian(0, iyr, doy, xjd, yr);
    return xjd;
}

// Splits a Julian date into whole days and milliseconds of the day, e.g. 2451545.25 gives
// {2451545, 21600000}, before time2jd with flag 1 makes a TimeValue from that pair.
TimeValue time_of_jd(double jd) {
    const double whole = std::floor(jd);
    const TimeValue tjd{static_cast<int>(whole),
                        static_cast<int>(std::llround((jd - whole) * 86400000.0))};
    TimeValue t{};
    time2jd(1, tjd, t);
    return t;
}
} // namespace

TEST(MainJdCarTable, EntriesAndReport) {
    const auto& t = main_table();
    EXPECT_NEAR(t.jdcar[0], 2446090.12, 0.01);   // rotation 1758, 1985 day 24.62
    EXPECT_NEAR(t.jdcar[183], 2451081.32, 0.01); // rotation 1941, 1998 day 267.82
    // Successive starts must lie 26.5 to 28 days apart, around the 27.3-day rotation seen from the
    // Earth.
    for (int k = 1; k < kNcar; ++k) {
        ASSERT_GT(t.jdcar[k] - t.jdcar[k - 1], 26.5) << k;
        ASSERT_LT(t.jdcar[k] - t.jdcar[k - 1], 28.0) << k;
    }
    // The start line is matched exactly, while the end line is only checked for its form: rotation
    // 1758 + 1999 falls in 2134.
    EXPECT_THAT(t.messages,
                ::testing::MatchesRegex(
                    "%MAP_TZERO-I-JDCar, Start yr 1985, doy 24\\.622 \\(JD 2446090\\.1\\)\n"
                    "%MAP_TZERO-I-JDCar,   End yr 2134, doy [0-9]+(\\.[0-9]{1,3})? "
                    "\\(JD [0-9]{7}\\.[0-9]\\)\n"));
    EXPECT_LT(t.seconds, 0.2);
}

// n_carrington returns the rotation in progress and moves the date to that rotation's start; 1985
// day 1.0 precedes entry 0 (day 24.62), so it lies in 1757, the offset between table index and
// rotation number.
TEST(MainJdCarTable, OffsetIsRotation1757) {
    int iyr = 1985;
    float doy = 1.0f;
    EXPECT_EQ(n_carrington(earth, iyr, doy), 1757);
    // The date becomes the beginning of rotation 1757, late December 1984.
    EXPECT_EQ(iyr, 1984);
    EXPECT_GT(doy, 355.0f);
    const double begin = jd_of(iyr, doy);
    EXPECT_NEAR(main_table().jdcar[0] - begin, 27.3, 0.3);

    // Mid-rotation 1941 gives 1941 and its beginning.
    iyr = 1998;
    doy = 280.0f;
    EXPECT_EQ(n_carrington(earth, iyr, doy), 1941);
    EXPECT_NEAR(jd_of(iyr, doy), main_table().jdcar[183], 0.01);
}

TEST(MainJdCarTable, PrehistoricDatesEndRun) {
    auto run = [] {
        int iyr = 1853;
        float doy = 300.0f; // before JD 2398167.41
        n_carrington(earth, iyr, doy);
    };
    EXPECT_TRUE(hv::testing::stops_with(
        run, 2, "^N_CARRINGTON: sorry, prehistoric dates not permitted\n$"));
}

// Against the table the variable is 1 + index at a start, so 0.02 days after entry 183 gives 184 +
// 0.02/27.3, about 184.0007; half-way, the Earth's longitude, falling from 360 to 0 over a
// rotation, is near 180 and the variable near 184.5.
TEST(MainJdCarTable, TableRelativeVariableFollowsTheEarth) {
    const auto& t = main_table();
    int iyr = 0;
    float doy = 0.0f;
    date_of(t.jdcar[183] + 0.02, iyr, doy);
    EXPECT_NEAR(xmap_sc_pos(earth, iyr, doy, kNcar, t.jdcar.data()), 184.0f + 0.02f / 27.3f, 1e-3f);
    const double middle = (t.jdcar[183] + t.jdcar[184]) / 2.0;
    date_of(middle, iyr, doy);
    EXPECT_NEAR(earth(iyr, doy), 180.0f, 1.0f);
    EXPECT_NEAR(xmap_sc_pos(earth, iyr, doy, kNcar, t.jdcar.data()), 184.5f, 3e-3f);
    EXPECT_NEAR(xmap_sc_pos8(earth8, iyr, doy, kNcar, t.jdcar.data()), 184.5f, 3e-3f);
}

// flint8 interpolates the table at position 184.25 to get a Julian date; adjustjdcar rebuilds the
// table and moves XC and ICAR so that ICAR + XC stays 1757 + 184.25 = 1941.25.
TEST(MainJdCarTable, RebuildKeepsTheTrueVariable) {
    std::vector<double> jdcar = main_table().jdcar;
    float xc = 184.25f;
    int icar = 1757;
    const int nd[1] = {kNcar};
    const double r[1] = {184.25};
    const double jd = hv::util::flint8(1, nd, jdcar.data(), r, 0.0);

    std::ostringstream out;
    hv::util::set_console_out(&out);
    adjustjdcar(earth, xc, kNcar, jdcar.data(), icar);
    hv::util::set_console_out(nullptr);

    EXPECT_NEAR(icar + static_cast<double>(xc), 1941.25, 1e-4);
    // The rebuilt table must begin between 92.7 and 120 days before that date.
    EXPECT_GT(jd - jdcar[0], 120.0 - 27.3);
    EXPECT_LT(jd - jdcar[0], 120.0);
    const double r2[1] = {xc};
    EXPECT_NEAR(hv::util::flint8(1, nd, jdcar.data(), r2, 0.0), jd, 0.02);
    EXPECT_NE(out.str().find("%MAP_TZERO-I-JDCar, Start yr 1998"), std::string::npos) << out.str();
}

// At a rotation start, rounding may yield 1941 with fraction near 0 or 1940 with fraction near 1,
// so either is accepted; flag 1 inverts, and the round trip must agree to 1 ms.
TEST(CarringtonTimeValue, BeginningOfRotationAndRoundTrip) {
    TimeValue t = time_of_jd(main_table().jdcar[183]);
    int ncar = 0;
    double xc = 0.0;
    time2carrington(hlngearth, 0, t, ncar, xc);
    if (ncar == 1941) {
        EXPECT_LT(xc, 1e-3);
    } else {
        EXPECT_EQ(ncar, 1940);
        EXPECT_GT(xc, 1.0 - 1e-3);
    }
    TimeValue back{};
    time2carrington(hlngearth, 1, back, ncar, xc);
    TimeValue d{};
    time2delta(back, t, d);
    EXPECT_LE(std::abs(d[0] * 86400000LL + d[1]), 1);

    // Anywhere in a rotation, and in the caller's units.
    TimeValue mid = time_of_jd(2451545.0);
    time2carrington(hlngearth, 0, mid, ncar, xc);
    EXPECT_EQ(ncar, 1957);
    // The same variable as the Earth gives against the main table.
    EXPECT_NEAR(ncar + xc,
                1757.0 + double(xmap_sc_pos(earth, 2000, 1.5f, kNcar, main_table().jdcar.data())),
                2e-4);
    time2carrington(hlngearth, 1, back, ncar, xc);
    time2delta(back, mid, d);
    EXPECT_LE(std::abs(d[0] * 86400000LL + d[1]), 1);

    // The same time counted in seconds, and from the MJD origin, is the same
    // Carrington variable: the observer's longitude is taken in the origin
    // the time counts from.
    TimeValue noon{0, 43200000};
    int ncar_ms = 0;
    double xc_ms = 0.0;
    time2carrington(hlngearth, 0, noon, ncar_ms, xc_ms);
    const TimeOrigin in_seconds = time2changeunits(86400);
    TimeValue seconds{0, 43200};
    time2carrington(hlngearth, 0, seconds, ncar, xc, in_seconds);
    EXPECT_EQ(ncar, ncar_ms);
    EXPECT_EQ(xc, xc_ms);
    TimeValue again{};
    time2carrington(hlngearth, 1, again, ncar, xc, in_seconds);
    EXPECT_EQ(again, seconds);
    const TimeOrigin mjd = time2setoriginmjd(0);
    TimeValue noon_mjd{51544, 43200000};
    time2carrington(hlngearth, 0, noon_mjd, ncar, xc, mjd);
    EXPECT_EQ(ncar, ncar_ms);
    EXPECT_EQ(xc, xc_ms);
}
