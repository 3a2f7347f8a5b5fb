// The map series of the run seen with the nT of their grid, the fill and
// smoothing sequences the reconstruction applies to them between its steps,
// the copies of a series from one time grid onto the other, and the outflow
// model built on one grid.
#pragma once

#include "driver/run.h"
#include "tomography/grid.h"
#include "util/array.h"

namespace hv::driver {

// Cells of one source-surface map.
inline constexpr int CELLS = tomography::NLNG * tomography::NLAT;
// Columns per rotation: the width of every fill along the Carrington variable.
inline constexpr float COLUMNS_PER_ROTATION = 18.0f;

// Map K (1-based) of the series MAP.
inline float* map_at(RunState::Map& map, int k) { return map.data() + std::size_t(k - 1) * CELLS; }

// Map series MAP seen as (NLNG, NLAT, NT).
util::View<float, 3> series(RunState::Map& map, int nt);
util::View<const float, 3> cseries(const RunState::Map& map, int nt);

// The time grids with their step counts.
struct GridRef {
    const tomography::TimeGrid& g;
    int nt;
};
GridRef vgrid(const RunState& run);
GridRef dgrid(const RunState& run);

// True when the velocity and the density grid are the same grid (same number
// of steps and the same first map), so that a series is copied unchanged.
bool grids_coincide(const RunState& run);

// Series SRC of the velocity grid onto the density grid into DST, and the
// reverse: copied unchanged when the grids coincide, else resampled in time
// (mode 1, filling remaining holes with the fill constant of the kind).
void onto_dgrid(RunState& run, const RunState::Map& src, RunState::Map& dst);
void onto_vgrid(RunState& run, const RunState::Map& src, RunState::Map& dst);

// The steps of a fill sequence over one series.
struct FillChain {
    int kind = 0;       // 0 density, 1 velocity (message of fillwholet)
    float twid = 44.0f; // time width for maps that are entirely bad
    bool maptn = false; // fillmaptn with the time hole filter CONST
    float cnst = 1.0f;
    bool antiearth = false; // fillmapols mode 2 with the limits below
    float aemax = 0, aemin = 0, aeang = 0;
    float width = 14.0f;  // angular smoothing width, degrees
    float twidth = 0.65f; // temporal smoothing width, steps
};

// fillwholet; [fillmaptn]; per map [fillmapols mode 2], fillmapl 5 and 2,
// gridsphere2d (mode 3); timesmooth (mode 0); per map fillmapl 5.
void fill_series(RunState& run, RunState::Map& map, GridRef grid, const FillChain& chain, int iter);

// Angular smoothing (gridsphere2d mode 3) of map K of the series.
void smooth_map(RunState& run, RunState::Map& map, int k, float width);

// The outflow model of GRID from the speed maps VMAPS and density maps DMAPS
// of that grid into the workspace (XCSHIFT, DVFACT, DDFACT with MODEL_NT).
// SCRATCH is the speed scratch of that grid (VTMPV or VTMP).
void build_outflow(RunState& run, GridRef grid, const RunState::Map& vmaps,
                   const RunState::Map& dmaps, std::vector<float>& scratch);

} // namespace hv::driver
