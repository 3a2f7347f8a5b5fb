// The truth scenarios of the generator.
#include "synth/truth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace hv::synth {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The slow band: the speed rises from slow to fast around 22 degrees from the
// sheet, over a few degrees either side.
constexpr double kBandHalfWidth = 22.0;
constexpr double kBandEdge = 7.0;

struct Named {
    std::string_view name;
    Scenario scenario;
};
constexpr std::array<Named, 2> kScenarios{
    {{"steady", Scenario::Steady}, {"evolving", Scenario::Evolving}}};

// Great-circle angle (degrees) between two points given in degrees.
double angle_between(double lon1, double lat1, double lon2, double lat2) {
    const double c = std::sin(lat1 * kDeg) * std::sin(lat2 * kDeg) +
                     std::cos(lat1 * kDeg) * std::cos(lat2 * kDeg) * std::cos((lon1 - lon2) * kDeg);
    return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

// 0 before the start, 1 after RISE days, smooth in between.
double smooth_rise(double days, double rise) {
    const double x = std::clamp(days / rise, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

} // namespace

std::optional<Scenario> scenario_of(std::string_view name) {
    for (const auto& s : kScenarios)
        if (s.name == name) return s.scenario;
    return std::nullopt;
}

std::string_view scenario_name(Scenario s) {
    for (const auto& n : kScenarios)
        if (n.scenario == s) return n.name;
    return {};
}

std::string_view scenario_names() { return "steady, evolving"; }

Truth make_truth(Scenario scenario, double jd1, double jd2) {
    Truth t;
    t.scenario = scenario;
    t.jd_on = jd1 + 0.4 * (jd2 - jd1);
    return t;
}

double sheet_latitude(double lon) {
    const double tilted =
        std::atan(std::tan(kTilt * kDeg) * std::sin((lon - kTiltLongitude) * kDeg)) / kDeg;
    return tilted + kWarp * std::sin(2.0 * (lon - kWarpLongitude) * kDeg);
}

void truth_at(const Truth& truth, double lon, double lat, double jd, double& speed,
              double& density) {
    const double d = std::fabs(lat - sheet_latitude(lon));
    const double fast = 0.5 * (1.0 + std::tanh((d - kBandHalfWidth) / kBandEdge));
    speed = kSlowSpeed + (kFastSpeed - kSlowSpeed) * fast;
    if (truth.scenario == Scenario::Evolving) {
        // The stream sits on the sheet, where the wind was slowest.
        const double a =
            angle_between(lon, lat, kStreamLongitude, sheet_latitude(kStreamLongitude));
        const double share = smooth_rise(jd - truth.jd_on, kStreamRise) *
                             std::exp(-(a / kStreamRadius) * (a / kStreamRadius));
        speed = std::max(speed, speed + (kStreamSpeed - speed) * share);
    }
    density = kSlowDensity * (kSlowSpeed / speed) * (kSlowSpeed / speed);
}

} // namespace hv::synth
