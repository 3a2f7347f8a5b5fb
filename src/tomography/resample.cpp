// copyvtovdn, copydtodvn, get3dtval and get4dval: map series between time
// grids and bad-aware sampling of maps and model arrays.
#include "tomography/resample.h"

#include "util/array.h"
#include "util/badvalue.h"
#include "util/interp.h"

#include <cmath>
#include <cstddef>

namespace hv::tomography {

namespace {

constexpr float EPS = kSampleEps;

// Each cell (i, j) has its time series copied into SERIES and sampled at the days of the NTT
// target steps; with FILL_IN_TIME, cells still bad afterwards get a Gaussian-in-time mean.
// SCRATCH2D must hold NLNG x NTT values and SERIES NTS values.
void resample_series(ResampleMode mode, double xctbegt, double xctendt, double xctbegs,
                     double xctends, int nlng, int nlat, int nts, int ntt, float cnst,
                     const float* src, float* dst, float* scratch2d, float* series) {
    const float bad = util::badr4();
    const util::View<const float, 3> s(src, nlng, nlat, nts);
    const util::View<float, 3> d(dst, nlng, nlat, ntt);
    const util::View<float, 2> row(scratch2d, nlng, ntt);
    // Both spans are in days and both grids put step 1 at the span's start and the last step at
    // its end, so a step's day is a linear function of its index.
    const double spant = xctendt - xctbegt;
    const double spans = xctends - xctbegs;
    // Day of target step t (1-based).
    auto target_day = [&](int t) {
        return xctbegt + static_cast<double>(t - 1) / static_cast<double>(ntt - 1) * spant;
    };

    for (int j = 1; j <= nlat; ++j)
        for (int i = 1; i <= nlng; ++i) {
            for (int k = 1; k <= nts; ++k) series[k - 1] = s(i, j, k);
            for (int t = 1; t <= ntt; ++t) {
                // Converts target day to a fractional source index. For example, with NTS = 5, a
                // target day halfway through the source span gives q = 0.5 and x = 4 * 0.5 + 1 =
                // 3, the third source map.
                const float q =
                    static_cast<float>(target_day(t) - xctbegs) / static_cast<float>(spans);
                const float x = static_cast<float>(nts - 1) * q + 1.0f;
                d(i, j, t) = util::flint(-1, &nts, series, &x, EPS);
            }
        }
    // Without the fill, cells that interpolation left bad stay bad in DST.
    if (mode != ResampleMode::fill_in_time) return;

    // Cells still without a value: a Gaussian-in-time mean of the cell's valid
    // source values. The source is only read, so a row's results can be
    // collected first and written into its holes afterwards.
    const float steps_per_day = static_cast<float>(ntt - 1) / static_cast<float>(spant);
    for (int j = 1; j <= nlat; ++j) {
        for (int t = 1; t <= ntt; ++t) {
            const double tt = target_day(t);
            for (int i = 1; i <= nlng; ++i) {
                if (d(i, j, t) != bad) continue;
                float sw = 0.0f;
                float sv = 0.0f;
                for (int k = 1; k <= nts; ++k) {
                    const float v = s(i, j, k);
                    if (v == bad) continue;
                    const double ts =
                        xctbegs + static_cast<double>(k - 1) / static_cast<double>(nts - 1) * spans;
                    // a is the source step's distance from the target day, measured in target
                    // steps and scaled by CNST. For example, CNST = 0.5 and a source value two
                    // target steps away give a = 1 and weight exp(-1), about 0.37.
                    const float a = cnst * static_cast<float>(ts - tt) * steps_per_day;
                    // Values with a squared distance of 50 or more are skipped, because exp(-50)
                    // is negligible next to the nearer terms.
                    if (a * a >= 50.0f) continue;
                    const float w = std::exp(-a * a);
                    sw += w;
                    sv += w * v;
                }
                // If no valid source value lies within reach, the cell keeps the bad value.
                row(i, t) = sw > 0.0f ? sv / sw : bad;
            }
        }
        for (int t = 1; t <= ntt; ++t)
            for (int i = 1; i <= nlng; ++i)
                if (d(i, j, t) == bad) d(i, j, t) = row(i, t);
    }
}

// Fractional time index of day T, and the column and row of a point in the
// map of its nearest step.
struct MapPosition {
    float tau;
    float col;
    float row;
};
// Takes the fractional time index from the step that map_step finds for day T. The column comes
// from that step's longitude range, and the row from the latitude alone.
MapPosition map_position(const float* xcbe, double xctbeg, double xctend, int nlng, int nlat,
                         int nt, double t, float xc, float lat) {
    const MapStep s = map_step(xcbe, xctbeg, xctend, nt, t);
    return {s.tau, map_column(s, xc, nlng), map_row(lat, nlat)};
}

} // namespace

// Velocity map series use the same resampling and hole fill as density series; the two entry
// points differ only in name.
void copyvtovdn(ResampleMode mode, double xctbegt, double xctendt, double xctbegs, double xctends,
                int nlng, int nlat, int nts, int ntt, float cnst, const float* src, float* dst,
                float* scratch2d, float* series) {
    resample_series(mode, xctbegt, xctendt, xctbegs, xctends, nlng, nlat, nts, ntt, cnst, src, dst,
                    scratch2d, series);
}

void copydtodvn(ResampleMode mode, double xctbegt, double xctendt, double xctbegs, double xctends,
                int nlng, int nlat, int nts, int ntt, float cnst, const float* src, float* dst,
                float* scratch2d, float* series) {
    resample_series(mode, xctbegt, xctendt, xctbegs, xctends, nlng, nlat, nts, ntt, cnst, src, dst,
                    scratch2d, series);
}

// Each point m is placed at (column, row, fractional time) in the 3-D map series and interpolated
// there, so its time and position select both the map pair and the cell.
void get3dtval(const float* xcbe, double xctbeg, double xctend, int nlng, int nlat, int nt,
               const float* maps, int n, const float* xc, const float* lat, const double* t,
               float* out) {
    const int nd[3] = {nlng, nlat, nt};
    for (int m = 0; m < n; ++m) {
        const MapPosition p =
            map_position(xcbe, xctbeg, xctend, nlng, nlat, nt, t[m], xc[m], lat[m]);
        const float r[3] = {p.col, p.row, p.tau};
        out[m] = util::flint(-3, nd, maps, r, EPS);
    }
}

namespace {

// One point of get4dval: the position on the grid and its interpolation
// stencil are found once and applied to each of the K arrays; the result is
// that of flint on each array, bit for bit.
template <class Array, class Out>
void sample_point(const float* xcbe, double xctbeg, double xctend, float r0, float dr, int nlng,
                  int nlat, int nrad, int nt, double t, float xc, float lat, float r, int k,
                  Array array, Out out) {
    const int nd[4] = {nlng, nlat, nrad, nt};
    const MapPosition p = map_position(xcbe, xctbeg, xctend, nlng, nlat, nt, t, xc, lat);
    const float pos[4] = {p.col, p.row, model_level(r, r0, dr), p.tau};
    util::FlintStencil st;
    // When no stencil can be built for this position, each array falls back to a full flint call
    // at the same position.
    if (util::flint_stencil(-4, nd, pos, EPS, st)) {
        for (int a = 0; a < k; ++a) out(a) = util::flint_apply(st, array(a));
    } else {
        for (int a = 0; a < k; ++a) out(a) = util::flint(-4, nd, array(a), pos, EPS);
    }
}

} // namespace

// The K model arrays are stored one after another, each NLNG*NLAT*NRAD*nT long. The K results of
// point m are kept together in OUT: with K = 3, point m = 1 writes OUT[3..5].
void get4dval(int k, const float* xcbe, double xctbeg, double xctend, float r0, float dr, int nlng,
              int nlat, int nrad, int nt, const float* arrays, int n, const double* t,
              const float* xc, const float* lat, const float* r, float* out) {
    // The product is formed in ptrdiff_t so that the array size and the offsets a * size cannot
    // overflow int.
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(nlng) * nlat * nrad * nt;
    for (int m = 0; m < n; ++m) {
        float* o = out + static_cast<std::ptrdiff_t>(m) * k;
        sample_point(
            xcbe, xctbeg, xctend, r0, dr, nlng, nlat, nrad, nt, t[m], xc[m], lat[m], r[m], k,
            [&](int a) { return arrays + a * size; }, [&](int a) -> float& { return o[a]; });
    }
}

// This has the same sampling as get4dval, but the K arrays are separate pointers and the results
// are stored per array. Result i of point m goes to a.out[i][m], so each output row holds one
// quantity for all N points.
void get4dvals(const Get4dArrays& a, const float* xcbe, double xctbeg, double xctend, float r0,
               float dr, int nlng, int nlat, int nrad, int nt, int n, const double* t,
               const float* xc, const float* lat, const float* r) {
    for (int m = 0; m < n; ++m)
        sample_point(
            xcbe, xctbeg, xctend, r0, dr, nlng, nlat, nrad, nt, t[m], xc[m], lat[m], r[m], a.count,
            [&](int i) { return a.arrays[i]; }, [&](int i) -> float& { return a.out[i][m]; });
}

} // namespace hv::tomography
