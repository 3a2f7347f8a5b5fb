// mapgrid: box averaging of observations into one source-surface map.
#include "maps/mapgrid.h"

#include "util/array.h"
#include "util/arrays.h"
#include "util/badvalue.h"

#include <algorithm>
#include <cmath>

namespace hv::maps {

void mapgrid(float xcb, float xce, float& ylb, float& yle, int& nc, BadObservations bad_obs, int n,
             const float* x, const float* y, const float* z, MapGridAveraging /*averaging*/,
             float dav, int nlng, int nlat, float* map, float* dev, float* cnt, float& mapmin,
             float& mapmax, float& devmin, float& devmax) {
    // Returns before the clamping, so with no observations YLB, YLE, NC and the three arrays are
    // left as they were.
    if (n <= 0) return;

    ylb = std::clamp(ylb, -90.0f, 90.0f);
    yle = std::clamp(yle, -90.0f, 90.0f);
    nc = std::max(nc, 1);

    const int npoints = nlng * nlat;
    // All three arrays serve as accumulators (sum, sum of squares, count) until the last loop
    // turns them into mean and deviation, so they must start at zero.
    std::fill_n(map, npoints, 0.0f);
    std::fill_n(dev, npoints, 0.0f);
    std::fill_n(cnt, npoints, 0.0f);
    const util::View<float, 2> m(map, nlng, nlat), d(dev, nlng, nlat), c(cnt, nlng, nlat);

    const float bad = util::badr4();
    // Grid steps in the Carrington variable and in latitude; both end columns and both end rows
    // are grid points.
    const float dx = (xce - xcb) / static_cast<float>(nlng - 1);
    const float dy = (yle - ylb) / static_cast<float>(nlat - 1);
    // A non-negative width in steps rounded half up.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int w = static_cast<int>(dav + 0.5f);
    const bool skip_bad = bad_obs == BadObservations::skipped;

    for (int k = 0; k < n; ++k) {
        if (skip_bad && z[k] == bad) continue;
        // Nearest row to the observation: y = ylb gives row 1, y = yle gives row nlat.
        const int r = static_cast<int>(std::lround((y[k] - ylb) / dy + 1.0f));
        // The integer window only bounds the search and the distance test below decides. With DAV
        // = 1.5, w = 2, and a row two steps from r lies at least 1.5 steps from y, so the strict
        // test rejects it.
        const int j1 = std::max(r - w, 1), j2 = std::min(r + w, nlat);
        for (int rot = 0; rot < nc; ++rot) {
            // The observation seen one rotation earlier for every further rotation.
            const float xk = x[k] - static_cast<float>(rot);
            // Columns run backwards: xk = xcb gives column nlng, xk = xce gives column nlng -
            // (nlng - 1) = 1.
            const int col =
                static_cast<int>(std::lround(static_cast<float>(nlng) - (xk - xcb) / dx));
            const int i1 = std::max(col - w, 1), i2 = std::min(col + w, nlng);
            for (int j = j1; j <= j2; ++j) {
                if (!(std::fabs(y[k] - (ylb + static_cast<float>(j - 1) * dy)) < dy * dav))
                    continue;
                for (int i = i1; i <= i2; ++i) {
                    // Carrington value of column i, on the same reversed axis as the column found
                    // above.
                    const float xci = xcb + static_cast<float>(nlng - i) * dx;
                    if (!(std::fabs(xk - xci) < dx * dav)) continue;
                    m(i, j) += z[k];
                    d(i, j) += z[k] * z[k];
                    c(i, j) += 1.0f;
                }
            }
        }
    }

    for (int j = 1; j <= nlat; ++j) {
        for (int i = 1; i <= nlng; ++i) {
            if (c(i, j) >= 1.0f) {
                m(i, j) /= c(i, j);
                // Deviation as the square root of the mean of squares minus the squared mean; the
                // max with 0 keeps float rounding from giving a negative radicand when all values
                // are equal.
                d(i, j) = std::sqrt(std::max(0.0f, d(i, j) / c(i, j) - m(i, j) * m(i, j)));
            } else {
                m(i, j) = bad;
                d(i, j) = bad;
            }
        }
    }
    util::arrr4getminmax(-npoints, map, mapmin, mapmax);
    util::arrr4getminmax(-npoints, dev, devmin, devmax);
}

} // namespace hv::maps
