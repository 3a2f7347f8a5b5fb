// The output stage: the three fill states of the maps and the products made
// from each.
#include "driver/output_stage.h"

#include "bfield/field3d.h"
#include "driver/fills.h"
#include "driver/finite.h"
#include "driver/report.h"
#include "maps/antiearth.h"
#include "maps/fillmap.h"
#include "maps/gridfill.h"
#include "maps/smoothing.h"
#include "maps/timesmooth.h"
#include "output/t3d.h"
#include "output/timeseries.h"
#include "output/write3d.h"
#include "tomography/resample.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;
namespace slot = output::t3d_slot;

// The number of header slots a group of values fills.
template <class T, std::size_t N> constexpr int slots_of(const T (&)[N]) { return int(N); }
constexpr float R1AU = 1.0f;

// A map takes part in the fills when its largest element is a value.
bool has_value(const float* map) {
    float amin = 0, amax = 0;
    util::arrr4getminmax(CELLS, map, amin, amax);
    return amax != util::badr4();
}

// The hole fills of the series MAPS on the grid of GRID, with the neighbour
// scan NSIDE of the grid-point fill.
struct MapFills {
    const Reconstruction& grid;
    Map& maps;
    std::span<std::int8_t> nside;

    float* at(int k) { return map_at(maps, k); }
    void along(maps::AlongMode mode, int k) {
        maps::fillmapl(mode, grid.grid.xcbe(1, k), grid.grid.xcbe(2, k), NLNG, NLAT,
                       COLUMNS_PER_ROTATION, at(k));
    }
    // The holes filled from their valid grid neighbours in the passes PASSES.
    void neighbours(maps::GridFillPasses passes, int k) {
        float zmin = 0, zmax = 0;
        maps::gridfill(passes, NLNG, NLAT, at(k), nside.data(), zmin, zmax);
    }
    // The anti-Earth holes, traced back from the source surface RRS (their
    // filling reads no limits).
    void antiearth(int k, float rrs, float speed) {
        maps::fillmapols(maps::AntiEarthMode::holes, grid.grid.xcbe.data(), grid.grid.xcint.data(),
                         NLNG, NLAT, grid.nt, k, NLNG, rrs, speed, COLUMNS_PER_ROTATION, 0.0f, 0.0f,
                         0.0f, maps.data());
    }

    // Chain H: the small holes of the maps kept after the last update, the
    // anti-Earth ones traced back with the solar wind speed SPEED.
    void chain_h(float rrs, float speed) {
        for (int k = 1; k <= grid.nt; ++k) {
            if (!has_value(at(k))) continue;
            along(maps::AlongMode::poles_where_middle, k);
            neighbours(maps::GridFillPasses::one_pass(2), k);
            along(maps::AlongMode::poles_where_middle, k);
            along(maps::AlongMode::mean, k);
            antiearth(k, rrs, speed);
            along(maps::AlongMode::mean, k);
            along(maps::AlongMode::poles_where_middle, k);
        }
    }

    // Chain F: further hole fills and a light angular smoothing of the valid
    // points (holes kept) with half the reconstruction's width, on the
    // smoothing tables of the run.
    void chain_f(maps::SmoothingTables& smoothing, float rrs, float width) {
        for (int k = 1; k <= grid.nt; ++k) {
            if (has_value(at(k))) {
                neighbours(maps::GridFillPasses::one_pass(2), k);
                along(maps::AlongMode::poles_where_middle, k);
                along(maps::AlongMode::mean, k);
                neighbours(maps::GridFillPasses::one_pass(2), k);
                along(maps::AlongMode::poles_where_middle, k);
                antiearth(k, rrs, 0.0f);
                along(maps::AlongMode::mean, k);
            }
            maps::gridsphere2d(smoothing, tomography::XSPAN, NLNG, NLAT, 1, at(k), width,
                               maps::SphereSmoothMode::valid_points, 0.0f, 0.0f);
        }
    }

    // Chain C: every hole that can be reached from a valid point is closed.
    void chain_c() {
        for (int k = 1; k <= grid.nt; ++k) {
            if (!has_value(at(k))) continue;
            neighbours(maps::GridFillPasses::one_pass(2), k);
            along(maps::AlongMode::poles_where_middle, k);
            along(maps::AlongMode::mean, k);
            if (has_value(at(k))) neighbours(maps::GridFillPasses::until_filled(), k);
        }
    }
};

