// The iteration loop of the reconstruction.
#include "driver/iteration.h"

#include "driver/fills.h"
#include "driver/finite.h"
#include "driver/report.h"
#include "tomography/goodsource.h"
#include "tomography/los.h"
#include "tomography/mapupdate.h"
#include "tomography/model.h"
#include "tomography/resample.h"
#include "tomography/veldens.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/progress.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;
using tomography::NLOS;
using tomography::NRAD;
constexpr int NLOSW = tomography::NLOSW;
// Steps along a line of sight in units of the observer's distance.
constexpr float DS = 0.05f;

using util::all;

// The time extent is the model's MODEL_NT, not the nt of the reconstruction being placed. The last
// axis holds three values per point.
util::View<const float, 5> xcshift_view(const Workspace& w) {
    return {w.XCSHIFT.data(), NLNG, NLAT, NRAD, w.MODEL_NT, 3};
}

// Places the observations of R on its grid and samples the outflow factors
// at every point: DFAC always, VFAC for the velocity kind.
void place(const Reconstruction& r, float rrs, Workspace& w) {
    const auto& g = r.grid;
    // mkpostd_in fills the line-of-sight points (w.los) and the in-situ points (w.ins) of R's
    // observations. It reads the outflow offsets, so the model must be built first. The sampling
    // below reads the positions it writes.
    tomography::mkpostd_in(g, rrs, tomography::DR, DS, NLNG, NLAT, NRAD, r.nt, xcshift_view(w),
                           r.NL, NLOS, r.obs, w.los, r.N_IN, w.ins);
    auto sample = [&](const Workspace::Floats& model, int n, const double* t, const float* xc,
                      const float* lat, const float* rad, float* out) {
        // A count of zero skips get4dval entirely, for example when R has no in-situ observations.
        if (n > 0)
            tomography::get4dval(1, g.xcbe.data(), g.xctbeg, g.xctend, rrs, tomography::DR, NLNG,
                                 NLAT, NRAD, r.nt, model.data(), n, t, xc, lat, rad, out);
    };
    auto& l = w.los;
    auto& i = w.ins;
    // Each remote observation is a line of NLOS points, so NL lines give NL * NLOS samples.
    // In-situ observations are single points, N_IN of them.
    const int npts = r.NL * NLOS;
    const bool velocity = r.velocity();
    sample(w.DDFACT, npts, l.xctim.data(), l.xlonp.data(), l.xlat.data(), l.rpx.data(),
           l.dfac.data());
    // VFAC is sampled only for the velocity kind. The density kind leaves the vfac arrays as they
    // were.
    if (velocity)
        sample(w.DVFACT, npts, l.xctim.data(), l.xlonp.data(), l.xlat.data(), l.rpx.data(),
               l.vfac.data());
    sample(w.DDFACT, r.N_IN, i.xctim.data(), i.xlonp.data(), i.xlat.data(), i.rpx.data(),
           i.dfac.data());
    if (velocity)
        sample(w.DVFACT, r.N_IN, i.xctim.data(), i.xlonp.data(), i.xlat.data(), i.rpx.data(),
               i.vfac.data());
}

void record_ratio(std::vector<float>& ratios, int nh, float ratio, const char* warning) {
    // Half numbers outside RATION are ignored. iterate sizes RATION to NITERT + 1 entries, so
    // every half number 0..NITERT fits.
    if (nh < 0 || nh >= static_cast<int>(ratios.size())) return;
    ratios[std::size_t(nh)] = ratio;
    // The warning is printed in every half whose ratio has risen against both of the two halves
    // before it.
    if (not_converging(ratios, nh)) putline(warning);
}

