// Fill and smoothing sequences over a map series, copies between the two time
// grids, and the outflow model of one grid.
#include "driver/fills.h"

#include "maps/antiearth.h"
#include "maps/fillmap.h"
#include "maps/smoothing.h"
#include "maps/timesmooth.h"
#include "tomography/outflow.h"
#include "tomography/resample.h"

#include <algorithm>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;

// Runs one fillmapl pass on map K alone, bounded by the grid's first and second xcbe values for
// step K; MODE picks the kind of pass.
void fill_along(maps::AlongMode mode, const tomography::TimeGrid& g, Map& map, int k) {
    maps::fillmapl(mode, g.xcbe(1, k), g.xcbe(2, k), NLNG, NLAT, COLUMNS_PER_ROTATION,
                   map_at(map, k));
}

// Who fillwholet's message names.
maps::MapName message_kind(Kind k) {
    return k == Kind::velocity ? maps::MapName::velocity : maps::MapName::density;
}

} // namespace

// A 3-D view over the map's own storage (longitude, latitude, step); nothing is copied, so NT must
// not exceed the steps the map holds.
util::View<float, 3> series(Map& map, int nt) { return {map.data(), NLNG, NLAT, nt}; }

util::View<const float, 3> cseries(const Map& map, int nt) { return {map.data(), NLNG, NLAT, nt}; }

// Only the step count and the first boundary are compared; the grids are taken as equal when both
// match.
bool grids_coincide(const Reconstruction& a, const Reconstruction& b) {
    return a.nt == b.nt && a.grid.xcbe(1, 1) == b.grid.xcbe(1, 1);
}

void onto_grid(const Reconstruction& from, const Reconstruction& to, const Map& src, Map& dst,
               Workspace& w) {
    // Equal grids need no resampling: the first from.nt maps are copied cell for cell.
    if (grids_coincide(from, to)) {
        std::copy_n(src.data(), std::size_t(from.nt) * CELLS, dst.data());
        return;
    }
    // The two resampling routines are one operation named by its direction.
    const auto resample = from.velocity() ? &tomography::copyvtovdn : &tomography::copydtodvn;
    // The source reconstruction's kind picks the routine, and its CONST is used for filling in
    // time; the workspace lends the scratch rows.
    resample(tomography::ResampleMode::fill_in_time, to.grid.xctbeg, to.grid.xctend,
             from.grid.xctbeg, from.grid.xctend, NLNG, NLAT, from.nt, to.nt, from.s.CONST,
             src.data(), dst.data(), w.SCRATCH2D.data(), w.SERIES.data());
}

void smooth_map(maps::SmoothingTables& smoothing, Map& map, int k, float width) {
    maps::gridsphere2d(smoothing, tomography::XSPAN, NLNG, NLAT, 1, map_at(map, k), width,
                       maps::SphereSmoothMode::every_point_then_fill, 0.0f, 0.0f);
}

void fill_whole(Kind kind, Map& maps, const Reconstruction& grid, int iter, int niter,
                Workspace& w) {
    maps::fillwholet(message_kind(kind), iter, niter, grid.grid.xcbe.data(), NLNG, NLAT, grid.nt,
                     grid.TWID, maps.data(), w.ROW.data());
}

// Fills a map series in a fixed order: the whole-series fill, the optional fillmaptn pass, then
// for each map the anti-earth clip, the pole and mean passes and the spatial smoothing. Time
// smoothing over the whole series comes after all of these.
void fill_series(maps::SmoothingTables& smoothing, Kind kind, Map& maps, const Reconstruction& grid,
                 const FillChain& c, int iter, int niter, Workspace& w) {
    const auto& g = grid.grid;
    const int nt = grid.nt;
    fill_whole(kind, maps, grid, iter, niter, w);
    if (c.maptn)
        maps::fillmaptn(maps::fillmaptn_every_map, g.xcbe.data(), NLNG, NLAT, nt, c.cnst,
                        maps.data(), w.ROW.data());
    for (int k = 1; k <= nt; ++k) {
        if (c.antiearth)
            maps::fillmapols(maps::AntiEarthMode::clip, g.xcbe.data(), g.xcint.data(), NLNG, NLAT,
                             nt, k, NLNG, c.rrs, c.speed, COLUMNS_PER_ROTATION, c.aemax, c.aemin,
                             c.aeang, maps.data());
        // Pole rows made one value where the map has values at low latitude,
        // then every longitude averaged with its partners in the other rotations
        // of the map.
        fill_along(maps::AlongMode::poles_where_middle, g, maps, k);
        fill_along(maps::AlongMode::mean, g, maps, k);
        smooth_map(smoothing, maps, k, c.width);
    }
    // The width is in time steps: c.tdays days over the grid's ANDAY days per step, e.g. 2 days at
    // ANDAY 0.5 gives 4 steps.
    maps::timesmooth(NLNG, NLAT, nt, maps.data(), maps::TimeSmoothMode::valid_points,
                     c.tdays / grid.s.ANDAY, 0.0f, w.ZTMP.data());
    // The pole pass is repeated on every map once time smoothing has mixed the maps, so it is each
    // map's last step.
    for (int k = 1; k <= nt; ++k) fill_along(maps::AlongMode::poles_where_middle, g, maps, k);
}

void build_outflow(maps::SmoothingTables& smoothing, Reconstruction& r, const Map& vmaps,
                   const Map& dmaps, const OutflowSettings& s, Workspace& w) {
    const tomography::OutflowScratch scratch{r.VTMP.data(), w.DTMPS.data(), w.XLTTMP.data(),
                                             w.ROW_SETS};
    tomography::mkshiftdn0n(
        smoothing, r.grid.xcbe.data(), r.grid.xctbeg, r.grid.xctend, tomography::XSPAN, NLNG, NLAT,
        tomography::NRAD, r.nt, s.SPEED, vmaps.data(), dmaps.data(), w.XCSHIFT.data(),
        w.DVFACT.data(), w.DDFACT.data(), tomography::DR, s.CONRV, s.CONRD, s.VLL, s.VUL, scratch);
    // The workspace now holds the model of R's grid; it keeps a pointer to r.grid, so R must
    // outlive any use of this model.
    w.MODEL_NT = r.nt;
    w.MODEL_GRID = &r.grid;
}

void build_outflow(maps::SmoothingTables& smoothing, Reconstruction& r, const Reconstruction& other,
                   const RunParameters& p, Workspace& w) {
    // The reconstruction supplies its own kind's current maps, and the other reconstruction
    // supplies MAPO for the other kind.
    const Map& vmaps = r.velocity() ? r.MAP : other.MAPO;
    const Map& dmaps = r.velocity() ? other.MAPO : r.MAP;
    // The outflow settings come straight from the run parameters.
    build_outflow(smoothing, r, vmaps, dmaps, {p.SPEED, p.CONRV, p.CONRD, p.VLL, p.VUL}, w);
}

} // namespace hv::driver
