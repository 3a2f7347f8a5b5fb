// The anti-Earth columns of a source-surface map: holes half a rotation before
// and after the Earth's column are filled from their neighbouring columns, and
// values far from the Earth's column are held within given limits. MAPS is
// (nLng, nLat, nTim), column-major, longitude fastest; XCBE(2, nTim) holds the
// Carrington variable at both ends of each map's longitude axis.
#pragma once

namespace hv::maps {

// What fillmapols does to a map.
enum class AntiEarthMode {
    holes = 1, // holes half a rotation from the Earth's column filled from their neighbours
    clip = 2   // values far from the Earth's column held within limits
};

// Treats map K of MAPS. The Earth's column G of the map is found from the
// middle of time interval K (XCINT(K), XCINT(K + 1)), moved back by the travel
// time of wind at SPEED from RRS to 0.8 AU (not moved when SPEED = 0).
//   holes: for the centres C = G - L/2 + 1 and G + L/2 (L columns per
//           rotation), a bad value in column C - 1 or C takes the mean of the
//           valid values of columns C -+ 1 (weight exp(-(1/XWID)^2)) and
//           C -+ 2 (weight exp(-(2/XWID)^2)). A centre outside the map is
//           skipped. The rows are treated in parallel.
//   clip: in every column more than int(0.5 + L*AEANG/360) columns from G,
//           valid values are clipped into [AEMIN, AEMAX].
// Any other value changes nothing. nTim and NLNG2 are not used.
void fillmapols(AntiEarthMode mode, const float* xcbe, const float* xcint, int nlng, int nlat,
                int ntim, int k, int nlng2, float rrs, float speed, float xwid, float aemax,
                float aemin, float aeang, float* maps);

} // namespace hv::maps