// The mean of VALUE over the in-situ densities of D that a normalisation may
// use; false when there are none (0/0).
template <class F> bool insitu_mean(const Reconstruction& d, F value, float& mean) {
    float sum = 0;
    int count = 0;
    // In-situ observations follow the NL remote ones, at indices NL+1..NL+N_IN.
    for (int n = d.NL + 1; n <= d.NL + d.N_IN; ++n) {
        const float g = d.obs.gobs(n);
        // Example: g-levels 0.5, 200 and 2 with NBS set: 200 lies outside 0.01..100, so the mean
        // of g is (0.5 + 2) / 2 = 1.25.
        if (g >= 0.01f && g <= 100.0f && d.NBS(n) != 0) {
            sum += value(n, g);
            ++count;
        }
    }
    // No usable point means no mean: MEAN is left untouched, and the 0/0 is never computed.
    if (count == 0) return false;
    mean = sum / static_cast<float>(count);
    return true;
}

// The maps of O, the other kind, on the grid of R derived from R's maps with
// n v^2 the same everywhere, then carried onto their own grid (and kept as
// O's maps with holes after the LAST half).
void derive_other_kind(const RunParameters& p, const DialogueVars& d, const Normalisation& norm,
                       const Reconstruction& r, Reconstruction& o, bool last, Workspace& w) {
    // Velocity maps become density maps via the equatorial constant SPEEDEQ, DEN1AU and RRV.
    // Density maps become velocity maps via DENEQ, SPEED and RRG. Either way, the result lands in
    // O.MAPO on R's time grid.
    if (r.velocity()) {
        float speedeq = 0;
        tomography::veleq3(NLNG, NLAT, r.nt, r.MAP.data(), speedeq);
        freeline("Solar equatorial mv^2 = constant value SPEEDEQ =", speedeq);
        for (int t = 1; t <= r.nt; ++t)
            tomography::mk_v2dn(CELLS, map_at(r.MAP, t), map_at(o.MAPO, t), speedeq, norm.DEN1AU,
                                p.FALLOFF, d.RRV);
    } else {
        float deneq = 0;
        tomography::deneq3(NLNG, NLAT, r.nt, r.MAP.data(), d.RRG, p.FALLOFF, deneq);
        freeline("Solar equatorial mv^2 = constant value DENEQ =", deneq);
        for (int t = 1; t <= r.nt; ++t)
            tomography::mk_d2vn(CELLS, map_at(r.MAP, t), map_at(o.MAPO, t), deneq, p.SPEED,
                                p.FALLOFF, d.RRG);
    }
    // O's own maps are overwritten here by the derived ones, carried from R's grid onto O's grid.
    onto_grid(r, o, o.MAPO, o.MAP, w);
    // MAPHOLE takes the derived maps before any fill runs on them, so it keeps their holes.
    if (last) std::copy_n(o.MAP.data(), std::size_t(o.nt) * CELLS, o.MAPHOLE.data());
}

// The observed values and the model values that the comparison of R's half
// sets side by side.
struct Compared {
    std::span<float> obs, model;
    std::span<std::int32_t> nsr; // scratch flags of the model-source file
};

// The model values of R's observations. The velocity half compares the
// velocities as observed and drops the observations its model gives no
// weight; its model reads OTHER_ON_GRID, the densities on its grid. The
// density half compares the fit values.
Compared model_values(const RunParameters& p, const DialogueVars& d, const Normalisation& norm,
                      Reconstruction& r, const Map& other_on_grid, Workspace& w) {
    auto& res = w.res;
    if (r.velocity()) {
        const auto vmod = all(res.vmod);
        tomography::mkvmodeltd_in(r.grid, r.obs.xe, w.los, w.wv, w.ins, r.s.PW, r.NL, r.N_IN,
                                  cseries(r.MAP, r.nt), cseries(other_on_grid, r.nt), p.RRS, vmod);
        for (int n = 1; n <= r.NL + r.N_IN; ++n) {
            // A remote observation's weight is the first line-of-sight weight, wts(1, n). An
            // in-situ weight is indexed from 1 after the NL remote observations.
            const float weight = n <= r.NL ? w.wv.wts(1, n) : w.ins.wtsv(n - r.NL);
            // A zero weight removes the observation (NBS = 0) and sets its model value to the
            // traceback speed SPEED.
            if (weight == 0.0f) {
                r.NBS(n) = 0;
                res.vmod(n) = p.SPEED;
            }
        }
        // The velocity half compares the raw observed velocities. The density half compares GOBSS,
        // which fit_values writes.
        return {r.obs.vobs, vmod, all(res.nsrv)};
    }
    tomography::mkgmodeltd_in(r.grid, w.los, w.wg, w.ins, r.s.PW, norm.DEN1AU, r.NL, r.N_IN,
                              cseries(r.MAP, r.nt), p.RRS, all(res.gmod2), all(res.gmwti));
    // The weights are viewed as (NLOSW, NSMAX) over wg.wts. fit_values may also remove
    // observations and reset gmod2, so it must run after mkgmodeltd_in.
    fit_values(r, insitu_fit(p, d, r), norm,
               {w.wg.wts.data(), tomography::NLOSW, tomography::NSMAX}, w.ins, res);
    return {all(res.gobss), all(res.gmod2), all(res.nsrg)};
}

