// The data set through the independent forward model: the IPS records' values,
// the hours at Earth, and the truth at the places the observations do not
// reach (the inner planets and Mars, the 1 AU shell) to hold a reconstruction
// against.
#pragma once

#include "synth/clock.h"
#include "synth/forward.h"
#include "synth/ips.h"
#include "synth/model.h"
#include "synth/truth.h"

#include <string>
#include <vector>

namespace hv::synth {

// One rotation of the Carrington clock, days: the persistence baseline takes
// the truth at the same Carrington longitude, latitude and distance this much
// earlier (for the Earth, the familiar 27-day recurrence).
inline constexpr double kRotationDays = 27.2753;
// The 1 AU truth maps: every kMapStepDegrees in longitude and latitude, once
// a day at the steps' 03 UT, from a rotation and a day before the period.
inline constexpr double kMapStepDegrees = 5.0;

// Heliocentric ecliptic longitude, latitude (degrees) and distance (AU) at JD
// of PLANET: 0 the Earth, otherwise the program's planet number (1 Mercury,
// 2 Venus, 4 Mars).
void body_position(int planet, double jd, double& lng, double& lat, double& r);

struct BodyTruth {
    std::string name;
    int planet = 0;
    std::vector<WindPoint> where;       // each hour of the period
    std::vector<WindValue> now, before; // the truth there, and a rotation earlier
};

struct HeldOutTruth {
    std::vector<BodyTruth> bodies; // earth, mercury, venus, mars
    std::vector<double> map_jd;    // times of the 1 AU maps
    int map_nlon = 0, map_nlat = 0;
    std::vector<WindValue> maps; // (longitude 0, 5, ..; latitude -90, -85, ..; time), first fastest
};

// The places and times of the held-out truth (each body's hours of HOURS, the
// same a rotation earlier, then the 1 AU maps of the period JD1..JD2),
// appended to POINTS; HELD receives the bodies' places and the maps' times.
void held_out_points(const std::vector<Hour>& hours, double jd1, double jd2, HeldOutTruth& held,
                     std::vector<WindPoint>& points);
// HELD's values from VALUES, whose entry AT is the wind at the first point
// that held_out_points added.
void take_held_out(const std::vector<WindValue>& values, std::size_t at, HeldOutTruth& held);

// Model values of the RECORDS (in order) and of the HOURS at Earth through the
// independent forward model, and the held-out truth.
ModelValues observe_independent(const Truth& truth, const std::vector<NagoyaRecord>& records,
                                const std::vector<Hour>& hours, double jd1, double jd2,
                                const IpsForwardOptions& ips, HeldOutTruth& held);

} // namespace hv::synth
