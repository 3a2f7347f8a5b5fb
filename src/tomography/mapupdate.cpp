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
#include <filesystem>
#include <string>

namespace hv::tomography {

namespace {

using Map = util::View<float, 3>;

// Everything one map update works on; the velocity and density updates differ
// only in the fields marked.
struct Update {
    const LosPoints& los;
    const InSituPoints& ins;
    util::View<float, 2> wtij;    // shares of the IPS points as the model left them
    util::View<float, 1> wtij_in; // shares of the in-situ points
    util::View<float, 2> wtp;     // out: shares used here
    util::View<float, 1> wtp_in;
    bool density; // shares taken as absolute values, no speed gate
    float vlim;   // speed gate (velocity only)
    const util::Array<float, 1>& fix;
    int nips, nin, nlosw, nlng, nlat, nt;
    Map map;
    float anlimit;
    std::span<const float> ssig;
    float sigb;
    int limit;
    std::span<std::int32_t> nbs;
    float& mapsig;
    Map anmap, awtmap, ma, fixm, wtsm, meanf, fixm2;
    float xspan, conr, twidth;
    Map ztmp;
    maps::SmoothingTables& tables;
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
    const bool corrected = u.density || u.map(c.i, c.j, c.t) < u.vlim;
    u.fixm(c.i, c.j, c.t) += corrected ? f * w : w;
    float& ws = u.wtsm(c.i, c.j, c.t);
    ws = (ws == bad ? 0.0f : ws) + w;
}

void add_crossing(const Update& u, const Cell& c) {
    float& a = u.anmap(c.i, c.j, c.t);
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
                float& a = u.anmap(i, j, t);
                if (a == 0.0f) a = bad;
                if (a != bad) any = true;
            }
        if (!any) continue;
        maps::gridsphere2d(u.tables, u.xspan, u.nlng, u.nlat, 1, &u.anmap(1, 1, t), u.conr,
                           maps::SphereSmoothMode::every_point_then_fill, 0.0f, 0.0f);
        for (int j = 1; j <= u.nlat; ++j) {
            float lat = std::fabs(latitude_of_row(j, u.nlat));
            // cos 90 = 0: the pole rows count as lying half a row-width short of it.
            if (j == 1 || j == u.nlat) lat = 90.0f - 90.0f / static_cast<float>(u.nlat);
            const float f = std::sqrt(1.0f / std::cos(lat * 0.01745329252f));
            for (int i = 1; i <= u.nlng; ++i) {
                float& a = u.anmap(i, j, t);
                if (a != bad) a *= f;
            }
        }
    }
    maps::timesmooth(u.nlng, u.nlat, u.nt, u.anmap.data(), maps::TimeSmoothMode::valid_points,
                     u.twidth, 0.0f, u.ztmp.data());
}

// The mean factor and the updated value of every cell that received a share.
// Each column reads and writes only its own cells.
void mean_factors(const Update& u) {
    const Map fixm = u.fixm, wtsm = u.wtsm, meanf = u.meanf, ma = u.ma, anmap = u.anmap,
              map = u.map;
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
    const float pct = 100.0f * static_cast<float>(ndev) / static_cast<float>(u.nips);
    std::string text =
        util::write_record(kSources, u.density ? "density sources above" : "velocity sources above",
                           u.sigb, " sigma:", pct, "%");
    text = std::string(util::trimmed(text));
    if (u.limit == 1)
        text += util::write_record(kRemoved, "#you just removed", static_cast<std::int32_t>(ndev),
                                   " sources");
    const float change = std::fabs(1.0f - u.mapsig / old) * 100.0f;
    text += util::write_record(
        kConvergence, u.density ? "#D map convergence =" : "#V map convergence =", u.mapsig,
        ", from last =", change, "%");
    util::say(u.density ? "MkDMapn" : "MkVMap", "I", "Info", text);
}

