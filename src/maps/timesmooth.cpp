// timesmooth: Gaussian smoothing and hole filling of a map series along time.
#include "maps/timesmooth.h"

#include "util/badvalue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace hv::maps {

namespace {
// Weights of the offsets held in a table on the stack; a longer series (far
// beyond any time grid of the reconstruction) evaluates the weights of the
// further offsets where they are used.
constexpr int kWeightTable = 256;
} // namespace

void timesmooth(int nlng, int nlat, int ntim, float* z, TimeSmoothMode mode, float twidth,
                float tcut, float* ztmp) {
    if (nlng <= 0 || nlat <= 0 || ntim <= 0) return;
    if (mode != TimeSmoothMode::valid_points && mode != TimeSmoothMode::holes)
        return; // no point would change

    const float bad = util::badr4();
    const float c = std::max(tcut, 0.11f);
    const float q = 1.0f / (c * c);
    const float tw2 = twidth * twidth;

    // Admitted offsets are 1..nmax: n^2/TWIDTH^2 grows with n, so the first
    // offset that fails the cut-off ends the range (TWIDTH = 0 admits none).
    int nmax = 0;
    while (nmax < ntim - 1) {
        const float n = static_cast<float>(nmax + 1);
        if (!(n * n / tw2 <= q)) break;
        ++nmax;
    }
    std::array<float, kWeightTable + 1> gtab{};
    for (int n = 1; n <= std::min(nmax, kWeightTable); ++n) {
        const float fn = static_cast<float>(n);
        gtab[static_cast<std::size_t>(n)] = std::exp(-(fn * fn / tw2));
    }

    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(nlng) * nlat;
    const std::ptrdiff_t colsize = static_cast<std::ptrdiff_t>(nlat) * ntim;
    const bool fill_only = mode == TimeSmoothMode::holes;

    // Each column copies its own points into its own block of ZTMP, time
    // fastest, and writes only its own points of Z: the iterations share no
    // written data.
#pragma omp parallel for schedule(static)
    for (int j = 0; j < nlng; ++j) {
        float* col = ztmp + j * colsize;
        for (int i = 0; i < nlat; ++i) {
            const float* zp = z + j + static_cast<std::ptrdiff_t>(i) * nlng;
            float* s = col + static_cast<std::ptrdiff_t>(i) * ntim;
            for (int k = 0; k < ntim; ++k) s[k] = zp[k * plane];
        }
        for (int i = 0; i < nlat; ++i) {
            const float* s = col + static_cast<std::ptrdiff_t>(i) * ntim;
            float* zp = z + j + static_cast<std::ptrdiff_t>(i) * nlng;
            for (int k = 0; k < ntim; ++k) {
                if ((s[k] == bad) != fill_only) continue; // a point this mode leaves alone
                float sum = 0.0f, wsum = 0.0f;
                const int nlast =
                    std::min(nmax, std::max(k, ntim - 1 - k)); // farther offsets leave the series
                for (int n = 1; n <= nlast; ++n) {
                    const bool lo = k - n >= 0 && s[k - n] != bad;
                    const bool hi = k + n < ntim && s[k + n] != bad;
                    if (!lo && !hi) continue;
                    float g;
                    if (n <= kWeightTable) {
                        g = gtab[static_cast<std::size_t>(n)];
                    } else {
                        const float fn = static_cast<float>(n);
                        g = std::exp(-(fn * fn / tw2));
                    }
                    if (lo) {
                        wsum += g;
                        sum += g * s[k - n];
                    }
                    if (hi) {
                        wsum += g;
                        sum += g * s[k + n];
                    }
                }
                if (s[k] != bad) {
                    sum += s[k];
                    wsum += 1.0f;
                }
                zp[k * plane] = wsum != 0.0f ? sum / wsum : bad;
            }
        }
    }
}

} // namespace hv::maps
