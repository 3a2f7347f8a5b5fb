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

bool has_valid(const float* map, float& mn, float& mx) {
    util::arrr4getminmax(-CELLS, map, mn, mx);
    return mx != util::badr4();
}

// Starts the maps of R; returns the number of maps started from
// observations.
int start_maps(RunState& run, Reconstruction& r) {
    if (r.NL <= 0) util::say("HLVX2020", "E", r.names().nodata_code, r.names().nodata_text);
    const auto& p = run.p;
    const bool density = !r.velocity();
    const auto& g = r.grid;
    const auto& values = r.values();
    auto& window = run.window;
    auto& weights = run.w.weights(r.kind);
    int from_obs = 0;
    for (int k = 1; k <= r.nt; ++k) {
        float* map = map_at(r.MAP, k);
        float mn = 0, mx = 0;
        if (r.s.PROXY) {
            // A map prepared outside the program for the Carrington time of
            // the step; a step without one is started from the observations.
            output::ireadproxymapn(
                run.units, density ? output::ProxyKind::density : output::ProxyKind::velocity,
                float(run.ICAR) + g.xcint(k), NLNG, NLAT, map);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + r.names().map, k, " min and max after read is", mn, mx);
        }
        const int n1 = r.STEPFIRST[std::size_t(k)];
        const int count = r.STEPLAST[std::size_t(k)] - n1 + 1;
        if (!has_valid(map, mn, mx)) {
            float devmin = 0, devmax = 0;
            // Removed observations carry the bad value and are passed over.
            if (count > 0)
                maps::mapgrid(g.xcbe(1, k), g.xcbe(2, k), window.YLBEG, window.YLEND, window.NC,
                              maps::BadObservations::skipped, count, &r.obs.xc(n1), &r.obs.yl(n1),
                              &values(n1), maps::MapGridAveraging::box, p.DAV, NLNG, NLAT, map,
                              map_at(r.DEV, k), map_at(r.PNT, k), mn, mx, devmin, devmax);
            if (has_valid(map, mn, mx)) {
                ++from_obs;
                if (density) {
                    // The gridded g-levels are kept; the map itself becomes
                    // densities at the map's reference distance.
                    std::copy_n(map, CELLS, map_at(run.PPGMAP, k));
                    util::arrr4timesconstant(-CELLS, map, run.norm.GM, map);
                    tomography::convertg2d(tomography::GLevelLaw::power_3_4, CELLS, map, map,
                                           run.d.RRG, run.norm.DEN1AU, r.s.PW);
                }
            }
        }
        if (has_valid(map, mn, mx) && count > 0)
            tomography::mklosweightsm(
                run.w.ips_integrals, r.s.NLOSW, DS, NLOSW, count, &r.obs.xe(n1), &r.obs.dist(n1),
                util::View<float, 2>(&weights.wts(1, n1), NLOSW, count), r.s.PWR);
        std::copy_n(map, CELLS, map_at(r.MAPHOLE, k));
        if (has_valid(map, mn, mx)) {
            smooth_map(run.smoothing, r.MAP, k, r.s.CONR);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + r.names().map, k, " min and max is", mn, mx);
        }
    }
    return from_obs;
}

// Counts of the observations n = FROM..TO still taking part.
int good_count(const tomography::ObsColumn<std::int32_t>& nbs, int from, int to) {
    int k = 0;
    for (int n = from; n <= to; ++n)
        if (nbs(n) != 0) ++k;
    return k;
}

// The last observation of FROM..TO still taking part, 0 when there is none.
int last_good(const tomography::ObsColumn<std::int32_t>& nbs,
              const tomography::ObsColumn<float>& values, int from, int to) {
    for (int n = to; n >= from; --n)
        if (nbs(n) != 0 && values(n) != util::badr4()) return n;
    return 0;
}

void report_last(const char* heading, const char* what, const tomography::ObsSet& obs,
                 const tomography::ObsColumn<float>& values, int n) {
    static const util::RecordFormat fmt("(A,I6,A,I5,A,F9.4,A,F10.4)");
    putline(heading);
    putline(util::write_record(fmt, "I =", n, " Year =", obs.iyrs(n),
                               " DOY =", static_cast<float>(obs.doys8(n)), what, values(n)));
}

void too_few(Reconstruction& r, int count) {
    putline(std::string("There are too few ") + r.names().values + " (" + std::to_string(count) +
            ") remote sources for a good deconvolution.");
    putline("All remote sources set bad.");
    for (int n = 1; n <= r.NL; ++n) {
        r.NBS(n) = 0;
        r.values()(n) = util::badr4();
    }
}

