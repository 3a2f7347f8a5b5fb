// Spherical angular smoothing of source-surface maps: each grid point becomes
// a Gaussian-weighted mean of the grid points around it, the distance being
// the great-circle angle between them; optionally only the holes are filled,
// and the remaining holes are closed by the neighbour-average fill.
//
// Maps are Z(nLng, nLat), column-major, longitude fastest. Row i lies at
// latitude -90 + (i-1)*180/(nLat-1) degrees (row 1 the south pole), column j at
// longitude (j-1)*XSPAN*360/(nLng-1) degrees, XSPAN being the extent of the
// longitude axis in full turns (both end columns are grid points).
#pragma once

namespace hv::maps {

// Capacities of the engine.
constexpr int gridsphere_maxlng = 1800;
constexpr int gridsphere_maxlat = 900;
constexpr long gridsphere_maxpoints = 1620000; // nLng*nLat*NMAP

// Smooths each of the NMAP maps of the stack Z(nLng, nLat, NMAP) by itself
// (gridsphere3d with the third-axis width -1).
void gridsphere2d(float xspan, int nlng, int nlat, int nmap, float* z, float width, int mode,
                  float wsummin, float dlngmax);

// The engine. WIDTH is the 1/e half-width of the Gaussian in degrees; WIDTH > 0
// limits the search to three widths in latitude and, scaled by 1/cos(latitude),
// in longitude, WIDTH < 0 searches the whole map with the width |WIDTH|.
// WIDTH3 is the width across the maps of the stack in map indices: with
// WIDTH3 <= 0 each map is smoothed by itself; with WIDTH3 > 0 the weight of a
// point of map m' in the mean of a point of map m is multiplied by
// exp(-((m'-m)/WIDTH3)^2), the maps taken within three such widths when
// WIDTH > 0. With d the units digit of MODE, the point rule is d - 2 for
// d >= 3, else d: 0 replaces only valid points (bad points stay bad), 2 only
// bad points (valid points are kept), any other value every point; d >= 3 then
// closes the remaining holes of every map with gridfill mode 0. A point whose
// sum of weights is not above WSUMMIN becomes bad. DLNGMAX is not used.
//
// Reports through say with tag "GridSphere3D": "W" "Invalid" "no valid array
// elements" when every element of the stack is bad (Z is left as it is); "E"
// "Parameter" "too small: LAT, LNG or LNR" when the grid exceeds the
// capacities (the run ends); "I" "Refreshing" "cosLng array" or "cosLat and
// sinLat array" when the trigonometric tables are rebuilt.
//
// The tables of the grid (and the Gaussian weights of the widths in use) are
// kept between calls and rebuilt only when nLng or XSPAN, respectively nLat,
// change; the result array and the fill scratch are buffers kept for the next
// call. This state is process-wide and unguarded: the program calls the
// smoothing only outside its parallel loops.
void gridsphere3d(float xspan, int nlng, int nlat, int nmap, float* z, float width, float width3,
                  int mode, float wsummin, float dlngmax);

} // namespace hv::maps
