// fillmapols: the anti-Earth column fill and the limits far from the Earth.
#include "maps/antiearth.h"

#include "util/array.h"
#include "util/badvalue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace hv::maps {

namespace {

float gauss(float x) {
    const float e = x * x;
    return e > 50.0f ? 0.0f : std::exp(-e);
}

} // namespace

void fillmapols(AntiEarthMode mode, const float* xcbe, const float* xcint, int nlng, int nlat,
                int /*ntim*/, int k, int /*nlng2*/, float rrs, float speed, float xwid, float aemax,
                float aemin, float aeang, float* maps) {
    if (mode != AntiEarthMode::holes && mode != AntiEarthMode::clip) return;
    const float bad = util::badr4();
    const float xcb = xcbe[2 * (k - 1)], xce = xcbe[2 * (k - 1) + 1];
    const util::View<float, 2> z(maps + static_cast<std::ptrdiff_t>(k - 1) * nlng * nlat, nlng,
                                 nlat);

    // The Earth's longitude at the middle of the interval, moved back by the
    // time the wind needs from RRS to 0.8 AU (4 days per AU at 400 km/s, 25.38
    // days per rotation).
    float xm = (xcint[k - 1] + xcint[k]) * 0.5f;
    if (speed != 0.0f) xm = xm - ((0.8f - rrs) * ((400.0f / speed) * 4.0f)) / 25.38f;
    // A map narrower than one rotation is taken as one rotation.
    const int nrot = std::max(1, static_cast<int>(0.1f - xcb + xce));
    const int l = nlng / nrot;
    // Columns are counted from the map's start: a non-negative value rounded half up.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int g = static_cast<int>((xce - xm) * static_cast<float>(l) + 0.5f);

    if (mode == AntiEarthMode::holes) {
        const int h = l / 2;
        const int centres[2] = {g - h + 1, g + h};
        const float w1 = gauss(1.0f / xwid), w2 = gauss(2.0f / xwid);
        const auto inside = [nlng](int c) { return c >= 1 && c <= nlng; };
#pragma omp parallel for schedule(static)
        for (int i = 1; i <= nlat; ++i) {
            for (int c : centres) {
                if (!inside(c)) continue;
                float wsum = 0.0f, sum = 0.0f;
                const int cols[4] = {c - 1, c + 1, c - 2, c + 2};
                const float wts[4] = {w1, w1, w2, w2};
                for (int n = 0; n < 4; ++n) {
                    if (!inside(cols[n]) || z(cols[n], i) == bad) continue;
                    wsum += wts[n];
                    sum += wts[n] * z(cols[n], i);
                }
                if (wsum == 0.0f) continue;
                const float mean = sum / wsum;
                // Column C - 1 serves as a neighbour when valid and as a
                // target when bad; it is read above before it is written.
                for (int t : {c - 1, c})
                    if (inside(t) && z(t, i) == bad) z(t, i) = mean;
            }
        }
        return;
    }

    // A non-negative column count rounded half up.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int d = static_cast<int>(0.5f + static_cast<float>(l) * aeang / 360.0f);
    for (int i = 1; i <= nlat; ++i) {
        for (int c = 1; c <= nlng; ++c) {
            if (c >= g - d && c <= g + d) continue;
            float& v = z(c, i);
            if (v != bad) v = std::min(aemax, std::max(aemin, v));
        }
    }
}

} // namespace hv::maps