// The map update of R in pass ITER: the correction factors FIX spread back
// over the cells. Only the velocity update leaves speeds at or above VLIM
// uncorrected.
void update_maps(maps::SmoothingTables& tables, Reconstruction& r, int iter, float vlim,
                 Workspace& w) {
    const int nt = r.nt;
    // Deviating observations are removed only in the pass equal to LIMITO. The speed gate is set
    // only for the velocity kind.
    const tomography::MapUpdateObs obs{.nips = r.NL,
                                       .nin = r.N_IN,
                                       .nlosw = NLOSW,
                                       .fix = w.res.fix.view(),
                                       .ssig = r.SSIG.view(),
                                       .sigb = r.s.SIGB,
                                       .remove_deviating = iter == r.s.LIMITO,
                                       .nbs = r.NBS.view(),
                                       .speed_gate = r.velocity() ? std::optional<float>(vlim)
                                                                  : std::nullopt};
    // Every series is viewed with R's nt, so each array must hold at least nt maps of CELLS cells.
    const tomography::MapUpdateMaps maps{.map = series(r.MAP, nt),
                                         .anmap = series(r.ANMAP, nt),
                                         .awtmap = series(r.AWTMAP, nt),
                                         .ma = series(r.MA, nt),
                                         .fixm = series(r.FIXM, nt),
                                         .wtsm = series(r.WTSM, nt),
                                         .meanf = series(r.MEANF, nt),
                                         .fixm2 = series(r.FIXM2, nt),
                                         .ztmp = series(r.ZTMP, nt),
                                         .mapsig = r.pass.MAPSIG};
    const tomography::MapUpdateSmoothing smoothing{.anlimit = r.s.ANLIMIT,
                                                   .xspan = tomography::XSPAN,
                                                   .conr = r.s.CONR,
                                                   .cont = r.s.CONT,
                                                   .anday = r.s.ANDAY};
    // The two updates are one operation named by its kind.
    const auto update = r.velocity() ? &tomography::mkvmaptdn0n_in : &tomography::mkdmaptdn0n_in;
    update(tables, w.los, w.ins, r.velocity() ? w.wv : w.wg, obs, maps, smoothing);
}

} // namespace

// Fewer than two earlier halves can never count as not converging.
bool not_converging(const std::vector<float>& ratios, int nh) {
    if (nh < 2) return false;
    const float r = ratios[std::size_t(nh)];
    // Example ratios 1.0, 1.1, 1.2 at nh = 2: 1.2 > 1.1 + 0.06 and 1.2 > 1.0 + 0.12, so true. With
    // 1.0, 1.15, 1.2: 1.2 is not above 1.21, so false.
    return r > ratios[std::size_t(nh - 1)] + 0.05f * r &&
           r > ratios[std::size_t(nh - 2)] + 0.1f * r;
}

