// Sample points of the observations on the heliospheric grid: the 41 points
// of every IPS line of sight and the single point of every in-situ hour, each
// traced back along the outflow model to its source-surface foot-point.
#pragma once

#include "tomography/grid.h"
#include "tomography/losarrays.h"
#include "tomography/obsset.h"
#include "util/array.h"

namespace hv::tomography {

// Light travel time, days per AU.
inline constexpr float LIGHT_DAYS_PER_AU = 0.005775534f;

// Places observations 1..NIPS (IPS lines of sight, NLOS points each) and
// NIPS+1..NIPS+NIN (in-situ points, entry m = n - NIPS of INSITU) of OBS on
// the time grid GRID (XCBE, XCTBEG, XCTEND, IDAYBEG) and projects every point
// to the source surface with the outflow offsets XCSHIFT, which must be the
// model of the same half-iteration: extents (NLNG, NLAT, NRAD, NT, 3) with
// the time extent the NT of GRID, so that the component stride is right.
//   RRS  source-surface distance (level 1), AU; DR radial step, AU
//   DS   step along the line of sight in units of the observer's distance
// Filled per point: xctim, xlonp, xlat, rpx, xlon, xlproj, xctpr, itim, lat,
// lon (dfac, vfac are left alone). Times are clamped to the grid's first and
// last step centres widened by half a step, Carrington variables to the map
// widened by half a column. An outflow offset that is bad (the model holds
// bad values around the point) leaves the projection bad instead of clamping
// it onto the map edge, so that the model comparison stops on it.
void mkpostd_in(const TimeGrid& grid, float rrs, float dr, float ds, int nlng, int nlat, int nrad,
                int nt, util::View<const float, 5> xcshift, int nips, int nlos, const ObsSet& obs,
                LosPoints& los, int nin, InSituPoints& insitu);

} // namespace hv::tomography
