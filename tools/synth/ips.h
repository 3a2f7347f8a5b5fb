// Synthetic Nagoya IPS observations: which sources the array observes on each
// day, when (at their transit), and the geometry of each line of sight as a
// Nagoya record gives it: the point of closest approach to the Sun, its
// distance, its heliocentric ecliptic and its Carrington coordinates, and the
// rotation in which that longitude faced the Earth.
#pragma once

#include "synth/catalogue.h"
#include "synth/clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hv::synth {

// The Nagoya (Toyokawa) IPS array: east longitude, and what it observes:
// sources north of kMinDeclination whose line of sight passes the Sun
// between kMinClosest and kMaxClosest.
inline constexpr double kArrayLongitude = 137.37; // degrees east
inline constexpr double kMinDeclination = -20.0;  // degrees
inline constexpr double kMinClosest = 0.2;        // AU
inline constexpr double kMaxClosest = 0.9;        // AU

// The fields of one Nagoya record, layout (A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5).
struct NagoyaRecord {
    std::string name;                    // source name, blank-padded to 9 characters
    std::int32_t iy = 0, im = 0, id = 0; // year (two digits), month, day
    float ut = 0.0f;                     // hours UT, to 0.01
    float dp = 0.0f;        // distance of the closest approach from the Sun, AU, to 0.01
    std::int32_t ihla = 0;  // its heliocentric ecliptic latitude, degrees
    std::int32_t ihlo = 0;  // its heliocentric ecliptic longitude minus the Earth's
    std::int32_t igla = 0;  // its Carrington latitude
    std::int32_t iglo = 0;  // its Carrington longitude
    std::int32_t irot = 0;  // the rotation in which that longitude faced the Earth
    std::int32_t ivel = 0;  // velocity, km/s
    std::int32_t idvel = 0; // velocity uncertainty, km/s
    float gval = 0.0f;      // g-value
    int year = 0;           // full year (the file the record goes into)
    double jd = 0.0;        // time of the observation (the record's rounded UT)
    // The geometry as planned, independent of the program's reading of the
    // record: the Sun's geocentric ecliptic longitude and distance (degrees,
    // AU), the source's ecliptic longitude from the Sun and its latitude.
    double sun_lng = 0.0, sun_dist = 1.0, src_dlng = 0.0, src_lat = 0.0;
};

// The record as a line of a Nagoya file (66 characters).
std::string format_nagoya(const NagoyaRecord& r);

// Every observation of the period JD1 <= t < JD2: each day, each source of
// SOURCES that passes the Sun at a suitable distance at its transit over the
// array. Velocity and g-value are left 0. In time order (ties by name).
std::vector<NagoyaRecord> plan_observations(const std::vector<RadioSource>& sources,
                                            const Clock& clock, double jd1, double jd2);

} // namespace hv::synth
