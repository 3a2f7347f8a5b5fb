// point_on_los: a point on a line of sight from the observer, seen from the Sun.
#include "tomography/los_point.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv::tomography {

void point_on_los(double& lng, double& lat, double& s, double& elo, double& sang, int& iew) {
    constexpr double deg = std::numbers::pi / 180.0;
    if (s < 0.0) { // looking backwards is looking forwards at the opposite direction
        lng += 180.0;
        lat = -lat;
        s = -s;
    }
    if (std::abs(lng) > 180.0) lng += lng > 0.0 ? -360.0 : 360.0;
    iew = lng >= 0.0 ? 1 : -1;

    const double c = std::cos(lng * deg) * std::cos(lat * deg);
    elo = std::acos(c) / deg;
    const double r2 = (s - 2.0 * c) * s + 1.0;
    if (r2 <= 0.0) { // the point is the Sun itself
        lng = lat = s = elo = sang = 0.0;
        return;
    }
    const double r = std::sqrt(r2);
    const double lng_in = lng, lat_in = lat, s_in = s;
    s = r;
    lat = std::asin(std::clamp(std::sin(lat_in * deg) * s_in / r, -1.0, 1.0)) / deg;
    const double x = std::clamp(1.0 - c * s_in, -r, r);
    sang = std::acos(x / r) / deg;
    const double l = std::atan2(-s_in * std::cos(lat_in * deg) * std::sin(lng_in * deg), x) / deg;
    lng = std::fmod(std::fmod(l, 360.0) + 360.0, 360.0);
}

} // namespace hv::tomography
