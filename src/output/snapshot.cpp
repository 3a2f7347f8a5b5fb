// Output times, the Earth's position on the Carrington clock, and the sampling
// of the outflow model and the maps that every 3D writer does.
#include "output/snapshot.h"

#include "orbits/earth.h"
#include "time/carrington.h"
#include "tomography/resample.h"
#include "util/badvalue.h"
#include "util/interp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hv::output {

double output_time(const tomography::TimeGrid& grid, int k, int j, int s) {
    return grid.xcintd(k) + (j - 1) * (grid.xcintd(k + 1) - grid.xcintd(k)) / s;
}

float earth_xc(const Write3dRun& run, const tomography::TimeGrid& grid, double t) {
    return time::xmap_sc_pos8(orbits::earth8, grid.iyrb, t, run.ncar, run.jdcar);
}

float latitude_of(int j, int nlat) {
    return (static_cast<float>(j - 1) * 2.0f / static_cast<float>(nlat - 1) - 1.0f) * 90.0f;
}

SnapshotSampler::SnapshotSampler(const Write3dRun& run, const tomography::TimeGrid& grid,
                                 const Write3dModel& model, int nmax)
    : run_(run), grid_(grid), model_(model) {
    const std::size_t n = static_cast<std::size_t>(nmax);
    for (auto* v : {&out_.dxc, &out_.dlat, &out_.dt, &out_.ddf, &out_.dvf, &out_.ds, &out_.vs,
                    &out_.ed, &out_.ev, &lat_, &r_, &xcf_, &lf_})
        v->resize(n);
    t_.resize(n);
    tf_.resize(n);
    lines_.resize(std::size_t(8 * 8) * std::size_t(std::max(run.nlng, 0)));
}

namespace {

using tomography::kSampleEps;

// Four lanes of floats: the arrays sampled at one point sit side by side, so
// that each corner of a cell is one load, one product and one sum for all of
// them. Lane arithmetic is the IEEE single arithmetic of the scalar code.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The running sums of flint over the corners of a cell, for four arrays at
// once. A corner of weight zero adds +0 in place of being skipped, which
// leaves a sum unchanged (a sum that starts at +0 never becomes -0), and its
// value is not looked at; a bad value at any other corner makes that lane's
// result bad. Values known to be finite and good (CHECK false) need neither:
// their zero-weight products are zeros.
template <bool Check> struct Lanes {
    F4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
    I4 bad = {0, 0, 0, 0};
    void add(F4 w, F4 v, F4 badv) {
        if constexpr (Check) {
            const I4 live = w != F4{0.0f, 0.0f, 0.0f, 0.0f};
            bad |= (v == badv) & live;
            sum += reinterpret_cast<F4>(reinterpret_cast<I4>(w * v) & live);
        } else {
            (void)badv;
            sum += w * v;
        }
    }
    float result(int lane, float badval) const {
        if constexpr (Check) return bad[lane] ? badval : sum[lane];
        (void)badval;
        return sum[lane];
    }
};

// Whether every value of F[0..N-1] is finite and not BAD.
bool clean(const float* f, std::size_t n, float bad) {
    bool ok = true;
    for (std::size_t q = 0; q < n; ++q) ok &= std::isfinite(f[q]) && f[q] != bad;
    return ok;
}

inline F4 splat(float x) { return F4{x, x, x, x}; }

// One axis of a cell: its factors {1 - fraction, fraction} and the 0-based
// index of its lower corner.
struct Axis {
    float g[2];
    std::ptrdiff_t lower;
};
inline Axis axis_of(int nd, float pos) {
    int b = 0;
    float a = 0.0f;
    util::flint_cell(nd, pos, kSampleEps, b, a);
    return {{1.0f - a, a}, b - 1};
}

} // namespace

