// gridsphere2d and gridsphere3d: Gaussian smoothing of maps on the sphere by
// great-circle distance, with the trigonometric and weight tables of the
// caller's SmoothingTables.
#include "maps/smoothing.h"

#include "maps/gridfill.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace hv::maps {

namespace {

constexpr float kPi = 3.1415926536f;
constexpr float kDegToRad = 0.01745329252f;

using GridTables = SmoothingTables::Grid;
using WeightTable = SmoothingTables::Weights;
constexpr std::size_t kWeightCapacity = SmoothingTables::kWeightCapacity;
constexpr int kWeightSlots = SmoothingTables::kWeightSlots;

float weight(const GridTables& t, int k, int l, int i, float w) {
    float c = t.coslng[static_cast<std::size_t>(k)] * t.coslat[static_cast<std::size_t>(l - 1)] *
                  t.coslat[static_cast<std::size_t>(i - 1)] +
              t.sinlat[static_cast<std::size_t>(l - 1)] * t.sinlat[static_cast<std::size_t>(i - 1)];
    c = std::clamp(c, -1.0f, 1.0f);
    const float a = std::acos(c) / w;
    return std::exp(-(a * a));
}

void refresh_tables(GridTables& t, float xspan, int nlng, int nlat) {
    if (nlng != t.nlng || xspan != t.xspan) {
        util::say("GridSphere3D", "I", "Refreshing", "cosLng array");
        t.dlng = xspan * 2.0f * kPi / static_cast<float>(nlng - 1);
        t.coslng[0] = 1.0f;
        for (int k = 1; k < nlng; ++k)
            t.coslng[static_cast<std::size_t>(k)] = std::cos(static_cast<float>(k) * t.dlng);
        t.nlng = nlng;
        t.xspan = xspan;
        ++t.generation;
    }
    if (nlat != t.nlat) {
        util::say("GridSphere3D", "I", "Refreshing", "cosLat and sinLat array");
        t.dlat = kPi / static_cast<float>(nlat - 1);
        for (int i = 1; i <= nlat; ++i) {
            float lat = -kPi / 2.0f;
            if (i > 1) lat += static_cast<float>(i - 1) * t.dlat;
            t.sinlat[static_cast<std::size_t>(i - 1)] = std::sin(lat);
            t.coslat[static_cast<std::size_t>(i - 1)] = std::max(0.0f, std::cos(lat));
        }
        t.nlat = nlat;
        ++t.generation;
    }
}

// The weight table of this width on the current grid, built if needed; null
// when the grid is too large for a table.
const float* weight_table(SmoothingTables& tables, float width, float w, int di) {
    const GridTables& t = tables.grid;
    const std::size_t n = static_cast<std::size_t>(t.nlng) * t.nlat * t.nlat;
    if (n > kWeightCapacity) return nullptr;
    for (const WeightTable& s : tables.weights)
        if (s.used && s.generation == t.generation && s.width == width) return s.g.data();

    WeightTable& s = tables.weights[static_cast<std::size_t>(tables.next_slot)];
    tables.next_slot = (tables.next_slot + 1) % kWeightSlots;
    s.g.resize(kWeightCapacity); // once per slot
    for (int i = 1; i <= t.nlat; ++i) {
        for (int l = std::max(1, i - di); l <= std::min(t.nlat, i + di); ++l) {
            float* g = s.g.data() + static_cast<std::size_t>(t.nlng) * ((l - 1) + t.nlat * (i - 1));
            for (int k = 0; k < t.nlng; ++k) g[k] = weight(t, k, l, i, w);
        }
    }
    s.used = true;
    s.generation = t.generation;
    s.width = width;
    return s.g.data();
}

} // namespace

void gridsphere2d(SmoothingTables& tables, float xspan, int nlng, int nlat, int nmap, float* z,
                  float width, SphereSmoothMode mode, float wsummin, float dlngmax) {
    gridsphere3d(tables, xspan, nlng, nlat, nmap, z, width, -1.0f, mode, wsummin, dlngmax);
}

