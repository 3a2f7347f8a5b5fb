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

// A map counts as holding a value when its largest element is not the bad value; MN and MX are
// left as its extremes, so the calls made only for their report refresh them after the map
// changes.
bool has_valid(const float* map, float& mn, float& mx) {
    util::arrr4getminmax(-CELLS, map, mn, mx);
    return mx != util::badr4();
}

// Starts the maps of R; returns the number of maps started from
// observations.
int start_maps(util::Units& units, Reconstruction& r, const StartGridding& gridding,
               const DensityConversion& dens, tomography::LosWeights& weights,
               tomography::IpsWeightTable& integrals, maps::SmoothingTables& smoothing) {
    // A reconstruction without lines of sight is reported through say with severity E before any
    // map is touched.
    if (r.NL <= 0) util::say("HLVX2020", "E", r.names().nodata_code, r.names().nodata_text);
    const bool density = !r.velocity();
    const auto& g = r.grid;
    const auto& values = r.values();
    auto& window = gridding.window;
    int from_obs = 0;
    // Time steps run 1..nt; map_at gives step K's map of CELLS elements in each series.
    for (int k = 1; k <= r.nt; ++k) {
        float* map = map_at(r.MAP, k);
        float mn = 0, mx = 0;
        // When the proxy file leaves the map without a value, the map falls through to the
        // gridding below like any other step.
        if (r.s.PROXY) {
            // A map prepared outside the program for the Carrington time of
            // the step; a step without one is started from the observations.
            output::ireadproxymapn(
                units, density ? output::ProxyKind::density : output::ProxyKind::velocity,
                float(gridding.ICAR) + g.xcint(k), NLNG, NLAT, map);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + r.names().map, k, " min and max after read is", mn, mx);
        }
        // The observations of step K are the contiguous run N1..STEPLAST; for STEPFIRST = 11 and
        // STEPLAST = 10 the count is 0, mapgrid is not called and the map keeps whatever it held.
        const int n1 = r.STEPFIRST[std::size_t(k)];
        const int count = r.STEPLAST[std::size_t(k)] - n1 + 1;
        // Only a map still without a value is gridded, so a valid proxy map is never overwritten
        // by the observations.
        if (!has_valid(map, mn, mx)) {
            float devmin = 0, devmax = 0;
            // Removed observations carry the bad value and are passed over.
            if (count > 0)
                maps::mapgrid(g.xcbe(1, k), g.xcbe(2, k), window.YLBEG, window.YLEND, window.NC,
                              maps::BadObservations::skipped, count, &r.obs.xc(n1), &r.obs.yl(n1),
                              &values(n1), maps::MapGridAveraging::box, gridding.DAV, NLNG, NLAT,
                              map, map_at(r.DEV, k), map_at(r.PNT, k), mn, mx, devmin, devmax);
            // Only a step whose gridding gave at least one value is counted as started from
            // observations.
            if (has_valid(map, mn, mx)) {
                ++from_obs;
                if (density) {
                    // The gridded g-levels are kept; the map itself becomes
                    // densities at the map's reference distance.
                    std::copy_n(map, CELLS, map_at(dens.PPGMAP, k));
                    // The g-levels are scaled by the normalisation mean GM before the power-law
                    // conversion to densities.
                    util::arrr4timesconstant(-CELLS, map, dens.norm.GM, map);
                    tomography::convertg2d(tomography::GLevelLaw::power_3_4, CELLS, map, map,
                                           dens.RRG, dens.norm.DEN1AU, r.s.PW);
                }
            }
        }
        // Weights are made for every step with a valid map and observations, proxy-started ones
        // too; the view covers columns N1..N1+count-1 of WEIGHTS as NLOSW points by COUNT sight
        // lines.
        if (has_valid(map, mn, mx) && count > 0)
            tomography::mklosweightsm(
                integrals, r.s.NLOSW, DS, NLOSW, count, &r.obs.xe(n1), &r.obs.dist(n1),
                util::View<float, 2>(&weights.wts(1, n1), NLOSW, count), r.s.PWR);
        // MAPHOLE keeps the map as it stands before the angular smoothing, holes included; the
        // maps with holes of the output stage start again from it.
        std::copy_n(map, CELLS, map_at(r.MAPHOLE, k));
        if (has_valid(map, mn, mx)) {
            // Smoothing is skipped for a map with no value, and the extremes are taken again so
            // the report shows the smoothed map.
            smooth_map(smoothing, r.MAP, k, r.s.CONR);
            has_valid(map, mn, mx);
            freeline(std::string("The ") + r.names().map, k, " min and max is", mn, mx);
        }
    }
    // Proxy-started steps are not in this count, so a proxy run can return 0 without the warning
    // in start_maps_of.
    return from_obs;
}

