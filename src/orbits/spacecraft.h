// Spacecraft ephemerides (STEREO A and B, MESSENGER, Ulysses from piecewise
// Kepler fits valid over fixed date ranges; Helios 1 and 2 from their
// perihelion passages) and the position of any body of the program's list in
// heliographic coordinates.
//
// Body numbers: 1 Mercury, 2 Venus, 3 Earth, 4 Mars, 5 Jupiter, 6 Saturn,
// 7 Uranus, 8 Neptune, 9 Pluto, 10 Ulysses, 11 Helios 1, 12 Helios 2,
// 13 STEREO A, 14 STEREO B, 15 MESSENGER.
#pragma once

#include "orbits/kepler.h"

#include <vector>

namespace hv::orbits {

// Heliocentric ecliptic position and velocity at IYR, DOY. A date outside the
// ephemeris ends the run ("invalid (1)" before it, "invalid (2)" after it or,
// for Ulysses, in the gap of the Jupiter encounter, "invalid (3)" after
// Ulysses' last range).
void stereoaorbit(int iyr, float doy, Position& pos, Velocity& vel);
void stereoborbit(int iyr, float doy, Position& pos, Velocity& vel);
void messengerorbit(int iyr, float doy, Position& pos, Velocity& vel);
void ulyssesorbit(int iyr, float doy, Position& pos, Velocity& vel);

// Which of the two Helios probes; the value is the probe's number (a number
// that names neither ends the run in hosorbit).
enum class Helios : int {
    helios1 = 1,
    helios2 = 2,
};

// Helios ID: distance R (AU), ecliptic longitude LNG (degrees), radial and
// tangential speed VR, VT (AU/day), propagated from the perihelion passage
// nearest in time.
void hosorbit(Helios id, int iyr, float doy, float& r, float& lng, float& vr, float& vt);

// The Julian-date ranges (from < JD <= to) over which body IBODY has an
// ephemeris; empty for bodies that have positions at any date.
struct JdRange {
    double from;
    double to;
};
std::vector<JdRange> ephemeris_ranges(int ibody);

// Heliographic longitude, latitude (degrees) and distance (AU) of body IBODY
// at IYR, DOY.
void extractpositionn8(int ibody, int iyr, double doy, Position& pos);

} // namespace hv::orbits