void half(util::Units& units, const HalfInputs& in, Reconstruction& r, Reconstruction& other,
          maps::SmoothingTables& smoothing, Workspace& w) {
    const auto& p = in.p;
    const int iter = in.iter, nh = in.nh;
    // NH counts only this kind's halves, from 0. So LAST marks the final pass only when the kind
    // ran in every pass.
    const bool last = nh == p.NITERT;
    const int ntot = r.NL + r.N_IN;
    const auto quantity =
        r.velocity() ? tomography::Quantity::velocity : tomography::Quantity::g_level;

    // With MV2, OTHER.MAPO is rewritten before the model, and the velocity model reads it as the
    // densities on R's grid.
    if (r.s.MV2) derive_other_kind(p, in.d, in.norm, r, other, last, w);

    // The model values below read the factors sampled here, so placing must come first.
    place(r, p.RRS, w);
    if (last && p.BWRITELOS)
        tomography::writelosmapvg_in(units, quantity, NLOS, r.NL, r.N_IN, r.nt, r.NBS, in.ICAR,
                                     w.los, w.ins);

    const Compared c = model_values(p, in.d, in.norm, r, other.MAPO, w);
    float ratio = 0;
    // Compares observations with the model: it writes the correction factors FIX and SSIG, and
    // returns the summed ratio recorded below.
    tomography::fixmodeltdn(quantity, ntot, c.obs, c.model, r.s.PW, r.NBS, r.pass.SIG,
                            all(w.res.fix), r.SSIG, ratio);
    if (last && p.BWRITEMS)
        tomography::writem_scomp8(units, quantity, in.ICAR, r.grid, iter, r.pass.CSTRNAME, ntot,
                                  r.s.PW, ratio, c.nsr, r.obs.src, r.obs.doys8, r.obs.xce, c.obs,
                                  c.model, w.los, w.ins, r.NL, all(w.res.fix), r.SSIG, r.NBS);
    record_ratio(r.pass.RATION, nh, ratio, r.names().ratio_warning);

    // The map update reads FIX and the NBS flags set by the comparison, so it must follow it.
    update_maps(smoothing, r, iter, p.VLIM, w);
    for (int t = 1; t <= r.nt; ++t) {
        // In the last half, MAPHOLE takes each updated map before arrr4setminmax is applied with
        // MAPMIN and MAPMAX.
        if (last) std::copy_n(map_at(r.MAP, t), CELLS, map_at(r.MAPHOLE, t));
        util::arrr4setminmax(-CELLS, map_at(r.MAP, t), r.s.MAPMIN, r.s.MAPMAX);
    }
}

InSituFit insitu_fit(const RunParameters& p, const DialogueVars& d, const Reconstruction& density) {
    return {.BDINSITU = d.BDINSITU,
            .BFITG = d.BFITG,
            .PWG = density.s.PW,
            .GLIMM = p.GLIMM,
            .GLIMP = p.GLIMP};
}

void fit_values(Reconstruction& d, const InSituFit& f, const Normalisation& norm,
                util::View<const float, 2> wts, const tomography::InSituPoints& ins,
                tomography::ObsResults& res) {
    const float bad = util::badr4();
    const float gm = norm.GM;
    for (int n = 1; n <= d.NL + d.N_IN; ++n) {
        const bool insitu = n > d.NL;
        const int m = n - d.NL;
        float x = d.obs.gobs(n);
        // An observation carrying the bad-value flag keeps that flag as its fit value and is
        // removed.
        if (x == bad) {
            res.gobss(n) = bad;
            d.NBS(n) = 0;
        } else {
            if (insitu) {
                // In-situ density to g-level: x = (gobs / (DEN1AU * r^2))^(2 PWG), with r = 1/rpx.
                // Example: gobs 10, DEN1AU 5, rpx 1, PWG 0.35 gives 2^0.7 ≈ 1.62.
                const float r = 1.0f / ins.rpx(m);
                x = std::pow(d.obs.gobs(n) / (norm.DEN1AU * (r * r)), 2.0f * f.PWG);
            }
            if (f.BDINSITU && d.NBS(n) != 0) {
                // The g-level 1.0 is moved to the mean GM: multiplicatively
                // below 1.0, additively above.
                const bool lower = x >= f.GLIMM && x <= 1.0f;
                const bool upper = x > 1.0f && x <= f.GLIMP;
                if (lower)
                    x = x * gm;
                else if (upper)
                    x = x - 1.0f + gm;
            }
            res.gobss(n) = x;
        }
        // The weight test runs for flagged observations as well. A zero weight removes the
        // observation and fixes its model value at 1.
        const float weight = insitu ? ins.wtsd(m) : wts(1, n);
        if (weight == 0.0f) {
            d.NBS(n) = 0;
            res.gmod2(n) = 1.0f;
        }
    }
}

