// Hole filling along the Carrington variable and in time: fillmapl (same
// longitude one or more rotations away within one map, and the pole rows),
// fillmaptn (same grid point in the maps of other times) and fillwholet (maps
// that are entirely bad). Maps are Z(nLng, nLat) and a series MAPS(nLng, nLat,
// nTim), column-major, longitude fastest; row 1 is the south pole. XCBE(2,
// nTim) holds the Carrington variable at both ends of each map's longitude
// axis: XCB(k) = XCBE(1, k), XCE(k) = XCBE(2, k).
#pragma once

namespace hv::maps {

// What fillmapl does to a map.
enum class AlongMode {
    holes = 0,             // bad points from their partners
    mean = 2,              // valid points averaged with their partners
    poles = 3,             // pole rows set to their mean
    poles_where_middle = 5 // the same, in the columns with a valid middle row
};

// Who is named in fillwholet's message about an entirely bad map.
enum class MapName { density = 0, velocity = 1 };

// Treats one map whose longitude axis runs from XCB to XCE. A map spans
// NROT = int(XCE + 0.1 - XCB) rotations of L = nLng / NROT columns; the
// partners of point (j, i) are (j +- m*L, i), m = 1..NROT, inside the map.
// The map is processed column by column in place.
//   holes: a bad point takes the mean of its valid partners, weighted with
//           exp(-(m*L/XWID)^2); it stays bad when no partner is valid.
//   mean: a valid point becomes the plain mean of itself and its valid
//           partners.
//   poles: each pole row (1 and nLat) with a valid value is set to the mean
//           of its valid values.
//   poles_where_middle: as poles, but only in the columns where the middle row nLat/2 + 1
//           holds a valid value.
// Any other value changes nothing. A map spanning less than one rotation has no
// partners (it is taken as one rotation of nLng columns).
void fillmapl(AlongMode mode, float xcb, float xce, int nlng, int nlat, float xwid, float* z);

// The ITIME of fillmaptn that fills the holes of every map of the series.
inline constexpr int fillmaptn_every_map = 0;

// Fills the holes of map ITIME (1 <= ITIME <= nTim), or of every map for any
// other ITIME (fillmaptn_every_map), from the same grid point of the other
// maps, weighted with exp(-((k - l)/TWID)^2) by the time distance; a hole
// without a valid value in any other map becomes (or stays) bad. Before each
// hole is treated, the holes of its map are filled along the Carrington
// variable (fillmapl holes). ROW is scratch of nLng reals.
void fillmaptn(int itime, const float* xcbe, int nlng, int nlat, int ntim, float twid, float* maps,
               float* row);

// Finds the maps of the series that hold no valid value, from the middle of
// the series outward, and fills each with fillmaptn. In the first (ITER = 0)
// and the last (NITER = ITER + 1) iteration every such map is announced on
// the console as "All bad values in DMAP nT =" (NAME density) or "All bad
// values in VMAP nT =" (NAME velocity) with its time index.
void fillwholet(MapName name, int iter, int niter, const float* xcbe, int nlng, int nlat, int ntim,
                float twid, float* maps, float* row);

} // namespace hv::maps
