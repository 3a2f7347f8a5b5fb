// The kinematic outflow model: the source-surface maps of one time grid carried
// radially outward, level by level, with mass and momentum flux conserved.
// Model arrays are indexed (longitude i, latitude j, level k, time t), first
// index fastest, 1-based; every time extent is the run's nT of the grid the
// model is built for, so XCSHIFT's component stride is NLNG*NLAT*NRAD*nT.
#pragma once

#include "maps/smoothing.h"

namespace hv::tomography {

// Scratch of mkshiftdn0n, allocated once by the caller.
struct OutflowScratch {
    float* vtmpv;  // NLNG x NLAT x nT x 3: speed of the lower and upper level (slots 1, 2),
                   // slot 3 the scratch of the temporal hole fill
    float* dtmp;   // NLNG x NLAT x nT: smoothed copy of the density maps
    float* xlttmp; // NLNG x nT x 5 x ROW_SETS: one set of row planes per thread, the
                   // lower-level planes of one latitude row, or its densities, landing
                   // columns, landing times and foot-point densities
    int row_sets;  // the sets in XLTTMP: the rows of a level use at most this many threads
};

// Builds the outflow model of the time grid XCBE(2, nT), step centres
// XCTBEG..XCTEND (days), from the speed maps VMAP and density maps DMAP
// (NLNG x NLAT x nT, read only; maps span XSPAN rotations).
// For every grid point (i, j, k, t), on return:
//   XCSHIFT(i,j,k,t,1)  Carrington-variable offset back to the foot-point
//   XCSHIFT(i,j,k,t,2)  latitude offset, 0
//   XCSHIFT(i,j,k,t,3)  time offset in days back to the foot-point
//   DVFACT, DDFACT      speed and density (before the inverse-square fall-off)
//                       relative to the foot-point's source-surface values
// Level 1 holds offsets 0 and factors 1. Levels are DR apart. Source speeds
// are clamped to [VLL, VUL]; CONRV and CONRD are the angular smoothing widths
// (degrees) of the speed and density maps (smoothed with TABLES); a speed map
// of a level that has no value at all near the middle of the series becomes
// SPEED. Diagnostic lines go
// to the console; NRAD < 1 ends the run ("MkShiftd", F, "Illegal").
void mkshiftdn0n(maps::SmoothingTables& tables, const float* xcbe, double xctbeg, double xctend,
                 float xspan, int nlng, int nlat, int nrad, int nt, float speed, const float* vmap,
                 const float* dmap, float* xcshift, float* dvfact, float* ddfact, float dr,
                 float conrv, float conrd, float vll, float vul, const OutflowScratch& scratch);

} // namespace hv::tomography