void normalise_density(const Reconstruction& d, const InSituFit& f,
                       const tomography::InSituPoints& ins, bool last, Normalisation& norm) {
    // DEN1AU is updated first, and the G-level measure below divides by the new value, so these
    // two blocks must keep this order.
    if (f.BDINSITU) {
        const float old = norm.DEN1AU;
        float mean = 0;
        if (insitu_mean(
                d, [](int, float g) { return g; }, mean)) {
            norm.DEN1AU = mean;
            // The change is reported only when it exceeds 1e-6, so a repeated equal mean stays
            // silent.
            if (std::abs(norm.DEN1AU - old) > 1.0e-6f)
                freeline("The old 1 AU density", old, " has been changed to", norm.DEN1AU);
        } else {
            util::say("HLVX2020", "W", "NoInSitu",
                      "no usable in-situ density, 1 AU density kept at " + free_item(old));
        }
        if (last) freeline("The final 1 AU density has been set to", norm.DEN1AU);
    }
    if (f.BFITG) {
        const float old = norm.GM;
        float mean = 0;
        // The same measure fit_values applies to in-situ densities. insitu_mean only calls it for
        // n > NL, so the in-situ index is at least 1.
        const auto measure = [&](int n, float g) {
            const float r = 1.0f / ins.rpx(n - d.NL);
            return std::pow(g / (norm.DEN1AU * (r * r)), 2.0f * f.PWG);
        };
        if (insitu_mean(d, measure, mean)) {
            norm.GM = mean;
            if (std::abs(norm.GM - old) > 1.0e-6f)
                freeline("The old G-level mean", old, " has been changed to", norm.GM);
        } else {
            util::say("HLVX2020", "W", "NoInSitu",
                      "no usable in-situ density, G-level mean kept at " + free_item(old));
        }
        if (last) freeline("The final G-level mean of 1.0 has been set to", norm.GM);
    }
}

void fill_own_maps(maps::SmoothingTables& smoothing, const RunParameters& p, Reconstruction& r,
                   int iter, Workspace& w) {
    // A kind's own maps get the full chain: the time hole filter with its CONST, the anti-Earth
    // clip with its own limits, and smoothing widths CONR and CONT.
    fill_series(smoothing, r.kind, r.MAP, r,
                {.maptn = true,
                 .cnst = r.s.CONST,
                 .antiearth = true,
                 .aemax = r.s.AEMAX,
                 .aemin = r.s.AEMIN,
                 .aeang = r.s.AEANG,
                 .rrs = p.RRS,
                 .speed = p.SPEED,
                 .width = r.s.CONR,
                 .tdays = r.s.CONT},
                iter, p.NITERT, w);
}

namespace {

// The maps of FROM carried onto the grid of TO (FROM.MAPO) and filled there
// in pass ITER of NITERT.
void carry_onto(maps::SmoothingTables& smoothing, Reconstruction& from, const Reconstruction& to,
                const FillChain& chain, int iter, int nitert, Workspace& w) {
    // FROM.MAPO is overwritten, then filled on TO's grid. The fill messages still name FROM's
    // kind.
    onto_grid(from, to, from.MAP, from.MAPO, w);
    fill_series(smoothing, from.kind, from.MAPO, to, chain, iter, nitert, w);
}

} // namespace

