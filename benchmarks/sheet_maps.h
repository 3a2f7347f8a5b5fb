// Source-surface maps of a tilted current sheet on the standard grid for the
// benchmarks: slow dense wind in a band about the sheet, fast thin wind at
// high latitudes, the sheet turning slowly from step to step.
#pragma once

#include "tomography/grid.h"
#include "util/array.h"

#include <cmath>

namespace hv::bench {

// Speeds V and densities D (NLNG x NLAT x NT) of maps whose longitude axis
// runs from XCB to XCE rotations; the densities scaled to the source surface.
inline void sheet_maps(float xcb, float xce, int nt, float* v, float* d) {
    using tomography::NLAT;
    using tomography::NLNG;
    const util::View<float, 3> vv(v, NLNG, NLAT, nt), dd(d, NLNG, NLAT, nt);
    const float rss = 15.0f * tomography::SOLAR_RADIUS_AU;
    const float den_ss = 1.0f / (rss * rss); // 1 AU density scale at the source surface
    for (int t = 1; t <= nt; ++t)
        for (int j = 1; j <= NLAT; ++j)
            for (int i = 1; i <= NLNG; ++i) {
                const float xc = xce - static_cast<float>(i - 1) / (NLNG - 1) * (xce - xcb);
                const float lng = 6.2831853f * (1.0f - (xc - std::floor(xc)));
                const float lat = -90.0f + 20.0f * static_cast<float>(j - 1);
                const float sheet = 25.0f * std::sin(lng + 0.04f * static_cast<float>(t));
                const float band = std::exp(-std::pow((lat - sheet) / 25.0f, 2.0f));
                vv(i, j, t) = 760.0f - 420.0f * band;
                dd(i, j, t) = (2.5f + 9.0f * band) * den_ss;
            }
}

} // namespace hv::bench
