// fillmapl, fillmaptn and fillwholet: closing holes from the same longitude in
// other rotations and from the same grid point at other times.
#include "maps/fillmap.h"

#include "util/array.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/interp.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace hv::maps {

namespace {

// exp(-x^2), taken as 0 once the exponent exceeds 50.
float gauss(float x) {
    const float e = x * x;
    return e > 50.0f ? 0.0f : std::exp(-e);
}

// Mean of the valid values of row I, false when the row has none.
bool row_mean(const util::View<float, 2>& zz, int nlng, int i, float bad, float& mean) {
    float sum = 0.0f;
    int n = 0;
    for (int j = 1; j <= nlng; ++j) {
        if (zz(j, i) == bad) continue;
        sum += zz(j, i);
        ++n;
    }
    if (n == 0) return false;
    mean = sum / static_cast<float>(n);
    return true;
}

} // namespace

void fillmapl(AlongMode mode, float xcb, float xce, int nlng, int nlat, float xwid, float* z) {
    const float bad = util::badr4();
    const util::View<float, 2> zz(z, nlng, nlat);

    if (mode == AlongMode::poles || mode == AlongMode::poles_where_middle) {
        const int mid = nlat / 2 + 1;
        for (int i : {1, nlat}) {
            float mean = 0.0f;
            if (!row_mean(zz, nlng, i, bad, mean)) continue;
            for (int j = 1; j <= nlng; ++j)
                if (mode == AlongMode::poles || zz(j, mid) != bad) zz(j, i) = mean;
        }
        return;
    }
    if (mode != AlongMode::holes && mode != AlongMode::mean) return;

    // A map narrower than one rotation would give no columns per rotation;
    // taken as one rotation, no point has a partner inside the map.
    const int nrot = std::max(1, static_cast<int>(xce + 0.1f - xcb));
    const int l = nlng / nrot;
    if (l < 1) return;

    // The weight of a partner m rotations away, the same for every point.
    float wrot[64];
    const int nw = std::min(nrot, 64);
    for (int m = 1; m <= nw; ++m) wrot[m - 1] = gauss(static_cast<float>(m * l) / xwid);

    for (int j = 1; j <= nlng; ++j) {
        for (int i = 1; i <= nlat; ++i) {
            const float t = zz(j, i);
            if (mode == AlongMode::holes) {
                if (t != bad) continue;
                float wsum = 0.0f, sum = 0.0f;
                for (int m = 1; m <= nrot; ++m) {
                    const float w = m <= nw ? wrot[m - 1] : gauss(static_cast<float>(m * l) / xwid);
                    for (int jj : {j + m * l, j - m * l}) {
                        if (jj < 1 || jj > nlng || zz(jj, i) == bad) continue;
                        wsum += w;
                        sum += w * zz(jj, i);
                    }
                }
                if (wsum != 0.0f) zz(j, i) = sum / wsum;
            } else {
                if (t == bad) continue;
                float sum = t;
                int n = 1;
                for (int m = 1; m <= nrot; ++m) {
                    for (int jj : {j + m * l, j - m * l}) {
                        if (jj < 1 || jj > nlng || zz(jj, i) == bad) continue;
                        sum += zz(jj, i);
                        ++n;
                    }
                }
                zz(j, i) = sum / static_cast<float>(n);
            }
        }
    }
}

void fillmaptn(int itime, const float* xcbe, int nlng, int nlat, int ntim, float twid, float* maps,
               float* row) {
    if (ntim < 1 || nlng < 1 || nlat < 1) return;
    const float bad = util::badr4();
    const util::View<const float, 2> xc(xcbe, 2, ntim);
    const util::View<float, 3> mp(maps, nlng, nlat, ntim);
    const std::ptrdiff_t mapsize = static_cast<std::ptrdiff_t>(nlng) * nlat;

    // Columns per rotation, from the range of map 1.
    const float xwid = static_cast<float>(nlng) / (xc(2, 1) - xc(1, 1));
    const bool one = itime >= 1 && itime <= ntim;
    const int kfirst = one ? itime : 1, klast = one ? itime : ntim;

    // Weights by time distance |k - l|, the same for every hole.
    constexpr int NW = 256;
    float wtime[NW];
    for (int d = 0; d < std::min(ntim, NW); ++d) wtime[d] = gauss(static_cast<float>(d) / twid);
    (void)row; // the values are read in place

    for (int j = 1; j <= nlng; ++j) {
        for (int i = 1; i <= nlat; ++i) {
            for (int k = kfirst; k <= klast; ++k) {
                if (mp(j, i, k) != bad) continue;
                fillmapl(AlongMode::holes, xc(1, k), xc(2, k), nlng, nlat, xwid,
                         maps + (k - 1) * mapsize);

                // Whatever the rotations gave, the point takes the mean over
                // the other times. Each map's own Carrington range puts the
                // point at column j itself, so the value at the point is the
                // grid value (linear interpolation at a grid position).
                float wsum = 0.0f, sum = 0.0f;
                for (int l = 1; l <= ntim; ++l) {
                    if (l == k) continue;
                    const float v = mp(j, i, l);
                    if (v == bad) continue;
                    const int d = std::abs(k - l);
                    const float w = d < NW ? wtime[d] : gauss(static_cast<float>(d) / twid);
                    wsum += w;
                    sum += w * v;
                }
                mp(j, i, k) = wsum != 0.0f ? sum / wsum : bad;
            }
        }
    }
}

void fillwholet(MapName name, int iter, int niter, const float* xcbe, int nlng, int nlat, int ntim,
                float twid, float* maps, float* row) {
    const float bad = util::badr4();
    const int mapsize = nlng * nlat;
    const bool announce = iter == 0 || niter == iter + 1;
    // The middle maps first, so that an empty map near the ends can draw on
    // maps filled just before.
    for (int k1 = ntim - ntim / 2, k2 = ntim / 2 + 1; k2 <= ntim; --k1, ++k2) {
        // For an odd series the middle map is its own partner: visited once.
        const int ks[2] = {k1, k2};
        for (int n = 0; n < (k1 == k2 ? 1 : 2); ++n) {
            const int k = ks[n];
            float zmin = 0.0f, zmax = 0.0f;
            util::arrr4getminmax(mapsize, maps + static_cast<std::ptrdiff_t>(k - 1) * mapsize, zmin,
                                 zmax);
            if (zmax != bad) continue;
            if (announce)
                util::console_out() << (name == MapName::density ? "All bad values in DMAP nT ="
                                                                 : "All bad values in VMAP nT =")
                                    << ' ' << k << '\n';
            fillmaptn(k, xcbe, nlng, nlat, ntim, twid, maps, row);
        }
    }
}

} // namespace hv::maps