// The last good remote and in-situ values of R.
void report_last_values(const Reconstruction& r, bool insitu) {
    const bool v = r.velocity();
    if (r.on) {
        if (const int n = last_good(r.NBS, r.values(), 1, r.NL); n > 0)
            report_last(v ? "The last good IPS velocity value was:" : "The last IPS g-value was:",
                        v ? " IPS velocity =" : " IPS g-level =", r.obs, r.values(), n);
    }
    if (insitu) {
        if (const int n = last_good(r.NBS, r.values(), r.NL + 1, r.NL + r.N_IN); n > 0)
            report_last(v ? "The last good in-situ velocity value was:"
                          : "The last good in-situ density value was:",
                        v ? " In-situ velocity =" : " In-situ density =", r.obs, r.values(), n);
    }
}

} // namespace

void start_maps_of(RunState& run, Reconstruction& r) {
    if (!r.on) return;
    const int started = start_maps(run, r);
    if (started == 0 && !r.s.PROXY)
        putline(std::string("The ") + r.names().arrays +
                " arrays all needed to be filled with valid values.");
}

void constant_maps(RunState& run, Reconstruction& r) {
    if (r.on) return;
    const auto& p = run.p;
    auto& o = run.other(r);
    // Without a reconstruction the speed is the traceback speed everywhere
    // and the g-level 1.0.
    for (int t = 1; t <= r.nt; ++t) {
        float* map = map_at(r.MAP, t);
        if (r.velocity()) {
            util::arrr4constant(CELLS, p.SPEED, map);
        } else {
            util::arrr4constant(CELLS, 1.0f, map);
            std::copy_n(map, CELLS, map_at(run.PPGMAP, t));
            tomography::convertg2d(tomography::GLevelLaw::power_3_4, CELLS, map, map, run.d.RRG,
                                   run.norm.DEN1AU, r.s.PW);
        }
        std::copy_n(map, CELLS, map_at(r.MAPHOLE, t));
        // The other kind's maps on this grid start as these (replaced when
        // the first filling carries that kind onto this grid).
        std::copy_n(map, CELLS, map_at(o.MAPO, t));
    }
    float mn = 0, mx = 0;
    util::arrr4getminmax(-CELLS * r.nt, r.MAP.data(), mn, mx);
    freeline("All", r.nt,
             r.velocity() ? " VMAPs beginning with .not. bVcon are"
                          : " DMAPs beginning with .not. bGcon are",
             mn, mx);
}

void remote_source_counts(RunState& run) {
    for (Reconstruction* r : {&run.D, &run.V}) {
        if (!r->on) continue;
        const int k = good_count(r->NBS, 1, r->NL);
        if (k < r->s.NLMIN) too_few(*r, k);
    }
}

void last_value_reports(RunState& run) {
    const auto& v = run.V;
    const auto& g = run.D;
    report_last_values(g, run.d.BDINSITU);
    report_last_values(v, run.d.BVINSITU);
    auto count = [](std::string_view text, int k) {
        util::say("helvox_20n_inp", "I", "Info", std::string(text) + util::int2str(k));
    };
    count(" # good g-level observations   ", good_count(g.NBS, 1, g.NL));
    count(" # good V observations         ", good_count(v.NBS, 1, v.NL));
    count(" # good in-situ D observations ", good_count(g.NBS, g.NL + 1, g.NL + g.N_IN));
    count(" # good in-situ V observations ", good_count(v.NBS, v.NL + 1, v.NL + v.N_IN));
}

void first_filling(RunState& run) {
    const int niter = run.p.NITERT;
    auto& w = run.w;
    auto& V = run.V;
    auto& D = run.D;
    auto& tables = run.smoothing;
    fill_whole(Kind::density, D.MAP, D, 0, niter, w);
    fill_whole(Kind::velocity, V.MAP, V, 0, niter, w);
    onto_grid(D, V, D.MAP, D.MAPO, w);
    onto_grid(V, D, V.MAP, V.MAPO, w);
    // Every series with its own kind's filters, on whichever grid it lies.
    auto chain = [](const Reconstruction& r) {
        return FillChain{.maptn = true, .cnst = r.s.CONST, .width = r.s.CONR, .tdays = r.s.CONT};
    };
    fill_series(tables, Kind::density, D.MAP, D, chain(D), 0, niter, w);
    fill_series(tables, Kind::velocity, V.MAP, V, chain(V), 0, niter, w);
    fill_series(tables, Kind::density, D.MAPO, V, chain(D), 0, niter, w);
    fill_series(tables, Kind::velocity, V.MAPO, D, chain(V), 0, niter, w);
}

void initialise_maps(RunState& run) {
    // An in-situ hour is a line of sight of one point with unit weight.
    for (int m = 1; m <= tomography::NSMAX; ++m) {
        run.w.ins.wtsv(m) = 1.0f;
        run.w.ins.wtsd(m) = 1.0f;
    }
    start_maps_of(run, run.V);
    start_maps_of(run, run.D);
    constant_maps(run, run.V);
    constant_maps(run, run.D);
    remote_source_counts(run);
    last_value_reports(run);
    first_filling(run);
}

} // namespace hv::driver
