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
#include <span>
#include <string>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;
using tomography::NLOS;
using tomography::NRAD;
using tomography::NSMAX;
constexpr int NLOSW = tomography::NLOSW;
// Steps along a line of sight in units of the observer's distance.
constexpr float DS = 0.05f;

std::size_t at(int n) { return static_cast<std::size_t>(n - 1); }

template <class T> std::span<T> all(util::Array<T, 1>& a) {
    return {a.data(), static_cast<std::size_t>(a.size())};
}

util::View<const float, 5> xcshift_view(const Workspace& w) {
    return {w.XCSHIFT.data(), NLNG, NLAT, NRAD, w.MODEL_NT, 3};
}

// Places the observations of one half on its grid and samples the outflow
// factors at every point: DFAC always, VFAC for the velocity half.
void place(RunState& run, GridRef grid, const tomography::ObsSet& obs, int nips, int nin,
           bool velocity) {
    auto& w = run.w;
    tomography::mkpostd_in(grid.g, run.p.RRS, tomography::DR, DS, NLNG, NLAT, NRAD, grid.nt,
                           xcshift_view(w), nips, NLOS, obs, w.los, nin, w.ins);
    auto sample = [&](const std::vector<float>& model, int n, const double* t, const float* xc,
                      const float* lat, const float* r, float* out) {
        if (n > 0)
            tomography::get4dval(1, grid.g.xcbe.data(), grid.g.xctbeg, grid.g.xctend, run.p.RRS,
                                 tomography::DR, NLNG, NLAT, NRAD, grid.nt, model.data(), n, t, xc,
                                 lat, r, out);
    };
    auto& l = w.los;
    auto& i = w.ins;
    const int npts = nips * NLOS;
    sample(w.DDFACT, npts, l.xctim.data(), l.xlonp.data(), l.xlat.data(), l.rpx.data(),
           l.dfac.data());
    if (velocity)
        sample(w.DVFACT, npts, l.xctim.data(), l.xlonp.data(), l.xlat.data(), l.rpx.data(),
               l.vfac.data());
    sample(w.DDFACT, nin, i.xctim.data(), i.xlonp.data(), i.xlat.data(), i.rpx.data(),
           i.dfac.data());
    if (velocity)
        sample(w.DVFACT, nin, i.xctim.data(), i.xlonp.data(), i.xlat.data(), i.rpx.data(),
               i.vfac.data());
}

void record_ratio(std::vector<float>& ratios, int nh, float ratio, const char* warning) {
    if (nh < 0 || nh >= static_cast<int>(ratios.size())) return;
    ratios[std::size_t(nh)] = ratio;
    if (not_converging(ratios, nh)) putline(warning);
}

// A ratio of the mean of VALUES over the in-situ densities that a
// normalisation may use; false when there are none (0/0).
template <class F> bool insitu_mean(const RunState& run, F value, float& mean) {
    float sum = 0;
    int count = 0;
    for (int n = run.NLG + 1; n <= run.NLG + run.N_ING; ++n) {
        const float g = run.gwork.gobs[at(n)];
        if (g >= 0.01f && g <= 100.0f && run.NBSG[at(n)] != 0) {
            sum += value(n, g);
            ++count;
        }
    }
    if (count == 0) return false;
    mean = sum / static_cast<float>(count);
    return true;
}

} // namespace

bool not_converging(const std::vector<float>& ratios, int nh) {
    if (nh < 2) return false;
    const float r = ratios[std::size_t(nh)];
    return r > ratios[std::size_t(nh - 1)] + 0.05f * r &&
           r > ratios[std::size_t(nh - 2)] + 0.1f * r;
}

