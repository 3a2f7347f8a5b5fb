// mkvmaptdn0n_in, mkdmaptdn0n_in: the back-projection of the correction
// factors onto the velocity and density maps; writelosmapvg_in: the
// source-surface landing points of the lines of sight.
#include "tomography/mapupdate.h"

#include "maps/smoothing.h"
#include "maps/timesmooth.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hv::tomography {

namespace {

using Map = util::View<float, 3>;

// Everything one map update works on: the caller's observations, maps and
// smoothing controls, the extents of the maps, and the shares of the kind (the
// velocity and density updates differ only in those and in the texts of the
// report).
struct Update {
    const LosPoints& los;
    const InSituPoints& ins;
    util::View<float, 2> wtij;    // shares of the IPS points as the model left them
    util::View<float, 1> wtij_in; // shares of the in-situ points
    util::View<float, 2> wtp;     // out: shares used here
    util::View<float, 1> wtp_in;
    bool density; // shares taken as absolute values
    const MapUpdateObs& obs;
    const MapUpdateMaps& out;
    const MapUpdateSmoothing& sm;
    maps::SmoothingTables& tables;
    int nlng, nlat, nt;
};

// The cell a point of observation n projects to.
struct Cell {
    int i, j, t;
    bool operator==(const Cell&) const = default;
};

float share_of(const Update& u, float w) { return u.density ? std::fabs(w) : w; }

// Adds one point with share W and factor F to the factor and share sums.
void add_point(const Update& u, const Cell& c, float f, float w) {
    const float bad = util::badr4();
    // Speeds already at or above the gate are kept: the point adds weight
    // but no correction.
    const bool corrected = !u.obs.speed_gate || u.out.map(c.i, c.j, c.t) < *u.obs.speed_gate;
    u.out.fixm(c.i, c.j, c.t) += corrected ? f * w : w;
    float& ws = u.out.wtsm(c.i, c.j, c.t);
    ws = (ws == bad ? 0.0f : ws) + w;
}

void add_crossing(const Update& u, const Cell& c) {
    float& a = u.out.anmap(c.i, c.j, c.t);
    a = (a == util::badr4() ? 0.0f : a) + 1.0f;
}

// Smooths the crossing counts of every step in angle (holes filled) and weights
// them by latitude, so that the narrower cells near the poles need fewer
// crossings; then smooths them in time. A step without any crossing stays bad.
void smooth_crossings(const Update& u) {
    const float bad = util::badr4();
    for (int t = 1; t <= u.nt; ++t) {
        bool any = false;
        for (int j = 1; j <= u.nlat; ++j)
            for (int i = 1; i <= u.nlng; ++i) {
                float& a = u.out.anmap(i, j, t);
                if (a == 0.0f) a = bad;
                if (a != bad) any = true;
            }
        if (!any) continue;
        maps::gridsphere2d(u.tables, u.sm.xspan, u.nlng, u.nlat, 1, &u.out.anmap(1, 1, t),
                           u.sm.conr, maps::SphereSmoothMode::every_point_then_fill, 0.0f, 0.0f);
        for (int j = 1; j <= u.nlat; ++j) {
            float lat = std::fabs(latitude_of_row(j, u.nlat));
            // cos 90 = 0: the pole rows count as lying half a row-width short of it.
            if (j == 1 || j == u.nlat) lat = 90.0f - 90.0f / static_cast<float>(u.nlat);
            const float f = std::sqrt(1.0f / std::cos(lat * 0.01745329252f));
            for (int i = 1; i <= u.nlng; ++i) {
                float& a = u.out.anmap(i, j, t);
                if (a != bad) a *= f;
            }
        }
    }
    maps::timesmooth(u.nlng, u.nlat, u.nt, u.out.anmap.data(), maps::TimeSmoothMode::valid_points,
                     u.sm.cont / u.sm.anday, 0.0f, u.out.ztmp.data());
}

// The mean factor and the updated value of every cell that received a share.
// Each column reads and writes only its own cells.
void mean_factors(const Update& u) {
    const Map fixm = u.out.fixm, wtsm = u.out.wtsm, meanf = u.out.meanf, ma = u.out.ma,
              anmap = u.out.anmap, map = u.out.map;
    const int nlng = u.nlng, nlat = u.nlat, nt = u.nt;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= nlng; ++i)
        for (int t = 1; t <= nt; ++t)
            for (int j = 1; j <= nlat; ++j) {
                if (fixm(i, j, t) > 0.0f && wtsm(i, j, t) > 0.0f) {
                    meanf(i, j, t) = fixm(i, j, t) / wtsm(i, j, t);
                    ma(i, j, t) = meanf(i, j, t) * map(i, j, t);
                } else {
                    anmap(i, j, t) = 0.0f;
                }
            }
}