void update_map(const Update& u) {
    const float bad = util::badr4();

    // 1. Start every sum afresh.
    for (int t = 1; t <= u.nt; ++t)
        for (int j = 1; j <= u.nlat; ++j)
            for (int i = 1; i <= u.nlng; ++i) {
                u.ma(i, j, t) = bad;
                u.awtmap(i, j, t) = bad;
                u.wtsm(i, j, t) = bad;
                u.anmap(i, j, t) = bad;
                u.fixm(i, j, t) = 0.0f;
                u.meanf(i, j, t) = 0.0f;
                u.fixm2(i, j, t) = 0.0f;
            }
    for (int n = 1; n <= u.nips; ++n)
        for (int l = 1; l <= u.nlosw; ++l) u.wtp(l, n) = 0.0f;
    for (int m = 1; m <= u.nin; ++m) u.wtp_in(m) = 0.0f;

    // 2. Spread every factor over the cells of its points. A run of points of
    // one line of sight in one cell is one crossing of that cell.
    int ndev = 0;
    for (int n = 1; n <= u.nips + u.nin; ++n) {
        std::int32_t& flag = u.nbs[static_cast<std::size_t>(n - 1)];
        if (flag == 0) continue;
        if (std::fabs(u.ssig[static_cast<std::size_t>(n - 1)]) > u.sigb) {
            ++ndev;
            if (u.limit == 1) {
                flag = 0;
                continue;
            }
        }
        const float f = u.fix(n);
        if (n > u.nips) {
            const int m = n - u.nips;
            const Cell c{u.ins.lon(m), u.ins.lat(m), u.ins.itim(m)};
            const float w = share_of(u, u.wtij_in(m));
            add_point(u, c, f, w);
            u.wtp_in(m) = w;
            add_crossing(u, c);
        } else {
            Cell prev{0, 0, 0};
            for (int l = 1; l <= u.nlosw; ++l) {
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
        if (u.ma(c.i, c.j, c.t) == bad) return;
        const float d = f - u.meanf(c.i, c.j, c.t);
        u.fixm2(c.i, c.j, c.t) += d * d * w;
    };
    for (int n = 1; n <= u.nips + u.nin; ++n) {
        if (u.nbs[static_cast<std::size_t>(n - 1)] == 0) continue;
        const float f = u.fix(n);
        if (n > u.nips) {
            const int m = n - u.nips;
            spread({u.ins.lon(m), u.ins.lat(m), u.ins.itim(m)}, f, u.wtp_in(m));
        } else {
            for (int l = 1; l <= u.nlosw; ++l)
                spread({u.los.lon(l, n), u.los.lat(l, n), u.los.itim(l, n)}, f, u.wtp(l, n));
        }
    }

    // 7. Cells with too few crossings become bad; the result replaces the map.
    float s = 0.0f;
    int k = 0;
    for (int i = 1; i <= u.nlng; ++i)
        for (int j = 1; j <= u.nlat; ++j) {
            for (int t = 1; t <= u.nt; ++t) {
                if (u.anmap(i, j, t) < u.anlimit) u.ma(i, j, t) = bad;
                const float ws = u.wtsm(i, j, t);
                if (u.anmap(i, j, t) != bad && ws != 0.0f && ws != bad) u.awtmap(i, j, t) = ws;
                if (u.ma(i, j, t) != bad) {
                    s += u.fixm2(i, j, t);
                    ++k;
                }
            }
            for (int t = 1; t <= u.nt; ++t) u.map(i, j, t) = u.ma(i, j, t);
        }

    // 8, 9. Convergence of the map, and the report.
    const float old = u.mapsig;
    u.mapsig = s / static_cast<float>(k);
    report(u, ndev, old);
}

} // namespace

void mkvmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& vw, const util::Array<float, 1>& fix, int nlv, int n_inv, int nlosw,
                    int nlng, int nlat, int ntv, util::View<float, 3> vmap, float anlimitv,
                    float vlim, std::span<const float> vssig, float vsigb, int limit,
                    std::span<std::int32_t> nbsv, float& vmapsig, util::View<float, 3> anmapv,
                    util::View<float, 3> awtmapv, util::View<float, 3> vmav,
                    util::View<float, 3> fixmv, util::View<float, 3> wtsmv,
                    util::View<float, 3> vmeanfv, util::View<float, 3> vfixm2v, float xspan,
                    float conrv, float convt, float andayv, util::View<float, 3> vztmp) {
    update_map(Update{los,
                      ins,
                      vw.wtij.view(),
                      ins.vwtij.view(),
                      vw.wtp.view(),
                      ins.wtpv.view(),
                      false,
                      vlim,
                      fix,
                      nlv,
                      n_inv,
                      nlosw,
                      nlng,
                      nlat,
                      ntv,
                      vmap,
                      anlimitv,
                      vssig,
                      vsigb,
                      limit,
                      nbsv,
                      vmapsig,
                      anmapv,
                      awtmapv,
                      vmav,
                      fixmv,
                      wtsmv,
                      vmeanfv,
                      vfixm2v,
                      xspan,
                      conrv,
                      convt / andayv,
                      vztmp,
                      tables});
}

void mkdmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& gw, const util::Array<float, 1>& fix, int nlg, int n_ing, int nlosw,
                    int nlng, int nlat, int ntg, util::View<float, 3> dmap, float anlimitg,
                    std::span<const float> gssig, float gsigb, int limit,
                    std::span<std::int32_t> nbsg, float& dmapsig, util::View<float, 3> anmapd,
                    util::View<float, 3> awtmapd, util::View<float, 3> dmad,
                    util::View<float, 3> fixmd, util::View<float, 3> wtsmd,
                    util::View<float, 3> dmeanfd, util::View<float, 3> dfixm2d, float xspan,
                    float conrd, float condt, float andayg, util::View<float, 3> dtmp) {
    update_map(Update{los,
                      ins,
                      gw.wtij.view(),
                      ins.gwtij.view(),
                      gw.wtp.view(),
                      ins.wtpd.view(),
                      true,
                      0.0f,
                      fix,
                      nlg,
                      n_ing,
                      nlosw,
                      nlng,
                      nlat,
                      ntg,
                      dmap,
                      anlimitg,
                      gssig,
                      gsigb,
                      limit,
                      nbsg,
                      dmapsig,
                      anmapd,
                      awtmapd,
                      dmad,
                      fixmd,
                      wtsmd,
                      dmeanfd,
                      dfixm2d,
                      xspan,
                      conrd,
                      condt / andayg,
                      dtmp,
                      tables});
}

void writelosmapvg_in(int id, int nlos, int nips, int nin, int nt,
                      std::span<const std::int32_t> nbs, int icar, const LosPoints& los,
                      const InSituPoints& ins) {
    static const util::RecordFormat kRecord("(3I10,2F15.7)");
    const std::string name = id == 0 ? "v_los.txt" : "g_los.txt";
    // Opened as new: an earlier run's file is never overwritten.
    int iu = util::iopenfile(util::opn::kNew, name, 0);
    if (iu == 0) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(name, ec);
        util::say("WriteLOSmapVG", "E", "Open",
                  exists ? "file " + name + " exists already; it is not overwritten"
                         : "cannot create file " + name);
    }
    auto& out = util::lun_stream(iu);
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
    iu = util::ifreelun(iu);
}

} // namespace hv::tomography
