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

void fill_along(int mode, const tomography::TimeGrid& g, RunState::Map& map, int k) {
    maps::fillmapl(mode, g.xcbe(1, k), g.xcbe(2, k), NLNG, NLAT, COLUMNS_PER_ROTATION,
                   map_at(map, k));
}

} // namespace

util::View<float, 3> series(RunState::Map& map, int nt) { return {map.data(), NLNG, NLAT, nt}; }

util::View<const float, 3> cseries(const RunState::Map& map, int nt) {
    return {map.data(), NLNG, NLAT, nt};
}

GridRef vgrid(const RunState& run) { return {run.vgrid, run.p.NTV}; }
GridRef dgrid(const RunState& run) { return {run.dgrid, run.p.NTG}; }

bool grids_coincide(const RunState& run) {
    return run.p.NTV == run.p.NTG && run.dgrid.xcbe(1, 1) == run.vgrid.xcbe(1, 1);
}

namespace {

// Series SRC of grid FROM onto grid TO: copied unchanged when the grids
// coincide, else resampled in time by RESAMPLE (mode 1, holes filled with
// CNST).
using Resample = decltype(&tomography::copyvtovdn);
void onto_grid(RunState& run, Resample resample, GridRef from, GridRef to, float cnst,
               const RunState::Map& src, RunState::Map& dst) {
    if (grids_coincide(run)) {
        std::copy_n(src.data(), std::size_t(from.nt) * CELLS, dst.data());
        return;
    }
    resample(1, to.g.xctbeg, to.g.xctend, from.g.xctbeg, from.g.xctend, NLNG, NLAT, from.nt, to.nt,
             cnst, src.data(), dst.data(), run.w.SCRATCH2D.data(), run.w.SERIES.data());
}

} // namespace

void onto_dgrid(RunState& run, const RunState::Map& src, RunState::Map& dst) {
    onto_grid(run, tomography::copyvtovdn, vgrid(run), dgrid(run), run.p.CONSTV, src, dst);
}

void onto_vgrid(RunState& run, const RunState::Map& src, RunState::Map& dst) {
    onto_grid(run, tomography::copydtodvn, dgrid(run), vgrid(run), run.p.CONSTG, src, dst);
}

void smooth_map(RunState& run, RunState::Map& map, int k, float width) {
    maps::gridsphere2d(run.smoothing, tomography::XSPAN, NLNG, NLAT, 1, map_at(map, k), width, 3,
                       0.0f, 0.0f);
}

void fill_series(RunState& run, RunState::Map& map, GridRef grid, const FillChain& c, int iter) {
    const auto& g = grid.g;
    const int nt = grid.nt;
    maps::fillwholet(c.kind, iter, run.p.NITERT, g.xcbe.data(), NLNG, NLAT, nt, c.twid, map.data(),
                     run.w.ROW.data());
    if (c.maptn)
        maps::fillmaptn(0, g.xcbe.data(), NLNG, NLAT, nt, c.cnst, map.data(), run.w.ROW.data());
    for (int k = 1; k <= nt; ++k) {
        if (c.antiearth)
            maps::fillmapols(2, g.xcbe.data(), g.xcint.data(), NLNG, NLAT, nt, k, NLNG, run.p.RRS,
                             run.p.SPEED, COLUMNS_PER_ROTATION, c.aemax, c.aemin, c.aeang,
                             map.data());
        // Pole rows made one value where the map has values at low latitude,
        // then every longitude averaged with its partners in the other rotations
        // of the map.
        fill_along(5, g, map, k);
        fill_along(2, g, map, k);
        smooth_map(run, map, k, c.width);
    }
    maps::timesmooth(NLNG, NLAT, nt, map.data(), 0, c.twidth, 0.0f, run.w.ZTMP.data());
    for (int k = 1; k <= nt; ++k) fill_along(5, g, map, k);
}

void build_outflow(RunState& run, GridRef grid, const RunState::Map& vmaps,
                   const RunState::Map& dmaps, std::vector<float>& scratch) {
    auto& w = run.w;
    const auto& p = run.p;
    const tomography::OutflowScratch s{scratch.data(), w.DTMPS.data(),  w.XLTTMP.data(),
                                       w.XLTMP.data(), w.XLTMPT.data(), w.DTMPT.data()};
    tomography::mkshiftdn0n(run.smoothing, grid.g.xcbe.data(), grid.g.xctbeg, grid.g.xctend,
                            tomography::XSPAN, NLNG, NLAT, tomography::NRAD, grid.nt, p.SPEED,
                            vmaps.data(), dmaps.data(), w.XCSHIFT.data(), w.DVFACT.data(),
                            w.DDFACT.data(), tomography::DR, p.CONRV, p.CONRD, p.VLL, p.VUL, s);
    w.MODEL_NT = grid.nt;
    w.MODEL_GRID = &grid.g;
}

} // namespace hv::driver
