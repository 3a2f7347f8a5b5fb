// Newcomb's Sun, the sphere rotation and the frame changes built on it, and
// Greenwich sidereal time.
#include "time/frames.h"
#include "time/sun.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

using namespace hv::time;

// 2000 day 1.5 is noon on January 1. rlat starts at 1.0, so the check that it comes out 0.0 proves
// it is written.
TEST(Sun, NewcombAtJ2000) {
    double rlng = 0.0, rlat = 1.0, rau = 0.0;
    sunnewcomb(SunTheory::unperturbed, 2000, 1.5f, rlng, rlat, rau);
    EXPECT_NEAR(rlng, 280.3796, 5e-5);
    EXPECT_EQ(rlat, 0.0);
    EXPECT_NEAR(rau, 0.983307, 5e-7);

    // The double-day twin must agree exactly. The TimeValue form takes a day and milliseconds, and
    // 43200000 ms is half a day, so its day 0 is 2000 January 1 and the three calls describe one
    // instant.
    double l8 = 0.0, b8 = 0.0, r8 = 0.0;
    sunnewcomb8(SunTheory::unperturbed, 2000, 1.5, l8, b8, r8);
    EXPECT_DOUBLE_EQ(l8, rlng);
    EXPECT_DOUBLE_EQ(r8, rau);
    double lt = 0.0, bt = 0.0, rt = 0.0;
    time2sunnewcomb(SunTheory::unperturbed, TimeValue{0, 43200000}, lt, bt, rt);
    EXPECT_NEAR(lt, rlng, 1e-9);
    EXPECT_NEAR(rt, rau, 1e-12);
}

TEST(Sun, EquinoxAndDailyMotion) {
    // The March equinox of 2000 was on day 80 at 7:35 UT; the geometric
    // longitude, without aberration, crosses 0 some minutes earlier.
    double before = 0.0, after = 0.0, b = 0.0, r = 0.0;
    // 7:00 and 7:36 UT bracket the crossing: the longitude wraps from just under 360 to just over
    // 0.
    sunnewcomb8(SunTheory::unperturbed, 2000, 80.0 + 7.0 / 24.0, before, b, r);
    sunnewcomb8(SunTheory::unperturbed, 2000, 80.0 + 7.6 / 24.0, after, b, r);
    EXPECT_GT(before, 359.98);
    EXPECT_LT(after, 0.02);
    double l1 = 0.0, l2 = 0.0;
    sunnewcomb8(SunTheory::unperturbed, 2000, 100.0, l1, b, r);
    sunnewcomb8(SunTheory::unperturbed, 2000, 101.0, l2, b, r);
    // About 0.985 degrees of longitude per day in April.
    EXPECT_NEAR(l2 - l1, 0.985, 0.01);
}

// The Sun's J2000 position is converted in place to right ascension and declination, then
// converted back to within 1e-4. The double-day twin gives the same values.
TEST(Frames, EclipticToEquatorAndBack) {
    float ra = 280.3796f, dec = 0.0f;
    ecliptic_equator(FrameDir::from_ecliptic, 2000, 1.5f, ra, dec);
    EXPECT_NEAR(ra, 281.2901f, 5e-5f);
    EXPECT_NEAR(dec, -23.0334f, 5e-5f);
    ecliptic_equator(FrameDir::to_ecliptic, 2000, 1.5f, ra, dec);
    EXPECT_NEAR(ra, 280.3796f, 1e-4f);
    EXPECT_NEAR(dec, 0.0f, 1e-4f);

    float ra8 = 280.3796f, dec8 = 0.0f;
    ecliptic_equator8(FrameDir::from_ecliptic, 2000, 1.5, ra8, dec8);
    EXPECT_NEAR(ra8, 281.2901f, 5e-5f);
    EXPECT_NEAR(dec8, -23.0334f, 5e-5f);
}

// y is 2000 day 100 as a fractional year. The node longitude grows linearly from its 1850 value.
TEST(Frames, SolarEquatorNodeHasLatitudeZero) {
    // Longitude of the ascending node of the solar equator for 2000 day 100.
    const float y = 2000.0f + 99.0f / 365.25f;
    const float node = 73.666668f + 0.013958333f * (y - 1850.0f);
    float lng = node, lat = 0.0f;
    ecliptic_heliographic(FrameDir::from_ecliptic, 2000, 100.0f, lng, lat);
    EXPECT_NEAR(lat, 0.0f, 1e-4f);
    // A quarter turn on, the ecliptic is at its furthest from the solar equator.
    float lng2 = node + 90.0f, lat2 = 0.0f;
    ecliptic_heliographic(FrameDir::from_ecliptic, 2000, 100.0f, lng2, lat2);
    // At the node plus 90 degrees, the ecliptic lies 7.25 degrees below the solar equator.
    EXPECT_NEAR(lat2, -7.25f, 1e-4f);
}

