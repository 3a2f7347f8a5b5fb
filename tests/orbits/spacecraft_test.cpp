// Spacecraft ephemerides: row selection, date ranges and their stops, the
// Helios perihelion choice, and the dispatch to heliographic positions.
#include "orbits/earth.h"
#include "orbits/spacecraft.h"
#include "time/calendar.h"
#include "time/frames.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

using namespace hv::orbits;

namespace {
// Builds elements with PERI in both of the last two fields; a unit central mass and zero second
// mass, keeping the position, where index 2 is the distance.
Position kepler_at(double time, double a, double e, double incl, double node, double peri) {
    const Elements el{static_cast<float>(a),    static_cast<float>(e),    static_cast<float>(incl),
                      static_cast<float>(node), static_cast<float>(peri), static_cast<float>(peri)};
    Position pos{};
    Velocity vel{};
    keplerorbit(time, 1.0f, 0.0f, el, pos, vel);
    return pos;
}

// Julian date of a year and 4-byte day of year, as the ephemerides see it.
double jd_of(int iyr, float doy) {
    double xjd = 0.0, yr = 0.0;
    hv::time::julian(hv::time::JulianMode::jd_from_date, iyr, doy, xjd, yr);
    return xjd;
}
} // namespace

// Row 1 covers JD after 2454101.5 up to 2454132.5 inclusive: day 1.1 is inside it, day 32.0 is its
// last moment, and day 1.0 stops the run with error (1).
TEST(Spacecraft, StereoARowsAreLeftOpenRightClosed) {
    Position pos{};
    Velocity vel{};
    // 2007 day 1.1 is JD 2454101.6: row 1.
    stereoaorbit(2007, 1.1f, pos, vel);
    EXPECT_NEAR(jd_of(2007, 1.1f), 2454101.6, 1e-6);
    // Exact equality requires the row's float elements and a time measured from its epoch JD
    // 2454210.6081556.
    EXPECT_EQ(pos, kepler_at(jd_of(2007, 1.1f) - 2454210.6081556, 0.971311467, 0.009509555,
                             0.1306236, 238.0953114, 238.0953114 + 335.5229543));
    EXPECT_NEAR(pos[2], 0.97f, 0.01f);
    // 2007 day 32.0 is JD 2454132.5, the last moment of row 1.
    stereoaorbit(2007, 32.0f, pos, vel);
    EXPECT_EQ(pos, kepler_at(2454132.5 - 2454210.6081556, 0.971311467, 0.009509555, 0.1306236,
                             238.0953114, 238.0953114 + 335.5229543));
}

// The 9th and 10th Helios 1 passages, JD 2444008.088 and 2444388.410, average to 2444198.249; day
// 324.70 must use the 9th (perihelion 257.8530), day 324.80 the 10th (257.8465).
TEST(Spacecraft, HeliosUsesNearestPerihelion) {
    // Half-way between the 9th and 10th passages of Helios 1 lies at
    // JD 2444198.249, 1979 day 324.749.
    float r = 0.0f, lng = 0.0f, vr = 0.0f, vt = 0.0f;
    hosorbit(Helios::helios1, 1979, 324.70f, r, lng, vr, vt);
    Position ninth =
        kepler_at(jd_of(1979, 324.70f) - 2444008.088, 0.6471445, 0.5217570, 0.0, 0.0, 257.8530);
    EXPECT_NEAR(lng, ninth[0], 1e-4f);
    EXPECT_NEAR(r, ninth[2], 1e-6f);
    hosorbit(Helios::helios1, 1979, 324.80f, r, lng, vr, vt);
    Position tenth =
        kepler_at(jd_of(1979, 324.80f) - 2444388.410, 0.6471445, 0.5217570, 0.0, 0.0, 257.8465);
    EXPECT_NEAR(lng, tenth[0], 1e-4f);
    EXPECT_NEAR(r, tenth[2], 1e-6f);

    // At a passage Helios 2 is at perihelion, moving neither in nor out.
    float rp = 0.0f, lp = 0.0f;
    // 1 + 107.104 gives day 108.104; the assertion checks that this float day still reaches the
    // passage within 1e-5 days.
    const auto passage =
        static_cast<float>(1.0 + 2442885.604 - 2442778.5); // 1976 January 1.0 is JD 2442778.5
    ASSERT_NEAR(jd_of(1976, passage), 2442885.604, 1e-5);
    hosorbit(Helios::helios2, 1976, passage, rp, lp, vr, vt);
    // Perihelion distance is a(1 - e).
    EXPECT_NEAR(rp, 0.6372573f * (1.0f - 0.5438140f), 1e-5f);
    EXPECT_NEAR(lp, 294.2079f, 2e-3f);
    EXPECT_NEAR(vr, 0.0f, 1e-5f);
}

