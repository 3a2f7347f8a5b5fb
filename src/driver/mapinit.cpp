// Starting maps of the reconstruction and their first filling.
#include "driver/mapinit.h"

#include "driver/fills.h"
#include "driver/report.h"
#include "maps/fillmap.h"
#include "maps/mapgrid.h"
#include "output/proxymap.h"
#include "tomography/losweights.h"
#include "tomography/veldens.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <string>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;
// Points of a line of sight that carry weight, and their spacing in units of
// the observer's distance from the Sun.
constexpr int NLOSW = tomography::NLOSW;
constexpr float DS = 0.05f;

std::size_t at(int n) { return static_cast<std::size_t>(n - 1); }

bool has_valid(const float* map, float& mn, float& mx) {
    util::arrr4getminmax(-CELLS, map, mn, mx);
    return mx != util::badr4();
}

// What differs between the starting maps of the two kinds.
struct StartKind {
    const char* name;        // "VMAP" or "DMAP"
    const char* nodata_code; // say code and text when the reconstruction has no remote data
    const char* nodata_text;
    bool proxy; // start from proxy maps
    const tomography::TimeGrid& grid;
    int nt;
    const tomography::ObsSet& obs;
    const std::vector<float>& values; // VOBS or GOBS
    int nl;                           // IPS observations
    const std::vector<int>& first;
    const std::vector<int>& last;
    RunState::Map& map;
    RunState::Map& hole;
    RunState::Map& dev;
    RunState::Map& pnt;
    tomography::LosWeights& weights;
    int nlosw;
    float pwr;
    float width;
};

// Returns the number of maps started from observations.
int start_maps(RunState& run, const StartKind& s, bool density) {
    if (s.nl <= 0) util::say("HLVX2020", "E", s.nodata_code, s.nodata_text);
    auto& p = run.p;
    int from_obs = 0;
    for (int k = 1; k <= s.nt; ++k) {
        float* map = map_at(s.map, k);
        float mn = 0, mx = 0;
        if (s.proxy) {
            // A map prepared outside the program for the Carrington time of
            // the step; a step without one is started from the observations.
            output::ireadproxymapn(density ? 2 : 1, float(run.ICAR) + s.grid.xcint(k), NLNG, NLAT,
                                   map);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + s.name, k, " min and max after read is", mn, mx);
        }
        const int n1 = s.first[std::size_t(k)];
        const int count = s.last[std::size_t(k)] - n1 + 1;
        if (!has_valid(map, mn, mx)) {
            float devmin = 0, devmax = 0;
            // Removed observations carry the bad value and are passed over.
            if (count > 0)
                maps::mapgrid(s.grid.xcbe(1, k), s.grid.xcbe(2, k), p.YLBEG, p.YLEND, p.NC, -count,
                              &s.obs.xc[at(n1)], &s.obs.yl[at(n1)], &s.values[at(n1)], 0, p.DAV,
                              NLNG, NLAT, map, map_at(s.dev, k), map_at(s.pnt, k), mn, mx, devmin,
                              devmax);
            if (has_valid(map, mn, mx)) {
                ++from_obs;
                if (density) {
                    // The gridded g-levels are kept; the map itself becomes
                    // densities at the map's reference distance.
                    std::copy_n(map, CELLS, map_at(run.PPGMAP, k));
                    util::arrr4timesconstant(-CELLS, map, run.GM, map);
                    tomography::convertg2d(0, CELLS, map, map, run.d.RRG, p.DEN1AU, p.PWG);
                }
            }
        }
        if (has_valid(map, mn, mx) && count > 0)
            tomography::mklosweightsm(
                s.nlosw, DS, NLOSW, count, &s.obs.xe[at(n1)], &s.obs.dist[at(n1)],
                util::View<float, 2>(&s.weights.wts(1, n1), NLOSW, count), s.pwr);
        std::copy_n(map, CELLS, map_at(s.hole, k));
        if (has_valid(map, mn, mx)) {
            smooth_map(run, s.map, k, s.width);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + s.name, k, " min and max is", mn, mx);
        }
    }
    return from_obs;
}

// Counts of the observations n = FROM..TO still taking part.
int good_count(const std::vector<std::int32_t>& nbs, int from, int to) {
    int k = 0;
    for (int n = from; n <= to; ++n)
        if (nbs[at(n)] != 0) ++k;
    return k;
}