// The model along a row: the row's latitude, distance and day fix its cell
// on three of the four axes, so only the column moves. The eight corners of
// those axes are copied as lines along the longitude, the five arrays side by
// side, when the row enters another cell; the corners whose factor is zero
// drop out for the whole row. The weight of a corner is formed as flint forms
// it, the column's factor first: ((g0 * f1) * f2) * f3.
void SnapshotSampler::prepare_row(const tomography::MapStep& step, float lat, float r) {
    const int nlng = run_.nlng, nlat = run_.nlat, nrad = run_.nrad, nt = grid_.nt;
    const std::ptrdiff_t s1 = nlng, s2 = s1 * nlat, s3 = s2 * nrad, size = s3 * nt;
    const float row = tomography::map_row(lat, nlat);
    const float level = tomography::model_level(r, run_.r0, run_.dr);
    nline_ = -1; // the row lies outside the grid
    lines_clean_ = true;
    if (!(util::flint_inside(nlat, row) && util::flint_inside(nrad, level) &&
          util::flint_inside(nt, step.tau)))
        return;
    const Axis x1 = axis_of(nlat, row), x2 = axis_of(nrad, level), x3 = axis_of(nt, step.tau);
    const std::ptrdiff_t tail = x1.lower * s1 + x2.lower * s2 + x3.lower * s3;
    if (tail != lines_tail_) {
        const float* arrays[5] = {model_.xcshift, model_.xcshift + size, model_.xcshift + 2 * size,
                                  model_.ddfact, model_.dvfact};
        for (int c = 0; c < 8; ++c) {
            const std::ptrdiff_t base = tail + (c & 1) * s1 + ((c >> 1) & 1) * s2 + (c >> 2) * s3;
            float* line = lines_.data() + std::ptrdiff_t(c) * nlng * 8;
            for (int i = 0; i < nlng; ++i) {
                float* q = line + 8 * i;
                for (int a = 0; a < 5; ++a) q[a] = arrays[a][base + i];
                q[5] = q[6] = q[7] = 0.0f;
            }
            line_clean_[c] = clean(line, std::size_t(nlng) * 8, util::badr4());
        }
        lines_tail_ = tail;
    }
    nline_ = 0;
    for (int c = 0; c < 8; ++c) {
        const float f1 = x1.g[c & 1], f2 = x2.g[(c >> 1) & 1], f3 = x3.g[c >> 2];
        if (f1 == 0.0f || f2 == 0.0f || f3 == 0.0f) continue;
        f1_[nline_] = f1;
        f2_[nline_] = f2;
        f3_[nline_] = f3;
        line_of_[nline_] = c;
        lines_clean_ = lines_clean_ && line_clean_[c];
        ++nline_;
    }
}

// The column of each point of the row in the map of the row's step; the rows
// of a snapshot share their points and their day, so the columns are found
// again only when those change.
void SnapshotSampler::prepare_columns(const tomography::MapStep& step, std::span<const float> xc) {
    const std::size_t n = xc.size();
    if (cols_ready_ && step.xb == col_xb_ && step.xe == col_xe_ && col_xc_.size() == n &&
        std::memcmp(col_xc_.data(), xc.data(), n * sizeof(float)) == 0)
        return;
    const int nlng = run_.nlng;
    col_xc_.assign(xc.begin(), xc.end());
    col_lower_.resize(n);
    col_g_.resize(2 * n);
    for (std::size_t p = 0; p < n; ++p) {
        const float col = tomography::map_column(step, xc[p], nlng);
        col_lower_[p] = -1;
        if (!util::flint_inside(nlng, col)) continue;
        const Axis x0 = axis_of(nlng, col);
        col_lower_[p] = static_cast<std::int32_t>(x0.lower);
        col_g_[2 * p] = x0.g[0];
        col_g_[2 * p + 1] = x0.g[1];
    }
    col_xb_ = step.xb;
    col_xe_ = step.xe;
    cols_ready_ = true;
}

// The maps with their values side by side: density, velocity, then the
// crossing maps where given (0 otherwise), one group of four per element.
void SnapshotSampler::prepare_maps(const float* anmapd, const float* anmapv) {
    if (maps_ready_ && anmapd == anmapd_ && anmapv == anmapv_) return;
    const std::size_t nmap =
        std::size_t(run_.nlng) * std::size_t(run_.nlat) * std::size_t(grid_.nt);
    maps4_.resize(4 * nmap);
    for (std::size_t q = 0; q < nmap; ++q) {
        float* g = maps4_.data() + 4 * q;
        g[0] = model_.dmap[q];
        g[1] = model_.vmap[q];
        g[2] = anmapd ? anmapd[q] : 0.0f;
        g[3] = anmapv ? anmapv[q] : 0.0f;
    }
    // A cell is clean when none of its eight corners holds a bad or infinite
    // value; the cells are indexed by their lower corner.
    const std::size_t m1 = std::size_t(run_.nlng), m2 = m1 * std::size_t(run_.nlat);
    std::vector<std::uint8_t> good(nmap);
    for (std::size_t q = 0; q < nmap; ++q)
        good[q] = clean(maps4_.data() + 4 * q, 4, util::badr4()) ? 1 : 0;
    cell_clean_.assign(nmap, 0);
    for (std::size_t q = 0; q + m2 + m1 + 1 < nmap; ++q)
        cell_clean_[q] = good[q] & good[q + 1] & good[q + m1] & good[q + m1 + 1] & good[q + m2] &
                         good[q + m2 + 1] & good[q + m2 + m1] & good[q + m2 + m1 + 1];
    anmapd_ = anmapd;
    anmapv_ = anmapv;
    maps_ready_ = true;
}