// Body 3 gives the Earth in heliographic coordinates, longitude equal to earth8; turned back to
// the ecliptic it must match planetorbit's J2000 values, and so must Jupiter (body 5).
TEST(Spacecraft, EarthFromTheSunThenHeliographic) {
    Position pos{};
    extractpositionn8(3, 2000, 1.5, pos);
    EXPECT_NEAR(pos[0], earth8(2000, 1.5), 1e-4f);
    EXPECT_NEAR(pos[2], 0.983307f, 1e-6f);
    float lng = pos[0], lat = pos[1];
    hv::time::ecliptic_heliographic8(hv::time::FrameDir::to_ecliptic, 2000, 1.5, lng, lat);
    EXPECT_NEAR(lng, 100.3796f, 1e-4f);
    EXPECT_NEAR(lat, 0.0f, 1e-4f);

    extractpositionn8(5, 2000, 1.5, pos);
    EXPECT_NEAR(pos[2], 4.9677f, 5e-5f);
    lng = pos[0];
    lat = pos[1];
    hv::time::ecliptic_heliographic8(hv::time::FrameDir::to_ecliptic, 2000, 1.5, lng, lat);
    EXPECT_NEAR(lng, 36.387f, 5e-4f);
    EXPECT_NEAR(lat, -1.175f, 5e-4f);

    // Helios positions are ecliptic longitudes in the ecliptic plane.
    extractpositionn8(11, 1976, 100.0, pos);
    float r = 0.0f, vr = 0.0f, vt = 0.0f;
    hosorbit(Helios::helios1, 1976, 100.0f, r, lng, vr, vt);
    lat = 0.0f;
    hv::time::ecliptic_heliographic8(hv::time::FrameDir::from_ecliptic, 1976, 100.0, lng, lat);
    EXPECT_EQ(pos, (Position{lng, lat, r}));
}

// Ulysses has two ranges with a gap from JD 2448620.5 to 2448700.5; MESSENGER has one, while
// bodies 5 and 11 list none.
TEST(Spacecraft, RangesOfTheEphemerides) {
    const auto ulysses = ephemeris_ranges(10);
    ASSERT_EQ(ulysses.size(), 2u);
    EXPECT_EQ(ulysses[0].to, 2448620.5);
    EXPECT_EQ(ulysses[1].from, 2448700.5);
    EXPECT_EQ(ulysses[1].to, 2454831.5);
    const auto messenger = ephemeris_ranges(15);
    ASSERT_EQ(messenger.size(), 1u);
    EXPECT_EQ(messenger[0].from, 2453220.5);
    EXPECT_EQ(messenger[0].to, 2459658.5);
    EXPECT_TRUE(ephemeris_ranges(5).empty());
    EXPECT_TRUE(ephemeris_ranges(11).empty());
}

// The expected message is regex-escaped; the test adds the anchors and the newline.
struct RangeStop {
    int body;
    int iyr;
    double doy;
    const char* line;
};

class SpacecraftRange : public ::testing::TestWithParam<RangeStop> {};

TEST_P(SpacecraftRange, OutsideEphemerisEndsRun) {
    const auto c = GetParam();
    auto run = [&c] {
        Position pos{};
        extractpositionn8(c.body, c.iyr, c.doy, pos);
    };
    EXPECT_TRUE(hv::testing::stops_with(run, 2, std::string("^") + c.line + "\n$"));
}

// The numbered errors separate before the first range, the Ulysses gap and after the last range;
// planet numbers 0 and 16 fall outside the valid ones.
INSTANTIATE_TEST_SUITE_P(
    Spacecraft, SpacecraftRange,
    ::testing::Values(RangeStop{13, 2007, 1.0, "%StereoAOrbit-E-time, invalid \\(1\\)"},
                      RangeStop{14, 2022, 1.5, "%StereoAOrbit-E-time, invalid \\(2\\)"},
                      RangeStop{15, 2004, 216.0, "%MessengerOrbit-E-time, invalid \\(1\\)"},
                      RangeStop{15, 2022, 80.0, "%MessengerOrbit-E-time, invalid \\(2\\)"},
                      RangeStop{10, 1990, 289.0, "%UlyssesOrbit-E-time, invalid \\(1\\)"},
                      RangeStop{10, 1992, 39.0, "%UlyssesOrbit-E-time, invalid \\(2\\)"},
                      RangeStop{10, 2009, 1.0, "%UlyssesOrbit-E-time, invalid \\(3\\)"},
                      RangeStop{16, 2000, 1.0, "%PlanetOrbit-E-planet, invalid planet number 16"},
                      RangeStop{0, 2000, 1.0, "%PlanetOrbit-E-planet, invalid planet number 0"}));

// Helios values other than helios1 and helios2, such as 3, must stop the run with status 2.
TEST(Spacecraft, InvalidHeliosNumberEndsRun) {
    auto run = [] {
        float r = 0.0f, lng = 0.0f, vr = 0.0f, vt = 0.0f;
        hosorbit(static_cast<Helios>(3), 1976, 1.0f, r, lng, vr, vt);
    };
    EXPECT_TRUE(hv::testing::stops_with(run, 2, "^%HOSOrbit-E-ID, invalid Helios number 3\n$"));
}