// Within-grid copy of SRC into DST on the grid of R with each cell's missing
// times filled by the Gaussian-in-time mean of the same cell (holes left
// filled with the time hole filter of R).
void fill_times(Workspace& w, const Reconstruction& r, const Map& src, Map& dst) {
    const auto& g = r.grid;
    tomography::copydtodvn(tomography::ResampleMode::fill_in_time, g.xctbeg, g.xctend, g.xctbeg,
                           g.xctend, NLNG, NLAT, r.nt, r.nt, r.s.CONST, src.data(), dst.data(),
                           w.SCRATCH2D.data(), w.SERIES.data());
}

// The valid values of every map of the series multiplied by C.
void scale_valid(Map& maps, int nt, float c) {
    for (int k = 1; k <= nt; ++k) {
        float* m = map_at(maps, k);
        util::arrr4timesconstant(-CELLS, m, c, m);
    }
}

// The density maps of the series scaled by C while the object lives, then
// given back exactly as they were: scaling back by 1/C would change about half
// of the values in their last bit for the products that follow.
class ScaledDensity {
  public:
    ScaledDensity(Reconstruction& d, float c)
        : maps_(d.MAP), saved_(maps_.data(), maps_.data() + std::size_t(d.nt) * CELLS) {
        scale_valid(maps_, d.nt, c);
    }
    ~ScaledDensity() { std::copy(saved_.begin(), saved_.end(), maps_.data()); }
    ScaledDensity(const ScaledDensity&) = delete;
    ScaledDensity& operator=(const ScaledDensity&) = delete;

  private:
    Map& maps_;
    std::vector<float> saved_;
};

// Error maps of R from the crossings ANMAP and weights AWTMAP of its last
// update; the maps of the gridding deviations (VDEV, GDEV) are the scratch
// AN_COPY and AWT_COPY.
void error_maps_of(Reconstruction& r, Map& an_copy, Map& awt_copy, Workspace& w, float factor) {
    const std::size_t n = std::size_t(r.nt) * CELLS;
    const float bad = util::badr4();
    float* an = r.ANMAP.data();
    float* awt = r.AWTMAP.data();
    for (std::size_t i = 0; i < n; ++i) {
        if (an[i] == 0.0f) an[i] = bad;
        an_copy.data()[i] = an[i];
        if (awt[i] == 0.0f) awt[i] = bad;
        awt_copy.data()[i] = awt[i];
    }
    fill_times(w, r, an_copy, r.ANMAP);
    fill_times(w, r, awt_copy, r.AWTMAP);
    for (int k = 1; k <= r.nt; ++k) {
        for (Map* m : {&r.ANMAP, &r.AWTMAP}) {
            MapFills f{r, *m, w.NSIDE};
            if (!has_value(f.at(k))) continue;
            f.neighbours(maps::GridFillPasses::one_pass(2), k);
            util::arrr4timesconstant(-CELLS, f.at(k), factor, f.at(k));
        }
    }
}

// The velocity maps on the density grid (VMAPD).
void velocity_onto_dgrid(Reconstruction& V, const Reconstruction& D, Workspace& w) {
    onto_grid(V, D, V.MAP, V.MAPO, w);
}

// Maps VMAPS of the velocity grid of V as the density-grid writers index
// them: the maps themselves when the grids coincide, else resampled onto the
// grid of D into SCRATCH.
const float* on_dgrid(const Reconstruction& V, const Reconstruction& D, const Map& vmaps,
                      Map& scratch, Workspace& w) {
    if (grids_coincide(V, D)) return vmaps.data();
    onto_grid(V, D, vmaps, scratch, w);
    return scratch.data();
}

// What the headers of the 3D files record of the run: the answers, the 1 AU
// density of the normalisation, and the JDCar table with its offset ICAR.
struct HeaderValues {
    const RunParameters& p;
    const Normalisation& norm;
    int icar;
    std::span<const double> jdcar;
};

output::Write3dRun writer_run(const HeaderValues& h, std::string_view prefix, int nint) {
    const auto& p = h.p;
    output::Write3dRun w;
    w.prefix = prefix;
    w.iter = p.NITERT + 1;
    w.niter = p.NITERT;
    w.nint = nint;
    w.icar = h.icar;
    w.r0 = p.RRS;
    w.dr = tomography::DR;
    w.ncar = tomography::NCAR;
    w.jdcar = h.jdcar.data();
    w.params = {p.PWV,    p.PWG,    p.PWRV,  p.PWRG,  h.norm.DEN1AU, p.CONRV,     p.CONRD,
                p.CONSTV, p.CONSTG, p.CONVT, p.CONDT, 90.0f,         {0.0f, 0.0f}};
    return w;
}