void report(const Update& u, int ndev, float old) {
    static const util::RecordFormat kSources("(A,F4.1,A,F5.2,A)");
    static const util::RecordFormat kRemoved("(A,I4,A)");
    static const util::RecordFormat kConvergence("(A,F9.6,A,F8.3,A)");
    const float pct = 100.0f * static_cast<float>(ndev) / static_cast<float>(u.obs.nips);
    std::string text =
        util::write_record(kSources, u.density ? "density sources above" : "velocity sources above",
                           u.obs.sigb, " sigma:", pct, "%");
    text = std::string(util::trimmed(text));
    if (u.obs.remove_deviating)
        text += util::write_record(kRemoved, "#you just removed", static_cast<std::int32_t>(ndev),
                                   " sources");
    const float change = std::fabs(1.0f - u.out.mapsig / old) * 100.0f;
    text += util::write_record(
        kConvergence, u.density ? "#D map convergence =" : "#V map convergence =", u.out.mapsig,
        ", from last =", change, "%");
    util::say(u.density ? "MkDMapn" : "MkVMap", "I", "Info", text);
}

void update_map(const Update& u) {
    const float bad = util::badr4();

    // 1. Start every sum afresh.
    for (int t = 1; t <= u.nt; ++t)
        for (int j = 1; j <= u.nlat; ++j)
            for (int i = 1; i <= u.nlng; ++i) {
                u.out.ma(i, j, t) = bad;
                u.out.awtmap(i, j, t) = bad;
                u.out.wtsm(i, j, t) = bad;
                u.out.anmap(i, j, t) = bad;
                u.out.fixm(i, j, t) = 0.0f;
                u.out.meanf(i, j, t) = 0.0f;
                u.out.fixm2(i, j, t) = 0.0f;
            }
    for (int n = 1; n <= u.obs.nips; ++n)
        for (int l = 1; l <= u.obs.nlosw; ++l) u.wtp(l, n) = 0.0f;
    for (int m = 1; m <= u.obs.nin; ++m) u.wtp_in(m) = 0.0f;

    // 2. Spread every factor over the cells of its points. A run of points of
    // one line of sight in one cell is one crossing of that cell.
    int ndev = 0;
    for (int n = 1; n <= u.obs.nips + u.obs.nin; ++n) {
        std::int32_t& flag = u.obs.nbs(n);
        if (flag == 0) continue;
        if (std::fabs(u.obs.ssig(n)) > u.obs.sigb) {
            ++ndev;
            if (u.obs.remove_deviating) {
                flag = 0;
                continue;
            }
        }
        const float f = u.obs.fix(n);
        if (n > u.obs.nips) {
            const int m = n - u.obs.nips;
            const Cell c{u.ins.lon(m), u.ins.lat(m), u.ins.itim(m)};
            const float w = share_of(u, u.wtij_in(m));
            add_point(u, c, f, w);
            u.wtp_in(m) = w;
            add_crossing(u, c);
        } else {
            Cell prev{0, 0, 0};
            for (int l = 1; l <= u.obs.nlosw; ++l) {
                const Cell c{u.los.lon(l, n), u.los.lat(l, n), u.los.itim(l, n)};
                const float w = share_of(u, u.wtij(l, n));
                add_point(u, c, f, w);
                u.wtp(l, n) = w;
                if (l == 1 || !(c == prev)) add_crossing(u, c);
                prev = c;
            }
        }
    }

    // 3, 4. Crossing counts smoothed and weighted by latitude.
    smooth_crossings(u);

    // 5. Mean factor and updated value of every cell.
    mean_factors(u);

    // 6. Spread of the factors around each cell's mean.
    auto spread = [&](const Cell& c, float f, float w) {
        if (u.out.ma(c.i, c.j, c.t) == bad) return;
        const float d = f - u.out.meanf(c.i, c.j, c.t);
        u.out.fixm2(c.i, c.j, c.t) += d * d * w;
    };
    for (int n = 1; n <= u.obs.nips + u.obs.nin; ++n) {
        if (u.obs.nbs(n) == 0) continue;
        const float f = u.obs.fix(n);
        if (n > u.obs.nips) {
            const int m = n - u.obs.nips;
            spread({u.ins.lon(m), u.ins.lat(m), u.ins.itim(m)}, f, u.wtp_in(m));
        } else {
            for (int l = 1; l <= u.obs.nlosw; ++l)
                spread({u.los.lon(l, n), u.los.lat(l, n), u.los.itim(l, n)}, f, u.wtp(l, n));
        }
    }

    // 7. Cells with too few crossings become bad; the result replaces the map.
    float s = 0.0f;
    int k = 0;
    for (int i = 1; i <= u.nlng; ++i)
        for (int j = 1; j <= u.nlat; ++j) {
            for (int t = 1; t <= u.nt; ++t) {
                if (u.out.anmap(i, j, t) < u.sm.anlimit) u.out.ma(i, j, t) = bad;
                const float ws = u.out.wtsm(i, j, t);
                if (u.out.anmap(i, j, t) != bad && ws != 0.0f && ws != bad)
                    u.out.awtmap(i, j, t) = ws;
                if (u.out.ma(i, j, t) != bad) {
                    s += u.out.fixm2(i, j, t);
                    ++k;
                }
            }
            for (int t = 1; t <= u.nt; ++t) u.out.map(i, j, t) = u.out.ma(i, j, t);
        }

    // 8, 9. Convergence of the map, and the report.
    const float old = u.out.mapsig;
    u.out.mapsig = s / static_cast<float>(k);
    report(u, ndev, old);
}

