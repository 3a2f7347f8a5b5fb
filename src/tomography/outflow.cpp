// mkshiftdn0n: the kinematic outflow model of one time grid, built level by
// level from the source surface outward.
#include "tomography/outflow.h"

#include "maps/smoothing.h"
#include "maps/timesmooth.h"
#include "util/array.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/interp.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <omp.h>

namespace hv::tomography {

namespace {

// A travel of dR AU at v km/s takes 1731.4573*dR/v days (1 AU/day = 1731.4573
// km/s) and, with the sidereal period of 25.38 days, shifts the Carrington
// variable by 68.22133*dR/v rotations.
constexpr float KMS_PER_AU_DAY = 1731.4573f;
constexpr float ROT_KMS_PER_AU = 68.22133f;
constexpr float EPS = 2.0e-5f;

// A map without a valid element: its largest element, bad ones included, is
// the bad value (the sentinel lies below every valid number).
bool no_valid_element(const float* map, std::ptrdiff_t n) {
    float big = map[0];
    for (std::ptrdiff_t m = 1; m < n; ++m) big = std::max(big, map[m]);
    return big == util::badr4();
}

} // namespace

void mkshiftdn0n(maps::SmoothingTables& tables, const float* xcbe, double xctbeg, double xctend,
                 float xspan, int nlng, int nlat, int nrad, int nt, float speed, const float* vmap,
                 const float* dmap, float* xcshift, float* dvfact, float* ddfact, float dr,
                 float conrv, float conrd, float vll, float vul, const OutflowScratch& scratch) {
    if (nrad < 1) {
        util::say("MkShiftd", "F", "Illegal", "reference distance");
        return;
    }
    const float bad = util::badr4();
    const int nmap = nlng * nlat;
    const int nall = nmap * nt;

    const util::View<const float, 2> be(xcbe, 2, nt);
    const util::View<float, 5> xcs(xcshift, nlng, nlat, nrad, nt, 3);
    const util::View<float, 4> dvf(dvfact, nlng, nlat, nrad, nt);
    const util::View<float, 4> ddf(ddfact, nlng, nlat, nrad, nt);
    const util::View<float, 3> dens(scratch.dtmp, nlng, nlat, nt);
    float* slot[3] = {scratch.vtmpv, scratch.vtmpv + nall, scratch.vtmpv + 2 * nall};

    // Source surface: clamped speeds and both maps smoothed into their holes.
    util::arrr4copy(nall, vmap, slot[0]);
    util::arrr4copy(nall, dmap, scratch.dtmp);
    util::arrr4setminmax(-nall, slot[0], vll, vul);
    for (int t = 1; t <= nt; ++t) {
        maps::gridsphere2d(tables, xspan, nlng, nlat, 1, slot[0] + (t - 1) * nmap, conrv,
                           maps::SphereSmoothMode::holes_then_fill, 0.0f, 0.0f);
        maps::gridsphere2d(tables, xspan, nlng, nlat, 1, &dens(1, 1, t), conrd,
                           maps::SphereSmoothMode::holes_then_fill, 0.0f, 0.0f);
        for (int j = 1; j <= nlat; ++j)
            for (int i = 1; i <= nlng; ++i) {
                for (int c = 1; c <= 3; ++c) xcs(i, j, 1, t, c) = 0.0f;
                dvf(i, j, 1, t) = 1.0f;
                ddf(i, j, 1, t) = 1.0f;
            }
    }
    if (nrad < 2) return;

    const double db = xctbeg;
    const double de = xctend;
    const float span = static_cast<float>(de - db);
    const int ndlt[2] = {nlng, nt};
    // Day of step t, and the Carrington variable of column i in the map of step t.
    auto day = [&](int t) {
        return db + static_cast<double>(t - 1) / static_cast<double>(nt - 1) * (de - db);
    };
    auto xc_col = [&](int i, int t) {
        return be(1, t) +
               static_cast<float>(nlng - i) / static_cast<float>(nlng - 1) * (be(2, t) - be(1, t));
    };

    // Five planes of one latitude row for each thread: the row's densities,
    // landing columns and times and foot-point densities in the forward pass,
    // the lower level's offsets, speed and factors in the backward pass; each
    // thread has its own set in the caller's scratch.
    const std::size_t row_size = std::size_t(nlng) * std::size_t(nt);
    const int threads = std::max(1, std::min(omp_get_max_threads(), scratch.row_sets));
    auto own_rows = [&] {
        return scratch.xlttmp + std::size_t(omp_get_thread_num()) * 5 * row_size;
    };

    int lo = 0;
    int up = 1;
    for (int k = 1; k <= nrad - 1; ++k) {
        const util::View<float, 3> vlo(slot[lo], nlng, nlat, nt);
        const util::View<float, 3> vup(slot[up], nlng, nlat, nt);

        const float delr = static_cast<float>(k) * dr - static_cast<float>(k - 1) * dr;
        const float cx = ROT_KMS_PER_AU * delr;
        const float ct = KMS_PER_AU_DAY * delr;
        const float g = static_cast<float>(nlng - 1) / xspan;
        const float hs = static_cast<float>(nt - 1) / span;
        // Least and greatest column and time shifts a parcel within the speed
        // limits can make over one level.
        const int ia = static_cast<int>(cx / vul * g);
        const int ib = static_cast<int>(g * cx / vll + 1.0f);
        const int id = static_cast<int>(ct / vul * hs);
        const int ic = static_cast<int>(hs * ct / vll + 1.0f);

        // Forward pass: every lower-level parcel lands somewhere in the upper
        // level; each upper cell takes the density-weighted mean speed of the
        // parcels that land within one cell of it. The rows are independent:
        // they are shared out among the threads, each with its own row planes.
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (int j = 1; j <= nlat; ++j) {
            float* own = own_rows();
            const util::View<float, 2> dens_row(own, nlng, nt);
            const util::View<float, 2> land_col(own + row_size, nlng, nt);
            const util::View<float, 2> land_t(own + 2 * row_size, nlng, nt);
            const util::View<float, 2> foot(own + 3 * row_size, nlng, nt);
            for (int t = 1; t <= nt; ++t)
                for (int i = 1; i <= nlng; ++i) {
                    dens_row(i, t) = dens(i, j, t);
                    const double v = vlo(i, j, t);
                    const double xb = be(1, t);
                    const double xe = be(2, t);
                    const double xci = xb + static_cast<double>(nlng - i) /
                                                static_cast<double>(nlng - 1) * (xe - xb);
                    land_col(i, t) =
                        static_cast<float>((xe - (xci + static_cast<double>(cx) / v)) / (xe - xb) *
                                               static_cast<double>(nlng - 1) +
                                           1.0);
                    land_t(i, t) =
                        static_cast<float>(((static_cast<double>(ct) / v + day(t)) - db) /
                                               (de - db) * static_cast<double>(nt - 1) +
                                           1.0);
                }
            // The density at each parcel's foot-point in the row's density
            // maps, once per parcel rather than once per cell it reaches. Only
            // a parcel landing inside (0, NLNG+1) x (0, nT+1) comes within one
            // cell of a cell centre: outside, the distance to the nearest
            // centre is at least 1 even when rounded.
            for (int tp = 1; tp <= nt; ++tp)
                for (int ip = 1; ip <= nlng; ++ip) {
                    const float lc = land_col(ip, tp);
                    const float lt = land_t(ip, tp);
                    if (!(lc > 0.0f && lc < static_cast<float>(nlng + 1) && lt > 0.0f &&
                          lt < static_cast<float>(nt + 1)))
                        continue;
                    const float xb = be(1, tp);
                    const float xe = be(2, tp);
                    float xlt[2];
                    xlt[0] = (xe - (xc_col(ip, tp) + xcs(ip, j, k, tp, 1))) / (xe - xb) *
                                 static_cast<float>(nlng - 1) +
                             1.0f;
                    xlt[1] = static_cast<float>(
                        (static_cast<double>(xcs(ip, j, k, tp, 3)) + day(tp) - db) / (de - db) *
                            static_cast<double>(nt - 1) +
                        1.0);
                    foot(ip, tp) = util::flint(2, ndlt, own, xlt, EPS);
                }
            // The parcels of the row as plain strided rows, so that the
            // gather below runs on registers rather than on the views.
            const float* lcol = &land_col(1, 1);
            const float* ltim = &land_t(1, 1);
            const float* fden = &foot(1, 1);
            const float* vrow = &vlo(1, j, 1);
            const float* drow = &ddf(1, j, k, 1);
            const std::ptrdiff_t rs = nlng;
            const std::ptrdiff_t vs = std::ptrdiff_t(nlng) * nlat;
            const std::ptrdiff_t ds = std::ptrdiff_t(nlng) * nlat * nrad;
            for (int i = 1; i <= nlng; ++i) {
                const int i0 = i + ia;
                const int i1 = std::min(nlng, i + ib + 1);
                for (int t = 1; t <= nt; ++t) {
                    if (i0 > i1) {
                        vup(i, j, t) = bad;
                        continue;
                    }
                    const int t0 = std::max(1, t - 1 - ic);
                    const int t1 = std::max(1, t - id);
                    const float fi = static_cast<float>(i);
                    const float ft = static_cast<float>(t);
                    float sw = 0.0f;
                    float sv = 0.0f;
                    for (int ip = i0; ip <= i1; ++ip)
                        for (int tp = t0; tp <= t1; ++tp) {
                            const std::ptrdiff_t q = (ip - 1) + (tp - 1) * rs;
                            const float dx = std::abs(lcol[q] - fi);
                            const float dt = std::abs(ltim[q] - ft);
                            if (!(dx < 1.0f && dt < 1.0f)) continue;
                            const float w = (1.0f - dx) * (1.0f - dt);
                            const float n = fden[q];
                            const float vp = vrow[(ip - 1) + (tp - 1) * vs];
                            if (n == bad) {
                                sw += w;
                                sv += w * vp;
                            } else {
                                const float wd =
                                    std::max(0.0f, w * drow[(ip - 1) + (tp - 1) * ds] * n);
                                sw += wd;
                                sv += wd * vp;
                            }
                        }
                    vup(i, j, t) = sw != 0.0f ? sv / sw : bad;
                }
            }
        }

        // Whole maps that no parcel reached: from the middle of the series
        // outward, the middle map gets the constant speed and the others copy
        // their inner neighbour.
        const int h = nt / 2;
        int nmiddle = 0;
        int nminus = 0;
        int nplus = 0;
        for (int m = 0; m <= nt - h - 1; ++m) {
            const int a = nt - h - m;
            const int b = h + 1 + m;
            float* mapa = slot[up] + (a - 1) * nmap;
            float* mapb = slot[up] + (b - 1) * nmap;
            const bool bempty = no_valid_element(mapb, nmap);
            if (m == 0 && bempty) {
                util::arrr4constant(nmap, speed, mapb);
                ++nmiddle;
            }
            // Looked at after the middle map is set: with an odd number of
            // steps the middle map is map a as well.
            if (no_valid_element(mapa, nmap)) {
                util::arrr4copy(nmap, mapa + nmap, mapa);
                ++nminus;
            }
            if (m > 0 && bempty) {
                util::arrr4copy(nmap, mapb - nmap, mapb);
                ++nplus;
            }
        }
        auto& out = util::console_out();
        if (nmiddle > 0) out << "Bad middle Vtmp map in MkShift replaced with constant velocity\n";
        if (nminus > 0)
            out << nminus << ' ' << " of" << ' ' << h << ' '
                << " bad Vtmp - maps in MkShift at Ht. =" << ' ' << k + 1 << '\n';
        if (nplus > 0)
            out << nplus << ' ' << " of" << ' ' << h - 1 << ' '
                << " bad Vtmp + maps in MkShift at Ht. =" << ' ' << k + 1 << '\n';

        // Single holes are closed by the smoothing; a map still without a value
        // is filled from the other times (slot 3 is that fill's scratch, so the
        // density maps stay for the next levels).
        bool empty_left = false;
        for (int t = 1; t <= nt; ++t) {
            float* map = slot[up] + (t - 1) * nmap;
            maps::gridsphere2d(tables, xspan, nlng, nlat, 1, map, conrv * 2.0f / 3.0f,
                               maps::SphereSmoothMode::holes_then_fill, 0.0f, 0.0f);
            if (no_valid_element(map, nmap)) empty_left = true;
        }
        if (empty_left) {
            out << "Gridsphere in mkshift unable to fill all Vtmp holes. Attempt to fill with "
                   "timesmooth\n";
            maps::timesmooth(nlng, nlat, nt, slot[up], maps::TimeSmoothMode::holes, 3.0f, 0.0f,
                             slot[2]);
        }

        // Shifts and factors of the upper level: each cell's parcel traced one
        // level down at its own (upper-level) speed, where the lower level's
        // offsets, speed and factors are interpolated. Rows shared out as above.
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (int j = 1; j <= nlat; ++j) {
            float* own = own_rows();
            const util::View<float, 3> planes(own, nlng, nt, 5);
            for (int t = 1; t <= nt; ++t)
                for (int i = 1; i <= nlng; ++i) {
                    planes(i, t, 1) = xcs(i, j, k, t, 1);
                    planes(i, t, 2) = vlo(i, j, t);
                    planes(i, t, 3) = xcs(i, j, k, t, 3);
                    planes(i, t, 4) = dvf(i, j, k, t);
                    planes(i, t, 5) = ddf(i, j, k, t);
                }
            for (int t = 1; t <= nt; ++t)
                for (int i = 1; i <= nlng; ++i) {
                    const float v = vup(i, j, t);
                    const float dx = cx / v;
                    const float dt = ct / v;
                    const float xb = be(1, t);
                    const float xe = be(2, t);
                    float xlt[2];
                    xlt[0] =
                        std::min(static_cast<float>(nlng), (xe - (xc_col(i, t) - dx)) / (xe - xb) *
                                                                   static_cast<float>(nlng - 1) +
                                                               1.0f);
                    xlt[1] = std::max(
                        1.0f, static_cast<float>(((day(t) - static_cast<double>(dt)) - db) /
                                                     (de - db) * static_cast<double>(nt - 1) +
                                                 1.0));
                    // One position in the five planes of the lower level.
                    float p[5];
                    util::FlintStencil st;
                    if (util::flint_stencil(2, ndlt, xlt, EPS, st))
                        for (int c = 0; c < 5; ++c)
                            p[c] = util::flint_apply(st, &planes(1, 1, c + 1));
                    else
                        for (int c = 0; c < 5; ++c)
                            p[c] = util::flint(2, ndlt, &planes(1, 1, c + 1), xlt, EPS);
                    xcs(i, j, k + 1, t, 1) = p[0] - dx;
                    xcs(i, j, k + 1, t, 2) = 0.0f;
                    xcs(i, j, k + 1, t, 3) = p[2] - dt;
                    const float q = v / p[1];
                    dvf(i, j, k + 1, t) = p[3] * q;
                    ddf(i, j, k + 1, t) = p[4] / q;
                }
        }
        std::swap(lo, up);
    }
}

} // namespace hv::tomography