// The maps VMAPS and DMAPS with the outflow model of the workspace.
output::Write3dModel writer_model(const Workspace& w, const float* vmaps, const float* dmaps) {
    return {vmaps, dmaps, w.XCSHIFT.data(), w.DVFACT.data(), w.DDFACT.data()};
}

output::Snapshot3d snapshot(Workspace& w) { return {w.VM, w.DM, w.V3D, w.D3D}; }
output::Snapshot3d snapshot_hr(Workspace& w) { return {w.VMHR, w.DMHR, w.V3DHR, w.D3DHR}; }

// One set of time series along the bodies' paths: the console line before
// it, the bodies' switches (element 0 unused) and their file codes, and
// whether the series run a day past the last step (forecast mode).
struct SeriesFiles {
    const char* line;
    const std::array<bool, body::COUNT + 1>& on;
    const std::string& codes;
    bool extend;
};

// The time series of one fill state from the maps of MODEL on the grid of D,
// for the rotation XCROT.
void series_from_maps(util::Units& units, const SeriesFiles& files, const HeaderValues& h,
                      float xcrot, const Reconstruction& D, const output::Write3dModel& model) {
    const auto& p = h.p;
    const auto& g = D.grid;
    freeline(files.line, g.xcbe(1, 1), g.xctbeg, xcrot);
    output::extractdn(units, files.extend, std::span<const bool>(files.on).subspan(1), files.codes,
                      body::COUNT, p.RRS, tomography::DR, g.xcbe.data(), g.xctbeg, g.xctend, g.iyrb,
                      NLNG, NLAT, tomography::NRAD, D.nt, 3, p.FALLOFF, model.vmap, model.dmap,
                      model.xcshift, model.dvfact, model.ddfact, h.icar, xcrot, tomography::NCAR,
                      h.jdcar.data());
}

// The error limits of one set of high-resolution files: which crossing maps
// limit which quantity, and the density and velocity limits.
struct HighResLimits {
    bool ddener, vdener, vverer, dverer;
    float erdlos, ervlos;
};
// One set of high-resolution files: the writer's run (prefix and header),
// the level range from IR1 (at most NHRMAX) up to NHRMAX and the error
// limits E.
struct HighResFiles {
    output::Write3dRun run;
    int ir1, nhrmax;
    HighResLimits e;
};
// Their time window: from the reading window's start XWLO over NWIN
// rotations, ended early in forecast mode (STOP); UPPER holds the upper limit
// of the last window, which a later window of NWIN < 0 continues.
struct HighResWindow {
    bool stop;
    float xwlo;
    int nwin;
    float& upper;
};
// The high-resolution files from VMAPD and DMAP (scaled by the caller); the
// crossing maps of V are brought onto the grid of D in V's ZTMP.
void high_resolution(util::Units& units, output::T3dStore& t3d, const HighResFiles& files,
                     const HighResWindow& window, Reconstruction& V, const Reconstruction& D,
                     Workspace& w) {
    const auto& e = files.e;
    output::HighRes3d hr;
    hr.nsubl = hr.nsubb = hr.nsubr = 3;
    hr.ir1 = std::min(files.ir1, files.nhrmax);
    hr.ir2 = files.nhrmax;
    hr.stop = window.stop;
    hr.xwlo = window.xwlo;
    hr.xwoff = 0.5f;
    hr.nwin = window.nwin;
    hr.bddener = e.ddener;
    hr.bvdener = e.vdener;
    hr.bvverer = e.vverer;
    hr.bdverer = e.dverer;
    hr.erdlos = e.erdlos;
    hr.ervlos = e.ervlos;
    hr.anmapd = D.ANMAP.data();
    hr.anmapv = on_dgrid(V, D, V.ANMAP, V.ZTMP, w);
    hr.window_upper = window.upper; // a window of NC < 0 continues the last call's
    output::write3d_infotd3dm_hr(units, t3d, output::Write3dMode::files, files.run, D.grid,
                                 writer_model(w, V.MAPO.data(), D.MAP.data()), hr, snapshot_hr(w));
    window.upper = hr.window_upper;
}

