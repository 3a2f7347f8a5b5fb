// The truth of a synthetic data set: the solar wind at the source surface as a
// function of Carrington longitude, heliographic latitude and time, for each
// named scenario.
//
//   steady    slow wind (375 km/s) in a band about a tilted, warped current
//             sheet, fast wind (725 km/s) towards the poles; the density
//             keeps n v^2 constant, 7 cm^-3 at 1 AU in the slowest wind.
//   evolving  the same, and a low-latitude fast stream (700 km/s at its
//             centre) that appears during the period: it grows over four days
//             from 40% of the period on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hv::synth {

enum class Scenario { Steady, Evolving };

// The scenario of a name ("steady", "evolving"); nothing for another name.
std::optional<Scenario> scenario_of(std::string_view name);
std::string_view scenario_name(Scenario s);
// The names, for messages: "steady, evolving".
std::string_view scenario_names();

// The current sheet: a dipole tilted by kTilt degrees, its northern tip at
// Carrington longitude kTiltLongitude + 90, warped by a second harmonic.
inline constexpr double kTilt = 25.0;
inline constexpr double kTiltLongitude = 60.0;
inline constexpr double kWarp = 8.0;
inline constexpr double kWarpLongitude = 150.0;

inline constexpr double kSlowSpeed = 375.0;       // km/s, at the current sheet
inline constexpr double kFastSpeed = 725.0;       // km/s, far from the sheet
inline constexpr double kSlowDensity = 7.0;       // cm^-3 at 1 AU where the speed is kSlowSpeed
inline constexpr double kStreamSpeed = 700.0;     // km/s, centre of the evolving scenario's stream
inline constexpr double kStreamLongitude = 240.0; // Carrington longitude of its centre, degrees
inline constexpr double kStreamRadius = 18.0;     // 1/e angular radius, degrees
inline constexpr double kStreamRise = 4.0;        // days from its first sign to full strength

struct Truth {
    Scenario scenario = Scenario::Steady;
    double jd_on = 0.0; // Julian date at which the stream begins to grow (evolving)
};

// The truth of SCENARIO over the period JD1..JD2 (Julian dates).
Truth make_truth(Scenario scenario, double jd1, double jd2);

// Heliographic latitude (degrees) of the current sheet at Carrington longitude LON.
double sheet_latitude(double lon);

// Speed (km/s) and density scaled to 1 AU (n (r / 1 AU)^2, cm^-3) of the
// source-surface wind at Carrington longitude LON, latitude LAT (degrees) and
// Julian date JD. n v^2 is the same everywhere.
void truth_at(const Truth& truth, double lon, double lat, double jd, double& speed,
              double& density);

} // namespace hv::synth