// The last observation of FROM..TO still taking part, 0 when there is none.
int last_good(const std::vector<std::int32_t>& nbs, const std::vector<float>& values, int from,
              int to) {
    for (int n = to; n >= from; --n)
        if (nbs[at(n)] != 0 && values[at(n)] != util::badr4()) return n;
    return 0;
}

void report_last(const char* heading, const char* what, const tomography::ObsSet& obs,
                 const std::vector<float>& values, int n) {
    static const util::RecordFormat fmt("(A,I6,A,I5,A,F9.4,A,F10.4)");
    putline(heading);
    putline(util::write_record(fmt, "I =", n, " Year =", obs.iyrs[at(n)], " DOY =",
                               static_cast<float>(obs.doys8[at(n)]), what, values[at(n)]));
}

void too_few(const char* kind, int count, std::vector<std::int32_t>& nbs,
             std::vector<float>& values, int nl) {
    putline(std::string("There are too few ") + kind + " (" + std::to_string(count) +
            ") remote sources for a good deconvolution.");
    putline("All remote sources set bad.");
    for (int n = 1; n <= nl; ++n) {
        nbs[at(n)] = 0;
        values[at(n)] = util::badr4();
    }
}

} // namespace

void start_velocity_maps(RunState& run) {
    auto& p = run.p;
    if (!run.d.BVCON) return;
    const StartKind s{"VMAP",         "NoV",         "no velocity IPS data",
                      p.BVPROXY,      run.vgrid,     p.NTV,
                      run.vset,       run.vset.vobs, run.NLV,
                      run.VSTEPFIRST, run.VSTEPLAST, run.VMAP,
                      run.VMAPHOLE,   run.VDEV,      run.VPNT,
                      run.w.wv,       p.NLOSWV,      p.PWRV,
                      p.CONRV};
    const int started = start_maps(run, s, false);
    if (started == 0 && !p.BVPROXY)
        putline("The velocity arrays all needed to be filled with valid values.");
}

void start_density_maps(RunState& run) {
    auto& p = run.p;
    if (!run.d.BGCON) return;
    const StartKind s{"DMAP",         "NoG",          "no G-level IPS data",
                      p.BDPROXY,      run.dgrid,      p.NTG,
                      run.gwork,      run.gwork.gobs, run.NLG,
                      run.GSTEPFIRST, run.GSTEPLAST,  run.DMAP,
                      run.DMAPHOLE,   run.GDEV,       run.GPNT,
                      run.w.wg,       p.NLOSWG,       p.PWRG,
                      p.CONRD};
    const int started = start_maps(run, s, true);
    if (started == 0 && !p.BDPROXY)
        putline("The density arrays all needed to be filled with valid values.");
}

void constant_maps(RunState& run) {
    auto& p = run.p;
    if (!run.d.BVCON) {
        float mn = 0, mx = 0;
        for (int t = 1; t <= p.NTV; ++t) {
            float* map = map_at(run.VMAP, t);
            util::arrr4constant(CELLS, p.SPEED, map);
            std::copy_n(map, CELLS, map_at(run.VMAPHOLE, t));
            std::copy_n(map, CELLS, map_at(run.DMAPV, t));
        }
        util::arrr4getminmax(-CELLS * p.NTV, run.VMAP.data(), mn, mx);
        freeline("All", p.NTV, " VMAPs beginning with .not. bVcon are", mn, mx);
    }
    if (!run.d.BGCON) {
        float mn = 0, mx = 0;
        for (int t = 1; t <= p.NTG; ++t) {
            float* map = map_at(run.DMAP, t);
            util::arrr4constant(CELLS, 1.0f, map);
            std::copy_n(map, CELLS, map_at(run.PPGMAP, t));
            tomography::convertg2d(0, CELLS, map, map, run.d.RRG, p.DEN1AU, p.PWG);
            std::copy_n(map, CELLS, map_at(run.DMAPHOLE, t));
            std::copy_n(map, CELLS, map_at(run.VMAPD, t));
        }
        util::arrr4getminmax(-CELLS * p.NTG, run.DMAP.data(), mn, mx);
        freeline("All", p.NTG, " DMAPs beginning with .not. bGcon are", mn, mx);
    }
}