// One update, with the shares of its kind.
void update_map(bool density, maps::SmoothingTables& tables, const LosPoints& los,
                const InSituPoints& ins, util::View<float, 2> wtij, util::View<float, 1> wtij_in,
                util::View<float, 2> wtp, util::View<float, 1> wtp_in, const MapUpdateObs& obs,
                const MapUpdateMaps& out, const MapUpdateSmoothing& sm) {
    update_map(Update{los, ins, wtij, wtij_in, wtp, wtp_in, density, obs, out, sm, tables,
                      static_cast<int>(out.map.extent(1)), static_cast<int>(out.map.extent(2)),
                      static_cast<int>(out.map.extent(3))});
}

} // namespace

void mkvmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& vw, const MapUpdateObs& obs, const MapUpdateMaps& maps,
                    const MapUpdateSmoothing& smoothing) {
    update_map(false, tables, los, ins, vw.wtij.view(), ins.vwtij.view(), vw.wtp.view(),
               ins.wtpv.view(), obs, maps, smoothing);
}

void mkdmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& gw, const MapUpdateObs& obs, const MapUpdateMaps& maps,
                    const MapUpdateSmoothing& smoothing) {
    update_map(true, tables, los, ins, gw.wtij.view(), ins.gwtij.view(), gw.wtp.view(),
               ins.wtpd.view(), obs, maps, smoothing);
}

void writelosmapvg_in(util::Units& units, Quantity q, int nlos, int nips, int nin, int nt,
                      std::span<const std::int32_t> nbs, int icar, const LosPoints& los,
                      const InSituPoints& ins) {
    static const util::RecordFormat kRecord("(3I10,2F15.7)");
    const std::string name = q == Quantity::velocity ? "v_los.txt" : "g_los.txt";
    // Opened as new: an earlier run's file is never overwritten.
    int iu = units.iopenfile(util::opn::kNew, name, 0);
    if (iu == 0) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(name, ec);
        util::say("WriteLOSmapVG", "E", "Open",
                  exists ? "file " + name + " exists already; it is not overwritten"
                         : "cannot create file " + name);
    }
    auto& out = units.lun_stream(iu);
    const float car = static_cast<float>(icar);
    for (int n = 1; n <= nips + nin; ++n) {
        if (nbs[static_cast<std::size_t>(n - 1)] == 0) continue;
        if (n > nips) {
            const int m = n - nips;
            out << util::write_record(kRecord, static_cast<std::int32_t>(n), std::int32_t{1},
                                      ins.itim(m), car + ins.xlon(m), ins.xlat(m))
                << '\n';
            continue;
        }
        // The points of a line of sight in the order of their projected time.
        for (int t = 1; t <= nt; ++t)
            for (int l = 1; l < nlos; ++l) {
                if (los.itim(l, n) != t) continue;
                out << util::write_record(kRecord, static_cast<std::int32_t>(n),
                                          static_cast<std::int32_t>(l), los.itim(l, n),
                                          car + los.xlon(l, n), los.xlat(l, n))
                    << '\n';
            }
    }
    iu = units.ifreelun(iu);
}

} // namespace hv::tomography
