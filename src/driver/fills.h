// The map series of a reconstruction seen with the nT of its grid, the fill
// and smoothing sequences the reconstruction applies to them between its
// steps, the copies of a series from one time grid onto the other, and the
// outflow model built on one grid.
#pragma once

#include "driver/reconstruction.h"
#include "driver/run.h"
#include "driver/workspace.h"
#include "maps/smoothing.h"
#include "tomography/grid.h"
#include "util/array.h"

namespace hv::driver {

// Cells of one source-surface map.
inline constexpr int CELLS = tomography::NLNG * tomography::NLAT;
// Columns per rotation: the width of every fill along the Carrington variable.
inline constexpr float COLUMNS_PER_ROTATION = 18.0f;

// Map K (1-based) of the series MAP.
inline float* map_at(Map& map, int k) { return map.data() + std::size_t(k - 1) * CELLS; }
inline const float* map_at(const Map& map, int k) {
    return map.data() + std::size_t(k - 1) * CELLS;
}

// Map series MAP seen as (NLNG, NLAT, NT).
util::View<float, 3> series(Map& map, int nt);
util::View<const float, 3> cseries(const Map& map, int nt);

// True when the velocity and the density grid are the same grid (same number
// of steps and the same first map), so that a series is copied unchanged.
bool grids_coincide(const Reconstruction& a, const Reconstruction& b);

// Series SRC of the grid of FROM onto the grid of TO into DST: copied
// unchanged when the grids coincide, else resampled in time (fill_in_time,
// filling remaining holes with the time hole filter of the kind of FROM).
void onto_grid(const Reconstruction& from, const Reconstruction& to, const Map& src, Map& dst,
               Workspace& w);

// The steps of a fill sequence over one series.
struct FillChain {
    bool maptn = false; // fillmaptn of every map with the time hole filter CNST
    float cnst = 1.0f;
    bool antiearth = false; // fillmapols clip with the limits below
    float aemax = 0, aemin = 0, aeang = 0;
    float rrs = 0, speed = 0; // source surface and traceback speed of fillmapols
    float width = 14.0f;      // angular smoothing width, degrees
    float tdays = 0.65f;      // temporal smoothing width, days
};

// Series MAPS of kind KIND on the grid of GRID: fillwholet (its message
// naming the kind, its time width the grid's); [fillmaptn]; per map
// [fillmapols clip], fillmapl poles_where_middle and mean, gridsphere2d
// every_point_then_fill; timesmooth valid_points (the width in steps of the
// grid); per map fillmapl poles_where_middle.
void fill_series(maps::SmoothingTables& smoothing, Kind kind, Map& maps, const Reconstruction& grid,
                 const FillChain& chain, int iter, int niter, Workspace& w);

// fillwholet alone over the series MAPS of kind KIND on the grid of GRID.
void fill_whole(Kind kind, Map& maps, const Reconstruction& grid, int iter, int niter,
                Workspace& w);

// Angular smoothing (gridsphere2d every_point_then_fill) of map K of the series.
void smooth_map(maps::SmoothingTables& smoothing, Map& map, int k, float width);

// The outflow model of the grid of R from the speed and the density maps on
// that grid into the workspace (XCSHIFT, DVFACT, DDFACT with MODEL_NT), with
// the speed scratch of that grid.
struct OutflowSettings {
    float SPEED, CONRV, CONRD, VLL, VUL;
};
void build_outflow(maps::SmoothingTables& smoothing, Reconstruction& r, const Map& vmaps,
                   const Map& dmaps, const OutflowSettings& s, Workspace& w);
// The same from the maps on the grid of R: R's own maps (MAP) and the maps of
// OTHER, the other kind, carried onto R's grid (MAPO), with the traceback speed,
// the spatial filters and the velocity limits of the run parameters P.
void build_outflow(maps::SmoothingTables& smoothing, Reconstruction& r, const Reconstruction& other,
                   const RunParameters& p, Workspace& w);

} // namespace hv::driver