const SampledRow& SnapshotSampler::row(double t, float xcb, float xce, std::span<const float> xc,
                                       float lat, float r, const float* anmapd,
                                       const float* anmapv) {
    const int nlng = run_.nlng, nlat = run_.nlat, nrad = run_.nrad, nt = grid_.nt;
    // Axes of a single point drop out of flint's corner loop; such grids take
    // the general path.
    if (nlng < 2 || nlat < 2 || nrad < 2 || nt < 2)
        return row_general(t, xcb, xce, xc, lat, r, anmapd, anmapv);

    const tomography::MapStep step =
        tomography::map_step(grid_.xcbe.data(), grid_.xctbeg, grid_.xctend, nt, t);
    prepare_row(step, lat, r);
    prepare_columns(step, xc);
    prepare_maps(anmapd, anmapv);
    // Lines without bad or infinite values skip the checks for them.
    if (lines_clean_)
        sample_points<false>(t, xcb, xce, xc, lat, anmapd, anmapv);
    else
        sample_points<true>(t, xcb, xce, xc, lat, anmapd, anmapv);
    return out_;
}

template <bool CheckModel>
void SnapshotSampler::sample_points(double t, float xcb, float xce, std::span<const float> xc,
                                    float lat, const float* anmapd, const float* anmapv) {
    const int nlng = run_.nlng, nlat = run_.nlat, nt = grid_.nt;
    const float bad = util::badr4();
    const F4 badv = splat(bad);
    const int n = static_cast<int>(xc.size());
    const float* xcbe = grid_.xcbe.data();
    const int nline = nline_;
    const std::ptrdiff_t m1 = nlng, m2 = m1 * nlat;
    // The factors of the row's axes by line, four lines a group.
    const F4 f1[2] = {load4(f1_), load4(f1_ + 4)}, f2[2] = {load4(f2_), load4(f2_ + 4)},
             f3[2] = {load4(f3_), load4(f3_ + 4)};
    const int ngroup = nline > 4 ? 2 : 1;

    for (int p = 0; p < n; ++p) {
        // The five model quantities.
        float v5[5];
        const std::int32_t lower = col_lower_[std::size_t(p)];
        if (nline >= 0 && lower >= 0) {
            const F4 g0 = splat(col_g_[2 * std::size_t(p)]),
                     g1 = splat(col_g_[2 * std::size_t(p) + 1]);
            float w[2][8];
            for (int h = 0; h < ngroup; ++h) {
                const F4 w0 = ((g0 * f1[h]) * f2[h]) * f3[h];
                const F4 w1 = ((g1 * f1[h]) * f2[h]) * f3[h];
                std::memcpy(&w[0][4 * h], &w0, sizeof w0);
                std::memcpy(&w[1][4 * h], &w1, sizeof w1);
            }
            Lanes<CheckModel> lo, hi;
            const float* base = lines_.data() + 8 * std::ptrdiff_t(lower);
            for (int l = 0; l < nline; ++l) {
                const float* q = base + std::ptrdiff_t(line_of_[l]) * nlng * 8;
                const F4 w0 = splat(w[0][l]), w1 = splat(w[1][l]);
                lo.add(w0, load4(q), badv);
                hi.add(w0, load4(q + 4), badv);
                lo.add(w1, load4(q + 8), badv);
                hi.add(w1, load4(q + 12), badv);
            }
            for (int a = 0; a < 4; ++a) v5[a] = lo.result(a, bad);
            v5[4] = hi.result(0, bad);
        } else {
            for (float& x : v5) x = bad;
        }
        out_.dxc[p] = v5[0];
        out_.dlat[p] = v5[1];
        out_.dt[p] = v5[2];
        out_.ddf[p] = v5[3];
        out_.dvf[p] = v5[4];
    }

    // The maps at the foot-points, in a loop of their own: each loop's body
    // is short enough for the processor to overlap the sums of consecutive
    // points. A foot-point whose offset the model could not give is unknown:
    // the values there are not taken from some clamped neighbour.
    for (int p = 0; p < n; ++p) {
        const float dxc = out_.dxc[std::size_t(p)], dlat = out_.dlat[std::size_t(p)],
                    dt = out_.dt[std::size_t(p)];
        float m4[4] = {bad, bad, bad, bad};
        const bool known = dxc != bad && dlat != bad && dt != bad;
        if (known) {
            const float xcf = std::max(xcb, std::min(xce, xc[p] + dxc));
            const float lf = lat + dlat;
            const double tf =
                std::max(grid_.xctbeg, std::min(grid_.xctend, t + static_cast<double>(dt)));
            const tomography::MapStep st =
                tomography::map_step(xcbe, grid_.xctbeg, grid_.xctend, nt, tf);
            const float fcol = tomography::map_column(st, xcf, nlng);
            const float frow = tomography::map_row(lf, nlat);
            if (util::flint_inside(nlng, fcol) && util::flint_inside(nlat, frow) &&
                util::flint_inside(nt, st.tau)) {
                const Axis y0 = axis_of(nlng, fcol), y1 = axis_of(nlat, frow),
                           y2 = axis_of(nt, st.tau);
                // Corner c has bit k set on the upper side of axis k; its
                // weight is (g0 * g1) * g2, as flint forms it.
                float w01[4], w[8];
                for (int c = 0; c < 4; ++c) w01[c] = y0.g[c & 1] * y1.g[c >> 1];
                for (int c = 0; c < 8; ++c) w[c] = w01[c & 3] * y2.g[c >> 2];
                const std::ptrdiff_t cell = y0.lower + y1.lower * m1 + y2.lower * m2;
                const float* g = maps4_.data() + 4 * cell;
                const std::ptrdiff_t off[8] = {
                    0, 4, 4 * m1, 4 * m1 + 4, 4 * m2, 4 * m2 + 4, 4 * (m2 + m1), 4 * (m2 + m1) + 4};
                if (cell_clean_[std::size_t(cell)]) {
                    Lanes<false> acc;
                    for (int c = 0; c < 8; ++c) acc.add(splat(w[c]), load4(g + off[c]), badv);
                    for (int a = 0; a < 4; ++a) m4[a] = acc.result(a, bad);
                } else {
                    Lanes<true> acc;
                    for (int c = 0; c < 8; ++c) acc.add(splat(w[c]), load4(g + off[c]), badv);
                    for (int a = 0; a < 4; ++a) m4[a] = acc.result(a, bad);
                }
            }
        }
        out_.ds[p] = m4[0];
        out_.vs[p] = m4[1];
        // Crossing maps not asked for are still bad where the foot-point is
        // unknown.
        if (anmapd || !known) out_.ed[p] = m4[2];
        if (anmapv || !known) out_.ev[p] = m4[3];
    }
}

