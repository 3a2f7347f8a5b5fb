// Starting values of a source-surface map from the observations of its time
// step: each observation is averaged into the grid points less than DAV grid
// steps away, and the spread and number of values of each point are kept.
#pragma once

namespace hv::maps {

// How mapgrid averages an observation into the map: into every grid point less
// than DAV grid steps away in both directions (the only averaging there is).
enum class MapGridAveraging { box = 0 };

// Whether mapgrid takes the observations whose value is bad.
enum class BadObservations {
    counted, // averaged in like any other value
    skipped  // passed over (removed observations carry the bad value)
};

// Grids N observations (Carrington variable X, latitude Y in degrees, value
// Z; those whose Z is bad as BAD_OBS says) into the NLNG x NLAT map MAP
// (column 1 at XCE, column NLNG at XCB; row 1 at YLB, row NLAT at YLE), with
// the standard deviation DEV and the count CNT of the values of each point,
// all three column-major, longitude fastest. An observation is also counted
// NC - 1 more times, moved back by 1, 2, ... rotations. Points no observation
// reaches get MAP = DEV = bad and CNT = 0. MAPMIN..MAPMAX and DEVMIN..DEVMAX
// are the ranges of the valid points (bad when there are none). YLB and YLE
// come back clamped into [-90, 90], NC at least 1. N <= 0 changes nothing.
void mapgrid(float xcb, float xce, float& ylb, float& yle, int& nc, BadObservations bad_obs, int n,
             const float* x, const float* y, const float* z, MapGridAveraging averaging, float dav,
             int nlng, int nlat, float* map, float* dev, float* cnt, float& mapmin, float& mapmax,
             float& devmin, float& devmax);

} // namespace hv::maps
