// Two-body Kepler orbits and the mean orbits of the nine planets.
//
// Orbital elements: semi-major axis a (AU; for a hyperbola its absolute
// value), eccentricity e, inclination i, longitude of the ascending node,
// longitude of perihelion and mean longitude at the reference time (degrees,
// ecliptic). Position: ecliptic longitude (0..360), latitude (degrees),
// distance (AU). Velocity: longitude and latitude of the direction of motion
// (degrees), speed, tangential speed and radial speed (AU/day, radial speed
// positive away from the Sun).
#pragma once

#include <array>

namespace hv::orbits {

using Elements = std::array<float, 6>;
using Position = std::array<float, 3>;
using Velocity = std::array<float, 5>;

// What Kepler's equation is solved for: the mean anomaly (degrees) and the
// eccentricity.
struct KeplerRecord {
    float mean_anomaly = 0.0f;
    float eccentricity = 0.0f;
};

// Kepler's equation as a function of the eccentric (for e >= 1 hyperbolic)
// anomaly X in degrees; zero at the solution.
float eqkepler(float x, const KeplerRecord& k);

// Position and velocity TIME days after the reference time of ORB around a
// central mass M1 (solar masses; 1 when not positive) of a body of mass M2
// (0 when not positive).
void keplerorbit(double time, float m1, float m2, const Elements& orb, Position& pos,
                 Velocity& vel);

// Heliocentric ecliptic position and velocity of planet IPLANET (1 Mercury ..
// 9 Pluto; 3 is the Earth-Moon barycentre) at IYR, DOY, from mean elements.
void planetorbit(int iplanet, int iyr, float doy, Position& pos, Velocity& vel);

} // namespace hv::orbits