void velocity_half(RunState& run, int iter, int nv) {
    auto& p = run.p;
    auto& w = run.w;
    const bool last = nv == p.NITERT;
    const GridRef V = vgrid(run);
    const int ntot = run.NLV + run.N_INV;

    if (p.BGMV2) {
        // Density derived from speed: n v^2 the same everywhere.
        float speedeq = 0;
        tomography::veleq3(NLNG, NLAT, p.NTV, run.VMAP.data(), speedeq);
        freeline("Solar equatorial mv^2 = constant value SPEEDEQ =", speedeq);
        for (int t = 1; t <= p.NTV; ++t)
            tomography::mk_v2dn(CELLS, map_at(run.VMAP, t), map_at(run.DMAPV, t), speedeq, p.DEN1AU,
                                p.FALLOFF, run.d.RRV);
        onto_dgrid(run, run.DMAPV, run.DMAP);
        if (last) std::copy_n(run.DMAP.data(), std::size_t(p.NTG) * CELLS, run.DMAPHOLE.data());
    }

    place(run, V, run.vset, run.NLV, run.N_INV, true);
    if (last && p.BWRITELOS)
        tomography::writelosmapvg_in(0, NLOS, run.NLV, run.N_INV, p.NTV, run.NBSV, run.ICAR, w.los,
                                     w.ins);

    auto vmod = all(w.res.vmod);
    tomography::mkvmodeltd_in(V.g, run.vset.xe, w.los, w.wv, w.ins, p.PWV, run.NLV, run.N_INV,
                              cseries(run.VMAP, p.NTV), cseries(run.DMAPV, p.NTV), p.RRS, vmod);

    // Observations the model gives no weight take no part.
    for (int n = 1; n <= ntot; ++n) {
        const float weight = n <= run.NLV ? w.wv.wts(1, n) : w.ins.wtsv(n - run.NLV);
        if (weight == 0.0f) {
            run.NBSV[at(n)] = 0;
            vmod[at(n)] = p.SPEED;
        }
    }

    float ratio = 0;
    tomography::fixmodeltdn(1, ntot, run.vset.vobs, vmod, p.PWV, run.NBSV, p.VSIG, all(w.res.fix),
                            run.VSSIG, ratio);
    if (last && p.BWRITEMS)
        tomography::writem_scomp8(1, run.ICAR, V.g, iter, p.CSTRVNAME, ntot, p.PWV, ratio,
                                  all(w.res.nsrv), run.vset.src, run.vset.doys8, run.vset.xce,
                                  run.vset.vobs, vmod, w.los, w.ins, run.NLV, all(w.res.fix),
                                  run.VSSIG, run.NBSV);
    record_ratio(run.VRATION, nv, ratio, "THE SUMMED VELOCITY RATIO IS NO LONGER CONVERGING");

    const int limit = iter == p.LIMITOV ? 1 : 0;
    tomography::mkvmaptdn0n_in(
        run.smoothing, w.los, w.ins, w.wv, w.res.fix, run.NLV, run.N_INV, NLOSW, NLNG, NLAT, p.NTV,
        series(run.VMAP, p.NTV), p.ANLIMITV, p.VLIM, run.VSSIG, p.VSIGB, limit, run.NBSV, p.VMAPSIG,
        series(w.ANMAPV, p.NTV), series(w.AWTMAPV, p.NTV), series(w.VMAV, p.NTV),
        series(w.FIXMV, p.NTV), series(w.WTSMV, p.NTV), series(w.VMEANFV, p.NTV),
        series(w.VFIXM2V, p.NTV), tomography::XSPAN, p.CONRV, p.CONVT, p.ANDAYV,
        series(w.VZTMP, p.NTV));
    for (int t = 1; t <= p.NTV; ++t) {
        if (last) std::copy_n(map_at(run.VMAP, t), CELLS, map_at(run.VMAPHOLE, t));
        util::arrr4setminmax(-CELLS, map_at(run.VMAP, t), p.VLL, p.VUL);
    }
}

void density_maps_between(RunState& run, int iter) {
    const auto& p = run.p;
    const float rrs2 = p.RRS * p.RRS;
    const FillChain chain{0,
                          run.TWIDG,
                          true,
                          p.CONSTG,
                          true,
                          p.AEMAXD / rrs2,
                          p.AEMIND / rrs2,
                          p.AEANGD,
                          p.CONRD,
                          p.CONDT / p.ANDAYG};
    fill_series(run, run.DMAP, dgrid(run), chain, iter);
}

