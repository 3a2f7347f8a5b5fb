// The Earth's heliographic longitude, Kepler orbits and the mean planetary
// orbits.
#include "orbits/earth.h"
#include "orbits/kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace hv::orbits;

namespace {
// Ecliptic latitude of a point at argument of latitude U on an orbit of
// inclination I (degrees).
double latitude(double i, double u) {
    constexpr double r = std::numbers::pi / 180.0;
    return std::asin(std::sin(i * r) * std::sin(u * r)) / r;
}
} // namespace

TEST(Earth, LongitudeWrapsAtStartOfRotation1941) {
    EXPECT_NEAR(earth(1998, 267.8158f), 0.03f, 0.005f);
    EXPECT_NEAR(earth(1998, 267.82f), 359.98f, 0.005f);
    // It decreases by about 13.2 degrees a day.
    EXPECT_NEAR(earth(1998, 260.0f) - earth(1998, 261.0f), 13.2f, 0.2f);
    EXPECT_NEAR(earth_ecliptic(2000, 1.5f), 100.3796f, 5e-5f);
}

TEST(Earth, TwinsAgree) {
    for (float doy : {1.5f, 100.25f, 267.82f, 400.0f}) {
        EXPECT_NEAR(earth8(1998, doy), earth(1998, doy), 2e-4f) << doy;
        hv::time::TimeValue t{};
        int iyr = 1998;
        const int day = static_cast<int>(doy);
        hv::time::DayUnits doyt{
            day, static_cast<int>((double(doy - static_cast<float>(day))) * 86400000.0)};
        hv::time::time2ydoy(hv::time::TimeDir::to_time, t, iyr, doyt);
        EXPECT_NEAR(hlngearth(t), earth8(1998, doy), 2e-4) << doy;
    }
    EXPECT_NEAR(earth_ecliptic8(2000, 1.5), 100.3796f, 5e-5f);
}

TEST(Kepler, CircularOrbitInTheEcliptic) {
    const Elements orb{2.0f, 0.0f, 0.0f, 30.0f, 50.0f, 140.0f}; // L = perihelion + 90
    Position pos{};
    Velocity vel{};
    keplerorbit(0.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_NEAR(pos[0], 140.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pos[1], 0.0f);
    EXPECT_NEAR(pos[2], 2.0f, 1e-6f);
    EXPECT_NEAR(vel[4], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(vel[3], vel[2]);
    EXPECT_NEAR(vel[0], 230.0f, 1e-4f); // moving at right angles to the radius
    // Circular speed sqrt(GM/a): 29.78 km/s / sqrt(2) in AU per day.
    EXPECT_NEAR(vel[2], 0.0172021f / std::sqrt(2.0f), 2e-6f);

    // A quarter period later the body is a quarter turn on.
    const double period = 365.25 * std::pow(2.0, 1.5);
    keplerorbit(period / 4.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_NEAR(pos[0], 230.0f, 0.01f);

    Position pos0{};
    Velocity vel0{};
    keplerorbit(period / 4.0, -3.0f, -1.0f, orb, pos0, vel0); // masses <= 0: 1 and 0
    EXPECT_EQ(pos0, pos);
    EXPECT_EQ(vel0, vel);
}

TEST(Kepler, EccentricInclinedOrbitAtPerihelionAndAphelion) {
    const Elements orb{1.0f, 0.5f, 30.0f, 40.0f, 100.0f, 100.0f}; // at perihelion at TIME 0
    Position pos{};
    Velocity vel{};
    keplerorbit(0.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_NEAR(pos[2], 0.5f, 1e-5f);
    EXPECT_NEAR(vel[4], 0.0f, 1e-6f);
    const float vperi = vel[2];
    // Perihelion 60 degrees past the node on an orbit inclined by 30 degrees.
    EXPECT_NEAR(pos[1], latitude(30.0, 60.0), 1e-3);

    keplerorbit(365.25 / 2.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_NEAR(pos[2], 1.5f, 1e-4f);
    EXPECT_NEAR(vel[2] / vperi, 1.0f / 3.0f, 1e-4f); // r v is constant at the apsides
    EXPECT_NEAR(pos[1], latitude(30.0, 240.0), 2e-3);
    // Outward on the way out, inward on the way back.
    keplerorbit(30.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_GT(vel[4], 0.0f);
    keplerorbit(-30.0, 1.0f, 0.0f, orb, pos, vel);
    EXPECT_LT(vel[4], 0.0f);
}

TEST(Kepler, EquationIsZeroAtTheSolution) {
    const KeplerRecord ellipse{30.0f, 0.5f};
    // Eccentric anomaly E of M = 30 degrees: E - e sin E = M.
    EXPECT_NEAR(eqkepler(30.0f, ellipse), -0.5f * 57.29577951f * 0.5f, 1e-4f);
    const KeplerRecord hyperbola{10.0f, 2.0f};
    EXPECT_NEAR(eqkepler(0.0f, hyperbola), 10.0f, 1e-6f);
}

TEST(Planets, EarthAndJupiterAtJ2000) {
    Position pos{};
    Velocity vel{};
    planetorbit(3, 2000, 1.5f, pos, vel);
    EXPECT_NEAR(pos[0], 100.380f, 5e-4f);
    EXPECT_NEAR(pos[1], 0.0f, 1e-3f);
    EXPECT_NEAR(pos[2], 0.98331f, 5e-6f);
    EXPECT_NEAR(vel[2], 0.017492f, 5e-7f);

    planetorbit(5, 2000, 1.5f, pos, vel);
    EXPECT_NEAR(pos[0], 36.387f, 5e-4f);
    EXPECT_NEAR(pos[1], -1.175f, 5e-4f);
    EXPECT_NEAR(pos[2], 4.9677f, 5e-5f);
}

TEST(Planets, PeriodsFollowTheMeanLongitudeRates) {
    // Mercury comes back to the same longitude after one sidereal period.
    Position p0{}, p1{};
    Velocity v{};
    planetorbit(1, 2000, 1.5f, p0, v);
    planetorbit(1, 2000, 1.5f + 87.969f, p1, v);
    EXPECT_NEAR(p1[0], p0[0], 0.05f);
    EXPECT_NEAR(p1[2], p0[2], 1e-4f);
}