// The float-day form, the double-day form and the TimeValue form must give one heliographic
// position, and both the TimeValue and float forms must return to the start position.
TEST(Frames, HeliographicRoundTripsAndTwinsAgree) {
    float lng = 123.4f, lat = -20.5f;
    ecliptic_heliographic(FrameDir::from_ecliptic, 1998, 267.82f, lng, lat);
    float l8 = 123.4f, b8 = -20.5f;
    ecliptic_heliographic8(FrameDir::from_ecliptic, 1998, 267.82, l8, b8);
    EXPECT_NEAR(l8, lng, 1e-3f);
    EXPECT_NEAR(b8, lat, 1e-4f);

    double ld = 123.4, bd = -20.5;
    TimeValue t{};
    int iyr = 1998;
    DayUnits doyt{267, 70848000}; // day 267.82
    // to_time builds t from the year and the DayUnits day and milliseconds.
    time2ydoy(TimeDir::to_time, t, iyr, doyt);
    time2eclipticheliographic(FrameDir::from_ecliptic, t, ld, bd);
    EXPECT_NEAR(ld, lng, 1e-3);
    EXPECT_NEAR(bd, lat, 1e-4);
    time2eclipticheliographic(FrameDir::to_ecliptic, t, ld, bd);
    EXPECT_NEAR(ld, 123.4, 1e-9);
    EXPECT_NEAR(bd, -20.5, 1e-9);

    ecliptic_heliographic(FrameDir::to_ecliptic, 1998, 267.82f, lng, lat);
    EXPECT_NEAR(lng, 123.4f, 1e-4f);
    EXPECT_NEAR(lat, -20.5f, 1e-4f);
}

// With alfa and beta zero, rotate only subtracts gamma and wraps into 0..360: 10 - (-400) = 410
// becomes 50. A pole point stays at theta 90.
TEST(Frames, RotateSpecialCases) {
    struct Case {
        float alfa, beta, gamma, phi, theta, out_phi, out_theta;
    } cases[] = {
        {0.0f, 0.0f, 30.0f, 10.0f, 45.0f, 340.0f, 45.0f},    // ALFA = BETA = 0: PHI - GAMMA
        {0.0f, 0.0f, -400.0f, 10.0f, -20.0f, 50.0f, -20.0f}, // brought into 0..360
        {40.0f, 0.0f, 100.0f, 300.0f, 90.0f, 160.0f, 90.0f}, // pole kept, PHI - ALFA - GAMMA
        {90.0f, 90.0f, 0.0f, 90.0f, 0.0f, 0.0f, 90.0f},      // the tilt direction becomes the pole
    };
    for (const auto& c : cases) {
        float phi = c.phi, theta = c.theta;
        rotate(c.alfa, c.beta, c.gamma, phi, theta);
        EXPECT_NEAR(phi, c.out_phi, 1e-4f) << c.alfa << " " << c.beta << " " << c.gamma;
        EXPECT_NEAR(theta, c.out_theta, 1e-4f);
        // rotated is the double twin and must match to 1e-9.
        double pd = c.phi, td = c.theta;
        rotated(c.alfa, c.beta, c.gamma, pd, td);
        EXPECT_NEAR(pd, c.out_phi, 1e-9);
        EXPECT_NEAR(td, c.out_theta, 1e-9);
    }
}

// Arguments are year, day-of-year and seconds of day: noon of 2000 January 1. 86164.09 s is one
// sidereal day, so the angle must repeat.
TEST(Frames, GreenwichSiderealTime) {
    EXPECT_NEAR(t_gst(2000, 1, 43200.0f), 280.4599f, 5e-5f);
    // One sidereal day later the same angle comes back.
    EXPECT_NEAR(t_gst(2000, 1, 43200.0f + 86164.09f), 280.4599f, 1e-3f);
}

// which picks the call made in EndRun, status is the exit status expected, and pattern is the
// whole output.
struct FrameStop {
    int which;
    int status;
    const char* pattern;
};

class FrameStops : public ::testing::TestWithParam<FrameStop> {};

TEST_P(FrameStops, EndRun) {
    const auto c = GetParam();
    auto run = [&c] {
        float lng = 0.0f, lat = 0.0f;
        // bd = 91 and lat = -90.5 lie outside ±90, the latitude range rotated and rotate check.
        double ld = 0.0, bd = 91.0;
        switch (c.which) {
        // 1900 and 2100 lie just outside the years 1901 to 2099 that t_gst accepts. FrameDir 2 and
        // -1 are outside the named directions.
        case 0: t_gst(1900, 1, 0.0f); break;
        case 1: t_gst(2100, 1, 0.0f); break;
        case 2: ecliptic_heliographic(static_cast<FrameDir>(2), 2000, 1.0f, lng, lat); break;
        case 3: ecliptic_heliographic8(static_cast<FrameDir>(-1), 2000, 1.0, lng, lat); break;
        case 4:
            lat = -90.5f;
            rotate(0.0f, 10.0f, 0.0f, lng, lat);
            break;
        case 5: rotated(0.0, 10.0, 0.0, ld, bd); break;
        }
    };
    EXPECT_TRUE(hv::testing::stops_with(run, c.status, c.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameStops,
    ::testing::Values(FrameStop{0, 2, "^T_GST: Year must be in \\[1901,2099\\]\n$"},
                      FrameStop{1, 2, "^T_GST: Year must be in \\[1901,2099\\]\n$"},
                      FrameStop{2, 2, "^ECLIPTIC_HELIOGRAPHIC: invalid ID\n$"},
                      FrameStop{3, 2, "^ECLIPTIC_HELIOGRAPHIC: invalid ID\n$"},
                      FrameStop{4, 2, "^%rotate-E-invalid, latitude\n$"},
                      FrameStop{5, 2, "^%rotated-E-invalid, latitude\n$"}));