void fit_values(RunState& run) {
    const auto& p = run.p;
    auto& w = run.w;
    const float bad = util::badr4();
    const float gm = run.GM;
    for (int n = 1; n <= run.NLG + run.N_ING; ++n) {
        const bool insitu = n > run.NLG;
        const int m = n - run.NLG;
        float x = run.gwork.gobs[at(n)];
        if (x == bad) {
            w.res.gobss(n) = bad;
            run.NBSG[at(n)] = 0;
        } else {
            if (insitu) {
                const float r = 1.0f / w.ins.rpx(m);
                x = std::pow(run.gwork.gobs[at(n)] / (p.DEN1AU * (r * r)), 2.0f * p.PWG);
            }
            if (run.d.BDINSITU && run.NBSG[at(n)] != 0) {
                // The g-level 1.0 is moved to the mean GM: multiplicatively
                // below 1.0, additively above.
                const bool lower = x >= p.GLIMM && x <= 1.0f;
                const bool upper = x > 1.0f && x <= p.GLIMP;
                if (lower)
                    x = x * gm;
                else if (upper)
                    x = x - 1.0f + gm;
            }
            w.res.gobss(n) = x;
        }
        const float weight = insitu ? w.ins.wtsd(m) : w.wg.wts(1, n);
        if (weight == 0.0f) {
            run.NBSG[at(n)] = 0;
            w.res.gmod2(n) = 1.0f;
        }
    }
}

void density_half(RunState& run, int iter, int nd) {
    auto& p = run.p;
    auto& w = run.w;
    const bool last = nd == p.NITERT;
    const GridRef D = dgrid(run);
    const int ntot = run.NLG + run.N_ING;

    if (p.BVMV2) {
        // Speed derived from density: n v^2 the same everywhere.
        float deneq = 0;
        tomography::deneq3(NLNG, NLAT, p.NTG, run.DMAP.data(), run.d.RRG, p.FALLOFF, deneq);
        freeline("Solar equatorial mv^2 = constant value DENEQ =", deneq);
        for (int t = 1; t <= p.NTG; ++t)
            tomography::mk_d2vn(CELLS, map_at(run.DMAP, t), map_at(run.VMAPD, t), deneq, p.SPEED,
                                p.FALLOFF, run.d.RRG);
        onto_vgrid(run, run.VMAPD, run.VMAP);
        if (last) std::copy_n(run.VMAP.data(), std::size_t(p.NTV) * CELLS, run.VMAPHOLE.data());
    }

    place(run, D, run.gwork, run.NLG, run.N_ING, false);
    if (last && p.BWRITELOS)
        tomography::writelosmapvg_in(1, NLOS, run.NLG, run.N_ING, p.NTG, run.NBSG, run.ICAR, w.los,
                                     w.ins);
    tomography::mkgmodeltd_in(D.g, w.los, w.wg, w.ins, p.PWG, p.DEN1AU, run.NLG, run.N_ING,
                              cseries(run.DMAP, p.NTG), p.RRS, all(w.res.gmod2), all(w.res.gmwti));

    fit_values(run);

    float ratio = 0;
    tomography::fixmodeltdn(2, ntot, all(w.res.gobss), all(w.res.gmod2), p.PWG, run.NBSG, p.GSIG,
                            all(w.res.fix), run.GSSIG, ratio);
    if (last && p.BWRITEMS)
        tomography::writem_scomp8(2, run.ICAR, D.g, iter, p.CSTRGNAME, ntot, p.PWG, ratio,
                                  all(w.res.nsrg), run.gwork.src, run.gwork.doys8, run.gwork.xce,
                                  all(w.res.gobss), all(w.res.gmod2), w.los, w.ins, run.NLG,
                                  all(w.res.fix), run.GSSIG, run.NBSG);
    record_ratio(run.GRATION, nd, ratio, "THE SUMMED DENSITY RATIO IS NO LONGER CONVERGING");

    const int limit = iter == p.LIMITOG ? 1 : 0;
    tomography::mkdmaptdn0n_in(
        run.smoothing, w.los, w.ins, w.wg, w.res.fix, run.NLG, run.N_ING, NLOSW, NLNG, NLAT, p.NTG,
        series(run.DMAP, p.NTG), p.ANLIMITG, run.GSSIG, p.GSIGB, limit, run.NBSG, p.DMAPSIG,
        series(w.ANMAPD, p.NTG), series(w.AWTMAPD, p.NTG), series(w.DMAD, p.NTG),
        series(w.FIXMD, p.NTG), series(w.WTSMD, p.NTG), series(w.DMEANFD, p.NTG),
        series(w.DFIXM2D, p.NTG), tomography::XSPAN, p.CONRD, p.CONDT, p.ANDAYG,
        series(w.DTMP, p.NTG));
    const float dmax = 500.0f / (run.d.RRG * run.d.RRG);
    for (int t = 1; t <= p.NTG; ++t) {
        if (last) std::copy_n(map_at(run.DMAP, t), CELLS, map_at(run.DMAPHOLE, t));
        util::arrr4setminmax(-CELLS, map_at(run.DMAP, t), 0.0f, dmax);
    }
}

