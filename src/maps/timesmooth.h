// Temporal smoothing of a time series of source-surface maps: a Gaussian in
// the time index, point by point, or the same weighted mean used only to fill
// the bad points of the series.
#pragma once

namespace hv::maps {

// Which points of the series take their mean along time.
enum class TimeSmoothMode {
    valid_points = 0, // the valid points; bad points stay bad
    holes = 2         // the bad points; valid points stay as they are
};

// Smooths Z(NLNG, NLAT, NTIM) (column-major, longitude fastest) along its time
// axis. Each point's mean takes the valid values of the same point at the
// times k -+ n with weight exp(-n^2/TWIDTH^2), for the offsets n with
// n^2/TWIDTH^2 <= 1/max(TCUT, 0.11)^2, and its own valid value with weight 1;
// no valid value gives the bad value. MODE says which points are replaced by
// their mean; a value outside the enumerators changes nothing. All means are
// formed from the input series, so the result does not depend on the order of
// the points.
// ZTMP is scratch of NLNG*NLAT*NTIM elements; it comes back holding the input
// with the time axis fastest (each column's series contiguous), not a copy of Z
// in its own layout. The longitude columns are smoothed in parallel with a
// static division; the result is the same for any number of threads.
void timesmooth(int nlng, int nlat, int ntim, float* z, TimeSmoothMode mode, float twidth,
                float tcut, float* ztmp);

} // namespace hv::maps