// The time series from the run-long arrays of the files with holes (NSUB
// output times a step of the grid of D), every output time with the
// Carrington window of the first map, for the bodies switched on in ON.
void series_from_volumes(util::Units& units, const std::array<bool, body::COUNT + 1>& on,
                         const HeaderValues& h, float xcrot, const Reconstruction& D, int nsub,
                         const Workspace& w) {
    const auto& g = D.grid;
    std::vector<float> xcbe(2 * std::size_t(Workspace::NOUT));
    for (int i = 0; i < Workspace::NOUT; ++i) {
        xcbe[2 * std::size_t(i)] = g.xcbe(1, 1);
        xcbe[2 * std::size_t(i) + 1] = g.xcbe(2, 1);
    }
    freeline(" Before Extractd3D", g.xcbe(1, 1), g.xctbeg, xcrot);
    output::extractd3d(units, std::span<const bool>(on).subspan(1), h.p.RRS, tomography::DR,
                       xcbe.data(), g.xctbeg, g.xctend, g.iyrb, NLNG, NLAT, tomography::NRAD, D.nt,
                       nsub, w.V3DT.data(), w.D3DT.data(), h.icar, xcrot, tomography::NCAR,
                       h.jdcar.data());
}

// The levels of the high-resolution grid stay within what its arrays hold:
// four points a level, 125 in all.
int capped_levels(int nhrmax) { return 4 * nhrmax + 1 > 125 ? tomography::NRAD : nhrmax; }

// The run-wide slots of the 3D-file header that no writer sets: the counts
// of the lines of sight of V and D and the sampling of the reconstruction.
void set_los_slots(output::T3dStore& t3d, const RunParameters& p, const Reconstruction& V,
                   const Reconstruction& D) {
    const float los[] = {float(V.NL), float(D.NL), 0.05f,      0.05f,
                         40.0f,       40.0f,       p.ANLIMITV, p.ANLIMITG};
    output::t3d_set(t3d, slot::LINES_OF_SIGHT, slots_of(los), los);
}

// What the field is carried along: the last velocity (VMAPD) and density maps
// on the density grid, computed as the mostly filled files are (MODE), with
// the workspace's outflow model, snapshot and field arrays.
struct FieldSource {
    output::Write3dMode mode;
    const Reconstruction& V;
    const Reconstruction& D;
    Workspace& w;
};

// The 3D magnetic field carried along the last maps of the run: the run-wide
// header slots, the run-long arrays of the last maps (no file) and the field
// of each named collection at every output time.
void magnetic_field(util::Units& units, output::T3dStore& t3d, bfield::FieldMaps& fieldmaps,
                    const HeaderValues& h, const FieldSource& src, output::RunLong3d& longrun) {
    const auto& p = h.p;
    auto& w = src.w;
    const auto& g = src.D.grid;
    const int ntg = src.D.nt;
    const float r = (g.xcint(ntg) - g.xcint(1)) / float(ntg - 1);
    std::string line;
    for (int k = 1; k <= tomography::NTMAX; ++k) {
        line += free_item(g.xcint(k));
        line += ' ';
    }
    line += free_item(r);
    putline(line);
    freeline(g.xcint(1) + 0.5f * r);

    const std::int32_t grid[] = {NLNG, NLAT, tomography::NRAD};
    output::t3d_iset(t3d, slot::DIMENSIONS, slots_of(grid), grid);
    output::t3d_iset(t3d, slot::CARRINGTON_OFFSET, 1, &h.icar);
    output::t3d_iset(t3d, slot::ITERATIONS, 1, &p.NITERT);
    const float radial[] = {p.RRS, tomography::DR};
    output::t3d_set(t3d, slot::RADIAL, slots_of(radial), radial);
    const float params[] = {p.PWV,   p.PWG,    p.PWRV,   p.PWRG,  h.norm.DEN1AU, p.CONRV,
                            p.CONRD, p.CONSTV, p.CONSTG, p.CONVT, p.CONDT,       90.0f};
    output::t3d_set(t3d, slot::RUN_PARAMETERS, slots_of(params), params);
    // The line-of-sight slots were set at the start of the stage.

    output::write3d_infotd3dmm(units, t3d, src.mode, writer_run(h, "null", 3), g,
                               writer_model(w, src.V.MAPO.data(), src.D.MAP.data()), snapshot(w),
                               longrun);
    bfield::write3d_bbt(units, t3d, fieldmaps,
                        std::span<const float>(g.xcbe.data(), 2 * std::size_t(ntg)),
                        longrun.itfirst, 4 * ntg, longrun.tt3d, longrun.xc3dt, longrun.v3dt,
                        w.BR2DT, w.BR3D, w.BT3D);
}

} // namespace