void normalise_density(RunState& run, int iter) {
    auto& p = run.p;
    const bool last = iter == p.NITERT;
    if (run.d.BDINSITU) {
        const float old = p.DEN1AU;
        float mean = 0;
        if (insitu_mean(
                run, [](int, float g) { return g; }, mean)) {
            p.DEN1AU = mean;
            if (std::abs(p.DEN1AU - old) > 1.0e-6f)
                freeline("The old 1 AU density", old, " has been changed to", p.DEN1AU);
        } else {
            util::say("HLVX2020", "W", "NoInSitu",
                      "no usable in-situ density, 1 AU density kept at " + free_item(old));
        }
        if (last) freeline("The final 1 AU density has been set to", p.DEN1AU);
    }
    if (run.d.BFITG) {
        const float old = run.GM;
        float mean = 0;
        const auto measure = [&](int n, float g) {
            const float r = 1.0f / run.w.ins.rpx(n - run.NLG);
            return std::pow(g / (p.DEN1AU * (r * r)), 2.0f * p.PWG);
        };
        if (insitu_mean(run, measure, mean)) {
            run.GM = mean;
            if (std::abs(run.GM - old) > 1.0e-6f)
                freeline("The old G-level mean", old, " has been changed to", run.GM);
        } else {
            util::say("HLVX2020", "W", "NoInSitu",
                      "no usable in-situ density, G-level mean kept at " + free_item(old));
        }
        if (last) freeline("The final G-level mean of 1.0 has been set to", run.GM);
    }
}

void velocity_maps_after(RunState& run, int iter) {
    const auto& p = run.p;
    const FillChain chain{1,        run.TWIDV, true,     p.CONSTV, true,
                          p.AEMAXV, p.AEMINV,  p.AEANGV, p.CONRV,  p.CONVT / p.ANDAYV};
    fill_series(run, run.VMAP, vgrid(run), chain, iter);
}

void iterate(RunState& run) {
    auto& p = run.p;
    const auto& d = run.d;
    const std::size_t halves = std::size_t(std::max(p.NITERT + 1, 1));
    run.VRATION.assign(halves, 0.0f);
    run.GRATION.assign(halves, 0.0f);

    build_outflow(run, vgrid(run), run.VMAP, run.DMAPV, run.w.VTMPV);
    for (int t = 1; t <= p.NTV; ++t) smooth_map(run, run.VMAP, t, p.CONRV);

    int nv = -1, nd = -1;
    for (int iter = 0; iter <= p.NITERT; ++iter) {
        putline(" ");
        util::say("HLVX2020", "I", "Info", "Iteration " + std::to_string(iter));
        if (d.BVCON) velocity_half(run, iter, ++nv);
        if (!(p.BDPROXY && iter == 0) && (d.BGCON || p.BVMV2)) density_maps_between(run, iter);
        if (d.BGCON) {
            // The density half needs the speed on its own grid.
            onto_dgrid(run, run.VMAP, run.VMAPD);
            const FillChain chain{1, run.TWIDG, false, p.CONSTV, false,
                                  0, 0,         0,     p.CONRD,  p.CONDT / p.ANDAYG};
            fill_series(run, run.VMAPD, dgrid(run), chain, iter);
            build_outflow(run, dgrid(run), run.VMAPD, run.DMAP, run.w.VTMP);
            density_half(run, iter, ++nd);
            normalise_density(run, iter);
        }
        if (d.BVCON || p.BGMV2) velocity_maps_after(run, iter);
        if (!d.BSHIFTITER && d.BVCON) {
            onto_vgrid(run, run.DMAP, run.DMAPV);
            const FillChain chain{0, run.TWIDV, false, p.CONSTG, false,
                                  0, 0,         0,     p.CONRD,  p.CONDT / p.ANDAYV};
            fill_series(run, run.DMAPV, vgrid(run), chain, iter);
        }
        build_outflow(run, vgrid(run), run.VMAP, run.DMAPV, run.w.VTMPV);
        stop_if_not_finite(run, "iteration " + std::to_string(iter));
        util::progress("helvox: iteration passes", iter + 1, p.NITERT + 1);
    }
}