void gridsphere3d(SmoothingTables& tables, float xspan, int nlng, int nlat, int nmap, float* z,
                  float width, float width3, SphereSmoothMode mode, float wsummin,
                  float /*dlngmax*/) {
    if (nlng <= 0 || nlat <= 0 || nmap <= 0) return;
    const float bad = util::badr4();
    const std::ptrdiff_t npts = static_cast<std::ptrdiff_t>(nlng) * nlat;
    const std::ptrdiff_t total = npts * nmap;

    // Which points take their mean: the valid ones, the holes, or every point.
    const bool valid_only = mode == SphereSmoothMode::valid_points;
    const bool holes_only =
        mode == SphereSmoothMode::holes || mode == SphereSmoothMode::holes_then_fill;
    const bool fill = mode == SphereSmoothMode::every_point_then_fill ||
                      mode == SphereSmoothMode::holes_then_fill;

    const std::ptrdiff_t nbad = std::count(z, z + total, bad);
    if (holes_only && nbad == 0) return; // no hole to fill
    if (nbad == total) {
        util::say("GridSphere3D", "W", "Invalid", "no valid array elements");
        return;
    }
    if (nlng > gridsphere_maxlng || nlat > gridsphere_maxlat || total > gridsphere_maxpoints) {
        util::say("GridSphere3D", "E", "Parameter", "too small: LAT, LNG or LNR");
        return;
    }

    GridTables& t = tables.grid;
    refresh_tables(t, xspan, nlng, nlat);

    const float w = std::fabs(width) * kDegToRad;
    const bool limited = width > 0.0f;
    int di = nlat - 1;
    if (limited) {
        // Capped at nLat: every distance over the pole is below that, so the
        // pole rule decides as with the uncapped value.
        const float x = 3.0f * w / t.dlat;
        di = x < static_cast<float>(nlat) ? static_cast<int>(x) : nlat;
    }
    const float* gtab = weight_table(tables, width, w, di);

    const bool mix = width3 > 0.0f;
    int dm = 0;
    if (mix) {
        const float x = 3.0f * width3;
        dm = !limited || !(x < static_cast<float>(nmap)) ? nmap : static_cast<int>(x);
    }

    if (tables.result.size() < static_cast<std::size_t>(total))
        tables.result.resize(static_cast<std::size_t>(total));
    float* res = tables.result.data();
    const bool even = nlng % 2 == 0;

    for (int m = 0; m < nmap; ++m) {
        const float* zm = z + m * npts;
        float* out = res + m * npts;
        const int m1 = std::max(0, m - dm), m2 = std::min(nmap - 1, m + dm);
        for (int i = 1; i <= nlat; ++i) {
            const int l1 = limited ? std::max(1, i - di) : 1;
            const int l2 = limited ? std::min(nlat, i + di) : nlat;
            int u = nlng / 2;
            const float ci = t.coslat[static_cast<std::size_t>(i - 1)];
            if (limited && ci != 0.0f) {
                const float x = 3.0f * w / ci / t.dlng;
                if (x < static_cast<float>(u)) u = static_cast<int>(x);
            }
            // An even number of columns puts one more column on the east side
            // than on the west side, so that the window holds nLng columns when
            // it spans the map; a window of width 0 still holds its own column.
            const int west = even && u > 0 ? u - 1 : u;
            const int span = west + u + 1; // columns of the window
            const bool pole = limited && span < nlng && (l1 == 1 || l2 == nlat);

            for (int j = 1; j <= nlng; ++j) {
                const float v = zm[(j - 1) + (i - 1) * nlng];
                float& r = out[(j - 1) + (i - 1) * nlng];
                if (valid_only && v == bad) {
                    r = bad;
                    continue;
                }
                if (holes_only && v != bad) {
                    r = v;
                    continue;
                }
                const int c1 = j - west, c2 = j + u;
                float s = 0.0f, ws = 0.0f;
                for (int mm = m1; mm <= m2; ++mm) {
                    float gm = 1.0f;
                    if (mix) {
                        const float x = static_cast<float>(mm - m) / width3;
                        gm = std::exp(-(x * x));
                    }
                    for (int l = l1; l <= l2; ++l) {
                        const float* row = z + mm * npts + (l - 1) * nlng;
                        const float* g = gtab ? gtab + static_cast<std::ptrdiff_t>(nlng) *
                                                           ((l - 1) + nlat * (i - 1))
                                              : nullptr;
                        // Neighbours q in qa..qb; k = |q - j| is the column offset
                        // after the wrap.
                        auto add = [&](int qa, int qb) {
                            for (int q = qa; q <= qb; ++q) {
                                const float val = row[q - 1];
                                if (val == bad) continue;
                                const int k = std::abs(q - j);
                                float gw = g ? g[k] : weight(t, k, l, i, w);
                                if (mix) gw *= gm;
                                ws += gw;
                                s += gw * val;
                            }
                        };
                        if (pole && di > std::min(i + l - 2, 2 * nlat - i - l)) {
                            add(1, nlng); // over the pole: the whole row, once each
                        } else {
                            // Window c1..c2 in three pieces: wrapped from the east
                            // end, inside the map, wrapped from the west end.
                            if (c1 < 1) add(c1 + nlng, nlng);
                            add(std::max(c1, 1), std::min(c2, nlng));
                            if (c2 > nlng) add(1, c2 - nlng);
                        }
                    }
                }
                r = ws > wsummin ? s / ws : bad;
            }
        }
    }
    std::copy(res, res + total, z);

    if (fill) {
        const std::size_t nside = static_cast<std::size_t>(npts) * gridfill_layers;
        if (tables.nside.size() < nside) tables.nside.resize(nside);
        float zmin = 0.0f, zmax = 0.0f;
        for (int m = 0; m < nmap; ++m)
            gridfill(GridFillPasses::until_filled(), nlng, nlat, z + m * npts, tables.nside.data(),
                     zmin, zmax);
    }
}

} // namespace hv::maps