void remote_source_counts(RunState& run) {
    const auto& p = run.p;
    if (run.d.BGCON) {
        const int kg = good_count(run.NBSG, 1, run.NLG);
        if (kg < p.NLGMIN) too_few("g-level", kg, run.NBSG, run.gwork.gobs, run.NLG);
    }
    if (run.d.BVCON) {
        const int kv = good_count(run.NBSV, 1, run.NLV);
        if (kv < p.NLVMIN) too_few("velocity", kv, run.NBSV, run.vset.vobs, run.NLV);
    }
}

void last_value_reports(RunState& run) {
    const auto& d = run.d;
    if (d.BGCON) {
        if (const int n = last_good(run.NBSG, run.gwork.gobs, 1, run.NLG); n > 0)
            report_last("The last IPS g-value was:", " IPS g-level =", run.gwork, run.gwork.gobs,
                        n);
    }
    if (d.BDINSITU) {
        if (const int n = last_good(run.NBSG, run.gwork.gobs, run.NLG + 1, run.NLG + run.N_ING);
            n > 0)
            report_last("The last good in-situ density value was:", " In-situ density =", run.gwork,
                        run.gwork.gobs, n);
    }
    if (d.BVCON) {
        if (const int n = last_good(run.NBSV, run.vset.vobs, 1, run.NLV); n > 0)
            report_last("The last good IPS velocity value was:", " IPS velocity =", run.vset,
                        run.vset.vobs, n);
    }
    if (d.BVINSITU) {
        if (const int n = last_good(run.NBSV, run.vset.vobs, run.NLV + 1, run.NLV + run.N_INV);
            n > 0)
            report_last("The last good in-situ velocity value was:", " In-situ velocity =",
                        run.vset, run.vset.vobs, n);
    }
    auto count = [](std::string_view text, int k) {
        util::say("helvox_20n_inp", "I", "Info", std::string(text) + util::int2str(k));
    };
    count(" # good g-level observations   ", good_count(run.NBSG, 1, run.NLG));
    count(" # good V observations         ", good_count(run.NBSV, 1, run.NLV));
    count(" # good in-situ D observations ",
          good_count(run.NBSG, run.NLG + 1, run.NLG + run.N_ING));
    count(" # good in-situ V observations ",
          good_count(run.NBSV, run.NLV + 1, run.NLV + run.N_INV));
}

void first_filling(RunState& run) {
    const auto& p = run.p;
    maps::fillwholet(0, 0, p.NITERT, run.dgrid.xcbe.data(), NLNG, NLAT, p.NTG, run.TWIDG,
                     run.DMAP.data(), run.w.ROW.data());
    maps::fillwholet(1, 0, p.NITERT, run.vgrid.xcbe.data(), NLNG, NLAT, p.NTV, run.TWIDV,
                     run.VMAP.data(), run.w.ROW.data());
    onto_vgrid(run, run.DMAP, run.DMAPV);
    onto_dgrid(run, run.VMAP, run.VMAPD);
    FillChain density{0, run.TWIDG, true, p.CONSTG, false, 0, 0, 0, p.CONRD, p.CONDT / p.ANDAYG};
    FillChain velocity{1, run.TWIDV, true, p.CONSTV, false, 0, 0, 0, p.CONRV, p.CONVT / p.ANDAYV};
    fill_series(run, run.DMAP, dgrid(run), density, 0);
    fill_series(run, run.VMAP, vgrid(run), velocity, 0);
    density.twidth = p.CONDT / p.ANDAYV;
    density.twid = run.TWIDV;
    fill_series(run, run.DMAPV, vgrid(run), density, 0);
    velocity.twidth = p.CONVT / p.ANDAYG;
    velocity.twid = run.TWIDG;
    fill_series(run, run.VMAPD, dgrid(run), velocity, 0);
}

void initialise_maps(RunState& run) {
    // An in-situ hour is a line of sight of one point with unit weight.
    for (int m = 1; m <= tomography::NSMAX; ++m) {
        run.w.ins.wtsv(m) = 1.0f;
        run.w.ins.wtsd(m) = 1.0f;
    }
    start_velocity_maps(run);
    start_density_maps(run);
    constant_maps(run);
    remote_source_counts(run);
    last_value_reports(run);
    first_filling(run);
}

} // namespace hv::driver