namespace {

// Record layout of the good-source files: that of the IPS files read.
int record_layout(int source, bool velocity) {
    if (velocity) {
        if (source == vsource::NAGOYA || source == vsource::EISCAT) return 1;
        if (source == vsource::OOTY) return 2;
        return 0;
    }
    if (source == gsource::NAGOYA) return 1;
    if (source == gsource::OOTY) return 2;
    return 0;
}

// The velocity and the g-level observations are one list when both come
// from the same IPS files and hold the same records in the same order.
bool same_list(const RunState& run) {
    const auto& d = run.d;
    const bool same_source = (d.IVSOURCE == vsource::NAGOYA && d.IGSOURCE == gsource::NAGOYA) ||
                             (d.IVSOURCE == vsource::OOTY && d.IGSOURCE == gsource::OOTY);
    if (!same_source || run.NLV != run.NLG || run.N_INV != run.N_ING) return false;
    for (int n = 1; n <= run.NLV; ++n)
        if (run.vset.srcrec[at(n)] != run.gwork.srcrec[at(n)]) return false;
    return true;
}

struct RemovalKind {
    const char* bad;        // " Bad V " / " Bad G "
    const char* elongation; // layout of the elongation
    const char* removed;    // " bad V sources removed."
    const char* good;       // " good in-situ velocities. 1'st DOY ="
};

void removal_lines(const tomography::ObsSet& obs, std::vector<float>& values,
                   const std::vector<std::int32_t>& nbs, int nl, int nin, const RemovalKind& k) {
    const util::RecordFormat line(std::string("(A,A,A,I5,A,") + k.elongation + ")");
    int removed = 0;
    for (int n = 1; n <= nl + nin; ++n) {
        if (nbs[at(n)] != 0) continue;
        ++removed;
        putline(util::write_record(line, k.bad, obs.src[at(n)], " source removed, # =", n,
                                   ", elongation =", obs.xe[at(n)]));
        if (values[at(n)] == util::badr4()) values[at(n)] = -9999.9f;
    }
    static const util::RecordFormat count("(A,I8,A)");
    putline(util::write_record(count, " There were", removed, k.removed));
    int good = 0;
    float first = 0, final = 0;
    for (int n = nl + 1; n <= nl + nin; ++n) {
        if (nbs[at(n)] == 0) continue;
        if (good == 0) first = static_cast<float>(obs.doys8[at(n)]);
        final = static_cast<float>(obs.doys8[at(n)]);
        ++good;
    }
    static const util::RecordFormat insitu("(A,I9,A,F6.1,A,F6.1)");
    putline(util::write_record(insitu, " There are", good, k.good, first, " Final DOY =", final));
}

} // namespace

void write_good_sources(RunState& run) {
    const auto& d = run.d;
    if (!run.p.BSOURCE) return;
    const int idv = record_layout(d.IVSOURCE, true);
    const int idg = record_layout(d.IGSOURCE, false);
    if (d.BVCON && d.BGCON && same_list(run)) {
        tomography::writegoodsourcegv(idv, run.vset.cfiles, run.vset.srcrec, run.NBSV, run.NBSG,
                                      run.NLV, run.N_INV);
        return;
    }
    if (d.BVCON)
        tomography::writegoodsourcev(idv, run.vset.cfiles, run.vset.srcrec, run.NBSV, run.NLV,
                                     run.N_INV);
    if (d.BGCON) {
        tomography::writegoodsourceg(idg, run.gwork.cfiles, run.gwork.srcrec, run.NBSG, run.NLG,
                                     run.N_ING);
        freeline("Out of sourcewrite for g");
    }
}

void removal_report(RunState& run) {
    removal_lines(
        run.vset, run.vset.vobs, run.NBSV, run.NLV, run.N_INV,
        {" Bad V ", "F7.1", " bad V sources removed.", " good in-situ velocities. 1'st DOY ="});
    removal_lines(
        run.gwork, run.gwork.gobs, run.NBSG, run.NLG, run.N_ING,
        {" Bad G ", "F7.3", " bad G sources removed.", " good in-situ densities. 1'st DOY ="});
}

} // namespace hv::driver