void iterate(RunState& run) {
    const auto& p = run.p;
    const auto& d = run.d;
    auto& V = run.V;
    auto& D = run.D;
    auto& smoothing = run.smoothing;
    auto& w = run.w;
    // One slot per half number 0..NITERT, at least one even when NITERT is negative.
    const std::size_t halves = std::size_t(std::max(p.NITERT + 1, 1));
    V.pass.RATION.assign(halves, 0.0f);
    D.pass.RATION.assign(halves, 0.0f);

    // The first velocity half needs an outflow model on V's grid before the loop starts. The
    // velocity maps are then smoothed once at angular width CONR.
    build_outflow(smoothing, V, D, p, w);
    for (int t = 1; t <= V.nt; ++t) smooth_map(smoothing, V.MAP, t, V.s.CONR);

    // The speed on the density grid and the density on the velocity grid are
    // both smoothed with the density filters.
    const FillChain speed_on_dgrid{.cnst = V.s.CONST, .width = D.s.CONR, .tdays = D.s.CONT};
    const FillChain density_on_vgrid{.cnst = D.s.CONST, .width = D.s.CONR, .tdays = D.s.CONT};
    // What the halves of pass ITER read, the NH-th of their kind.
    const auto inputs = [&](int iter, int nh) {
        return HalfInputs{
            .p = p, .d = d, .norm = run.norm, .ICAR = run.ICAR, .iter = iter, .nh = nh};
    };
    // Both counters start at -1 and are pre-incremented, so each kind's first half is number 0. A
    // kind that is off does not advance its counter.
    int nv = -1, nd = -1;
    for (int iter = 0; iter <= p.NITERT; ++iter) {
        putline(" ");
        util::say("HLVX2020", "I", "Info", "Iteration " + std::to_string(iter));
        if (V.on) half(run.units, inputs(iter, ++nv), V, D, smoothing, w);
        // The density maps are filled before the density half, except in pass 0 with PROXY. They
        // are also filled when only MV2 derives them.
        if (!(D.s.PROXY && iter == 0) && (D.on || D.s.MV2)) fill_own_maps(smoothing, p, D, iter, w);
        if (D.on) {
            // The density half needs the speed on its own grid.
            carry_onto(smoothing, V, D, speed_on_dgrid, iter, p.NITERT, w);
            build_outflow(smoothing, D, V, p, w);
            half(run.units, inputs(iter, ++nd), D, V, smoothing, w);
            // The new DEN1AU and G-level mean take effect from the next half that reads run.norm.
            normalise_density(D, insitu_fit(p, d, D), w.ins, iter == p.NITERT, run.norm);
        }
        if (V.on || V.s.MV2) fill_own_maps(smoothing, p, V, iter, w);
        // With BSHIFTITER, D.MAPO is not refreshed, so the rebuild below uses its earlier
        // contents.
        if (!d.BSHIFTITER && V.on) carry_onto(smoothing, D, V, density_on_vgrid, iter, p.NITERT, w);
        // Rebuilt at the end of each pass, so the next velocity half sees this pass's maps.
        build_outflow(smoothing, V, D, p, w);
        // Run once per pass, after every map and the outflow model have been written.
        stop_if_not_finite(run, "iteration " + std::to_string(iter));
        util::progress("helvox: iteration passes", iter + 1, p.NITERT + 1);
    }
}

