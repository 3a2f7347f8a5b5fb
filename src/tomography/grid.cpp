// Positions on the heliospheric grid: columns, rows, levels and time indices.
#include "tomography/grid.h"

#include <algorithm>
#include <cmath>

namespace hv::tomography {

// Columns run backwards in the Carrington variable: XC = XCBE2 gives 1.0 and XC = XCBE1 gives
// NLNG; e.g. XCBE1 100, XCBE2 103, XC 101.5 gives 1.5/3*54+1 = 28.
float column_of_xc(float xcbe1, float xcbe2, float xc, int nlng) {
    return (xcbe2 - xc) / (xcbe2 - xcbe1) * static_cast<float>(nlng - 1) + 1.0f;
}

// Positions past either map edge land on column 1 or NLNG instead of off the axis.
int nearest_column(float xcbe1, float xcbe2, float xc, int nlng) {
    const auto i = static_cast<int>(std::lround(column_of_xc(xcbe1, xcbe2, xc, nlng)));
    return std::clamp(i, 1, nlng);
}

float xc_of_column(float xcbe1, float xcbe2, int i, int nlng) {
    return xcbe2 - static_cast<float>(i - 1) * (xcbe2 - xcbe1) / static_cast<float>(nlng - 1);
}

float row_of_latitude(float lat, int nlat) {
    return (lat + 90.0f) / 180.0f * static_cast<float>(nlat - 1) + 1.0f;
}

float latitude_of_row(int j, int nlat) {
    return -90.0f + static_cast<float>(j - 1) * 180.0f / static_cast<float>(nlat - 1);
}

// With the fixed step DR, R = R0 gives level 1.0 and R0 + 0.25 AU gives 3.5.
float level_of_distance(float r, float r0) { return (r - r0) / DR + 1.0f; }

// Linear in the day: XCTBEG gives 1.0 and XCTEND gives NT.
double time_index_of_day(double t, double xctbeg, double xctend, int nt) {
    return (t - xctbeg) / (xctend - xctbeg) * (nt - 1) + 1.0;
}

// Days before the first or after the last step centre clamp to index 1 or NT.
int nearest_time_index(double t, double xctbeg, double xctend, int nt) {
    const auto k = static_cast<int>(std::lround(time_index_of_day(t, xctbeg, xctend, nt)));
    return std::clamp(k, 1, nt);
}

} // namespace hv::tomography