// Counts of the observations n = FROM..TO still taking part.
int good_count(const tomography::ObsColumn<std::int32_t>& nbs, int from, int to) {
    // Unlike last_good, this counts a flagged observation even when its value is bad.
    int k = 0;
    for (int n = from; n <= to; ++n)
        if (nbs(n) != 0) ++k;
    return k;
}

// The last observation of FROM..TO still taking part, 0 when there is none.
int last_good(const tomography::ObsColumn<std::int32_t>& nbs,
              const tomography::ObsColumn<float>& values, int from, int to) {
    // The scan runs backwards, so the first match is the last one; it needs both the flag and a
    // value that is not bad.
    for (int n = to; n >= from; --n)
        if (nbs(n) != 0 && values(n) != util::badr4()) return n;
    return 0;
}

void report_last(const char* heading, const char* what, const tomography::ObsSet& obs,
                 const tomography::ObsColumn<float>& values, int n) {
    // The record format is built once, on the first report.
    static const util::RecordFormat fmt("(A,I6,A,I5,A,F9.4,A,F10.4)");
    putline(heading);
    putline(util::write_record(fmt, "I =", n, " Year =", obs.iyrs(n),
                               " DOY =", static_cast<float>(obs.doys8(n)), what, values(n)));
}

void too_few(Reconstruction& r, int count) {
    putline(std::string("There are too few ") + r.names().values + " (" + std::to_string(count) +
            ") remote sources for a good deconvolution.");
    putline("All remote sources set bad.");
    // Only the NL remote sources are cleared; the in-situ entries NL+1 onward keep their flags and
    // values.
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

void start_maps_of(util::Units& units, Reconstruction& r, const StartGridding& gridding,
                   const DensityConversion& dens, tomography::LosWeights& weights,
                   tomography::IpsWeightTable& integrals, maps::SmoothingTables& smoothing) {
    // A reconstruction that is off gets its maps from constant_maps instead.
    if (!r.on) return;
    const int started = start_maps(units, r, gridding, dens, weights, integrals, smoothing);
    // The warning is given only when no step was gridded and no proxy maps were read.
    if (started == 0 && !r.s.PROXY)
        putline(std::string("The ") + r.names().arrays +
                " arrays all needed to be filled with valid values.");
}

void constant_maps(Reconstruction& r, Map& other_mapo, float SPEED, const DensityConversion& dens) {
    // The counterpart of start_maps_of: only a reconstruction that is off is filled here.
    if (r.on) return;
    // Without a reconstruction the speed is the traceback speed everywhere
    // and the g-level 1.0.
    for (int t = 1; t <= r.nt; ++t) {
        float* map = map_at(r.MAP, t);
        if (r.velocity()) {
            util::arrr4constant(CELLS, SPEED, map);
        } else {
            util::arrr4constant(CELLS, 1.0f, map);
            std::copy_n(map, CELLS, map_at(dens.PPGMAP, t));
            tomography::convertg2d(tomography::GLevelLaw::power_3_4, CELLS, map, map, dens.RRG,
                                   dens.norm.DEN1AU, r.s.PW);
        }
        std::copy_n(map, CELLS, map_at(r.MAPHOLE, t));
        // The other kind's maps on this grid start as these (replaced when
        // the first filling carries that kind onto this grid).
        std::copy_n(map, CELLS, map_at(other_mapo, t));
    }
    float mn = 0, mx = 0;
    // The extremes are taken over all nt maps of the series at once.
    util::arrr4getminmax(-CELLS * r.nt, r.MAP.data(), mn, mx);
    freeline("All", r.nt,
             r.velocity() ? " VMAPs beginning with .not. bVcon are"
                          : " DMAPs beginning with .not. bGcon are",
             mn, mx);
}

void remote_source_counts(Reconstruction& V, Reconstruction& D) {
    // Density is checked before velocity, and a reconstruction that is off is passed over.
    for (Reconstruction* r : {&D, &V}) {
        if (!r->on) continue;
        const int k = good_count(r->NBS, 1, r->NL);
        // For NLMIN = 20 and 15 flagged remote sources, all of that reconstruction's remote
        // sources are set bad.
        if (k < r->s.NLMIN) too_few(*r, k);
    }
}

void last_value_reports(const Reconstruction& V, const Reconstruction& D, const DialogueVars& d) {
    report_last_values(D, d.BDINSITU);
    report_last_values(V, d.BVINSITU);
    auto count = [](std::string_view text, int k) {
        util::say("helvox_20n_inp", "I", "Info", std::string(text) + util::int2str(k));
    };
    // Counts are taken after remote_source_counts, so a cleared set reports 0 good remote
    // observations.
    count(" # good g-level observations   ", good_count(D.NBS, 1, D.NL));
    count(" # good V observations         ", good_count(V.NBS, 1, V.NL));
    // In-situ observations follow the remote ones, at NL+1..NL+N_IN.
    count(" # good in-situ D observations ", good_count(D.NBS, D.NL + 1, D.NL + D.N_IN));
    count(" # good in-situ V observations ", good_count(V.NBS, V.NL + 1, V.NL + V.N_IN));
}

void first_filling(Reconstruction& V, Reconstruction& D, int NITERT,
                   maps::SmoothingTables& smoothing, Workspace& w) {
    // Both series are filled on their own grid first, so each is whole before being carried onto
    // the other kind's grid into MAPO.
    fill_whole(Kind::density, D.MAP, D, 0, NITERT, w);
    fill_whole(Kind::velocity, V.MAP, V, 0, NITERT, w);
    onto_grid(D, V, D.MAP, D.MAPO, w);
    onto_grid(V, D, V.MAP, V.MAPO, w);
    // Every series with its own kind's filters, on whichever grid it lies.
    auto chain = [](const Reconstruction& r) {
        // Each kind keeps its own time hole filter, angular width and time width, whichever grid
        // its series lies on.
        return FillChain{.maptn = true, .cnst = r.s.CONST, .width = r.s.CONR, .tdays = r.s.CONT};
    };
    fill_series(smoothing, Kind::density, D.MAP, D, chain(D), 0, NITERT, w);
    fill_series(smoothing, Kind::velocity, V.MAP, V, chain(V), 0, NITERT, w);
    // The MAPO series lie on the other reconstruction's grid, so that reconstruction is passed as
    // the grid.
    fill_series(smoothing, Kind::density, D.MAPO, V, chain(D), 0, NITERT, w);
    fill_series(smoothing, Kind::velocity, V.MAPO, D, chain(V), 0, NITERT, w);
}

void initialise_maps(RunState& run) {
    // An in-situ hour is a line of sight of one point with unit weight.
    for (int m = 1; m <= tomography::NSMAX; ++m) {
        // Every in-situ slot up to NSMAX gets the unit weight, whether or not an observation fills
        // it.
        run.w.ins.wtsv(m) = 1.0f;
        run.w.ins.wtsd(m) = 1.0f;
    }
    const StartGridding gridding{.ICAR = run.ICAR, .DAV = run.p.DAV, .window = run.window};
    const DensityConversion dens{.PPGMAP = run.PPGMAP, .RRG = run.d.RRG, .norm = run.norm};
    // Both reconstructions share the IPS weight integrals, which main gives back after this stage.
    start_maps_of(run.units, run.V, gridding, dens, run.w.wv, run.w.ips_integrals, run.smoothing);
    start_maps_of(run.units, run.D, gridding, dens, run.w.wg, run.w.ips_integrals, run.smoothing);
    // Each call writes the other kind's MAPO only when its own reconstruction is off; one that is
    // on is left to start_maps_of and the first filling.
    constant_maps(run.V, run.D.MAPO, run.p.SPEED, dens);
    constant_maps(run.D, run.V.MAPO, run.p.SPEED, dens);
    // The sources are counted only after their weights were made, so the weights of sources set
    // bad here are already in WEIGHTS.
    remote_source_counts(run.V, run.D);
    last_value_reports(run.V, run.D, run.d);
    // The first filling comes last, on maps that are either started from observations and proxies
    // or set to constants.
    first_filling(run.V, run.D, run.p.NITERT, run.smoothing, run.w);
}

} // namespace hv::driver