namespace {

// Record layout of the good-source files: that of the IPS files read.
tomography::SourceLayout record_layout(int source, bool velocity) {
    using tomography::SourceLayout;
    if (velocity) {
        // EISCAT exists only in the velocity table. Any source not listed falls back to the 115
        // layout.
        if (source == vsource::NAGOYA || source == vsource::EISCAT) return SourceLayout::nagoya_66;
        if (source == vsource::OOTY) return SourceLayout::ooty_105;
        return SourceLayout::records_115;
    }
    if (source == gsource::NAGOYA) return SourceLayout::nagoya_66;
    if (source == gsource::OOTY) return SourceLayout::ooty_105;
    return SourceLayout::records_115;
}

// The velocity and the g-level observations are one list when both come
// from the same IPS files and hold the same records in the same order.
bool same_list(const DialogueVars& d, const Reconstruction& v, const Reconstruction& g) {
    // One list requires both kinds from Nagoya or both from Ooty, equal counts, and the same
    // record of every remote observation. In-situ records are not compared.
    const bool same_source = (d.IVSOURCE == vsource::NAGOYA && d.IGSOURCE == gsource::NAGOYA) ||
                             (d.IVSOURCE == vsource::OOTY && d.IGSOURCE == gsource::OOTY);
    if (!same_source || v.NL != g.NL || v.N_IN != g.N_IN) return false;
    for (int n = 1; n <= v.NL; ++n)
        if (v.obs.srcrec(n) != g.obs.srcrec(n)) return false;
    return true;
}

struct RemovalKind {
    const char* bad;        // " Bad V " / " Bad G "
    const char* elongation; // layout of the elongation
    const char* removed;    // " bad V sources removed."
    const char* good;       // " good in-situ velocities. 1'st DOY ="
};

void removal_lines(Reconstruction& r, const RemovalKind& k) {
    const auto& obs = r.obs;
    auto& values = r.values();
    const auto& nbs = r.NBS;
    const int nl = r.NL, nin = r.N_IN;
    // The elongation's edit descriptor completes the format, for example "(A,A,A,I5,A,F7.1)" for
    // the velocity kind.
    const util::RecordFormat line(std::string("(A,A,A,I5,A,") + k.elongation + ")");
    int removed = 0;
    for (int n = 1; n <= nl + nin; ++n) {
        if (nbs(n) != 0) continue;
        ++removed;
        putline(util::write_record(line, k.bad, obs.src(n), " source removed, # =", n,
                                   ", elongation =", obs.xe(n)));
        // A removed observation carrying the bad-value flag gets -9999.9 in the reconstruction's
        // values.
        if (values(n) == util::badr4()) values(n) = -9999.9f;
    }
    static const util::RecordFormat count("(A,I8,A)");
    putline(util::write_record(count, " There were", removed, k.removed));
    int good = 0;
    float first = 0, final = 0;
    // FIRST and FINAL are the day-of-year of the first and last kept in-situ observation. Both
    // stay 0 when none is kept.
    for (int n = nl + 1; n <= nl + nin; ++n) {
        if (nbs(n) == 0) continue;
        if (good == 0) first = static_cast<float>(obs.doys8(n));
        final = static_cast<float>(obs.doys8(n));
        ++good;
    }
    static const util::RecordFormat insitu("(A,I9,A,F6.1,A,F6.1)");
    putline(util::write_record(insitu, " There are", good, k.good, first, " Final DOY =", final));
}

} // namespace

void write_good_sources(util::Units& units, const RunParameters& p, const DialogueVars& d,
                        const Reconstruction& v, const Reconstruction& g) {
    if (!p.BSOURCE) return;
    const auto idv = record_layout(d.IVSOURCE, true);
    const auto idg = record_layout(d.IGSOURCE, false);
    // When both kinds share one list, a single combined file is written and the separate files are
    // skipped.
    if (v.on && g.on && same_list(d, v, g)) {
        tomography::writegoodsourcegv(units, idv, v.obs.cfiles, v.obs.srcrec, v.NBS, g.NBS, v.NL,
                                      v.N_IN);
        return;
    }
    if (v.on)
        tomography::writegoodsourcev(units, idv, v.obs.cfiles, v.obs.srcrec, v.NBS, v.NL, v.N_IN);
    if (g.on) {
        tomography::writegoodsourceg(units, idg, g.obs.cfiles, g.obs.srcrec, g.NBS, g.NL, g.N_IN);
        freeline("Out of sourcewrite for g");
    }
}

void removal_report(Reconstruction& v, Reconstruction& d) {
    // Velocity elongations print as F7.1, g-level elongations as F7.3.
    removal_lines(
        v, {" Bad V ", "F7.1", " bad V sources removed.", " good in-situ velocities. 1'st DOY ="});
    removal_lines(
        d, {" Bad G ", "F7.3", " bad G sources removed.", " good in-situ densities. 1'st DOY ="});
}

} // namespace hv::driver