void maps_with_holes(const RunParameters& p, Reconstruction& V, Reconstruction& D, Workspace& w) {
    // The maps kept after the last update are copied through the other
    // kind's series on the same grid, then filled in time back into the maps.
    for (Reconstruction* r : {&V, &D}) {
        Map& scratch = (r->velocity() ? D : V).MAPO;
        std::copy_n(r->MAPHOLE.data(), std::size_t(r->nt) * CELLS, scratch.data());
        fill_times(w, *r, scratch, r->MAP);
        MapFills{*r, r->MAP, w.NSIDE}.chain_h(p.RRS, p.SPEED);
    }
    velocity_onto_dgrid(V, D, w);
}

void error_maps(Reconstruction& V, Reconstruction& D, Workspace& w) {
    // The errors are the crossing counts over the cells within the filters.
    const float pi = 3.14159f;
    for (Reconstruction* r : {&D, &V}) {
        const auto& s = r->s;
        error_maps_of(*r, V.DEV, D.DEV, w,
                      pi * (s.CONR / 20.0f) * (s.CONR / 20.0f) * s.CONT / s.ANDAY);
    }
}

void mostly_filled_maps(const RunParameters& p, maps::SmoothingTables& smoothing, Reconstruction& V,
                        Reconstruction& D, Workspace& w) {
    for (Reconstruction* r : {&V, &D}) {
        const float t = r->s.CONT / r->s.ANDAY;
        maps::timesmooth(NLNG, NLAT, r->nt, r->MAP.data(), maps::TimeSmoothMode::holes, t,
                         0.75f * t, w.ZTMP.data());
        MapFills{*r, r->MAP, w.NSIDE}.chain_f(smoothing, p.RRS, 0.5f * r->s.CONR);
    }
    velocity_onto_dgrid(V, D, w);
}

void completely_filled_maps(const RunParameters& p, Reconstruction& V, Reconstruction& D,
                            Workspace& w) {
    putline("Before third filling");
    MapFills{V, V.MAP, w.NSIDE}.chain_c();
    fill_whole(Kind::velocity, V.MAP, V, 0, 0, w);
    for (int k = 1; k <= V.nt; ++k) {
        float amin = 0, amax = 0;
        util::arrr4getminmax(CELLS, map_at(V.MAP, k), amin, amax);
        freeline("VMAP N, amin and amax = ", k, amin, amax);
    }
    putline("Before forth filling");
    MapFills{D, D.MAP, w.NSIDE}.chain_c();
    fill_whole(Kind::density, D.MAP, D, 0, 0, w);
    putline("After forth filling");
    if (grids_coincide(V, D) && D.grid.xctbeg == V.grid.xctbeg) {
        putline("Copy array from VMAP to VMAPD directly");
        std::copy_n(V.MAP.data(), std::size_t(V.nt) * CELLS, V.MAPO.data());
    } else {
        tomography::copyvtovdn(tomography::ResampleMode::fill_in_time, D.grid.xctbeg, D.grid.xctend,
                               V.grid.xctbeg, V.grid.xctend, NLNG, NLAT, V.nt, D.nt, p.CONSTV,
                               V.MAP.data(), V.MAPO.data(), w.SCRATCH2D.data(), w.SERIES.data());
    }
}