const SampledRow& SnapshotSampler::row_general(double t, float xcb, float xce,
                                               std::span<const float> xc, float lat, float r,
                                               const float* anmapd, const float* anmapv) {

    const float bad = util::badr4();
    const int n = static_cast<int>(xc.size());
    const int nt = grid_.nt;
    const float* xcbe = grid_.xcbe.data();
    std::fill_n(t_.begin(), n, t);
    std::fill_n(lat_.begin(), n, lat);
    std::fill_n(r_.begin(), n, r);

    // The five model quantities share one position on the grid.
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(run_.nlng) * run_.nlat * run_.nrad * nt;
    tomography::Get4dArrays a;
    a.count = 5;
    const float* arrays[] = {model_.xcshift, model_.xcshift + size, model_.xcshift + 2 * size,
                             model_.ddfact, model_.dvfact};
    float* outs[] = {out_.dxc.data(), out_.dlat.data(), out_.dt.data(), out_.ddf.data(),
                     out_.dvf.data()};
    for (int i = 0; i < a.count; ++i) {
        a.arrays[i] = arrays[i];
        a.out[i] = outs[i];
    }
    tomography::get4dvals(a, xcbe, grid_.xctbeg, grid_.xctend, run_.r0, run_.dr, run_.nlng,
                          run_.nlat, run_.nrad, nt, n, t_.data(), xc.data(), lat_.data(),
                          r_.data());

    for (int p = 0; p < n; ++p) {
        const float dxc = out_.dxc[p], dlat = out_.dlat[p], dt = out_.dt[p];
        xcf_[p] = std::max(xcb, std::min(xce, xc[p] + dxc));
        lf_[p] = lat + dlat;
        tf_[p] = std::max(grid_.xctbeg, std::min(grid_.xctend, t + static_cast<double>(dt)));
    }
    const int nlng = run_.nlng, nlat = run_.nlat;
    tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, model_.dmap, n,
                          xcf_.data(), lf_.data(), tf_.data(), out_.ds.data());
    tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, model_.vmap, n,
                          xcf_.data(), lf_.data(), tf_.data(), out_.vs.data());
    if (anmapd)
        tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, anmapd, n,
                              xcf_.data(), lf_.data(), tf_.data(), out_.ed.data());
    if (anmapv)
        tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, anmapv, n,
                              xcf_.data(), lf_.data(), tf_.data(), out_.ev.data());

    // An offset the model could not give leaves the foot-point unknown: the
    // values there are not taken from some clamped neighbour.
    for (int p = 0; p < n; ++p) {
        if (out_.dxc[p] != bad && out_.dlat[p] != bad && out_.dt[p] != bad) continue;
        out_.ds[p] = out_.vs[p] = out_.ed[p] = out_.ev[p] = bad;
    }
    return out_;
}

} // namespace hv::output