void output_stage(RunState& run) {
    const auto& p = run.p;
    const auto& d = run.d;
    auto& w = run.w;
    auto& D = run.D;
    const auto& g = D.grid;
    const float frr = std::pow(p.RRS / R1AU, p.FALLOFF);
    const HeaderValues h{p, run.norm, run.ICAR, run.JDCAR};

    // The products are evaluated on the density grid; a model of the last
    // pass built on a different velocity grid would be read with the wrong
    // time axis, so it is built again on the density grid.
    if (!grids_coincide(run.V, D) && w.MODEL_GRID != &D.grid) {
        velocity_onto_dgrid(run.V, D, w);
        build_outflow(run.smoothing, D, run.V, p, w);
    }

    set_los_slots(run.t3d, p, run.V, D);

    maps_with_holes(p, run.V, D, w);
    stop_if_not_finite(run, "maps with holes");
    const auto maps_model = [&] { return writer_model(w, run.V.MAPO.data(), D.MAP.data()); };
    series_from_maps(run.units, {" Before the first Extractdn", p.BEXTRACT, p.CPREFIX, d.BFORECAST},
                     h, run.period.XCROT, D, maps_model());

    // Every product carries the iteration NITERT + 1 of NITERT: the headers
    // show it and the file names carry no iteration number.
    output::RunLong3d longrun{w.TT3D, w.XC3DT, w.V3DT, w.D3DT, 0, 0};
    output::write3d_infotd3d(run.units, run.t3d, d.IR1HOLES, writer_run(h, "nv3d", d.NINTHOLES), g,
                             maps_model(), snapshot(w), longrun);
    putline("Out of write3D_infotd3D");

    error_maps(run.V, D, w);
    if (p.BWRERR) {
        putline("Before the error1 (L.O.S. crossings) write");
        output::write3d_infotd3dm(
            run.units, run.t3d, output::Write3dMode::files, writer_run(h, "er1_", 0), g,
            writer_model(w, on_dgrid(run.V, D, run.V.ANMAP, run.V.ZTMP, w), D.ANMAP.data()),
            snapshot(w));
        putline("Before the error2 (projected weights) write");
        output::write3d_infotd3dm(
            run.units, run.t3d, output::Write3dMode::files, writer_run(h, "er2_", 0), g,
            writer_model(w, on_dgrid(run.V, D, run.V.AWTMAP, run.V.ZTMP, w), D.AWTMAP.data()),
            snapshot(w));
    }

    if (!d.BFORECAST)
        series_from_volumes(run.units, p.BEXTRACT, h, run.period.XCROT, D, d.NINTHOLES + 1, w);

    mostly_filled_maps(p, run.smoothing, run.V, D, w);
    output::write3d_infotd3d(run.units, run.t3d, d.IR1FILLED, writer_run(h, "nv3f", d.NINTFILLED),
                             g, maps_model(), snapshot(w), longrun);

    // The high-resolution levels stay within what their arrays hold.
    const int nhrmax = capped_levels(d.NHRMAX);
    const HighResWindow hr_window{d.BFORECAST, run.period.XCWBEG, run.window.NC, run.HRWINDOW};
    if (p.BWRITE3D_HR) {
        const ScaledDensity scaled(D, frr);
        putline("Before second write3D_infotd at High Resolution");
        high_resolution(run.units, run.t3d,
                        {writer_run(h, "nv3h", 3),
                         std::min(d.NHRMIN, nhrmax),
                         nhrmax,
                         {p.BDDENER, p.BVDENER, p.BVVERER, p.BDVERER, p.ERDLOS, p.ERVLOS}},
                        hr_window, run.V, D, w);
    }

    const SeriesFiles second_series{" Before 2nd Extractdn", p.BEXTRACTF, p.CPREFIXF, d.BFORECAST};
    if (d.BFORECAST)
        series_from_maps(run.units, second_series, h, run.period.XCROT, D, maps_model());

    if (p.BWRITE3DO || p.BWRITE3D_HRB || !d.BFORECAST) {
        completely_filled_maps(p, run.V, D, w);
        putline("Before third write3D_infotd");
        if (p.BWRITE3DO) {
            const ScaledDensity scaled(D, frr);
            output::write3d_infotd3dm(run.units, run.t3d, output::Write3dMode::files,
                                      writer_run(h, "nv3o", 3), g, maps_model(), snapshot(w));
        }
        if (p.BWRITE3D_HRB) {
            const ScaledDensity scaled(D, frr);
            putline("Before third write3D_infotd of High Resolution base");
            high_resolution(
                run.units, run.t3d,
                {writer_run(h, "nv3b", 3),
                 d.NHRBASE,
                 nhrmax,
                 {p.BDDENERB, p.BVDENERB, p.BVVERERB, p.BDVERERB, p.ERDLOSB, p.ERVLOSB}},
                hr_window, run.V, D, w);
        }
        if (!d.BFORECAST)
            series_from_maps(run.units, second_series, h, run.period.XCROT, D, maps_model());
    }

    if (p.BMAGNETIC)
        magnetic_field(run.units, run.t3d, run.fieldmaps, h, {d.IR1FILLED, run.V, D, w}, longrun);

    util::say("HLVX2020", "S", "Stop", "program successfully completed");
}

} // namespace hv::driver
