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

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv::maps {

// Capacities of the engine.
constexpr int gridsphere_maxlng = 1800;
constexpr int gridsphere_maxlat = 900;
constexpr long gridsphere_maxpoints = 1620000; // nLng*nLat*NMAP

// What the smoothing keeps from one call to the next: the trigonometric tables
// of the grid last smoothed, the Gaussian weights of the widths in use, and the
// result and fill buffers. Whoever runs the computation owns one and hands it
// to every smoothing of the run, so that the tables are built once per grid
// rather than once per map. Not for concurrent use: one object per thread.
class SmoothingTables {
  public:
    // Trigonometric tables of the grid. They start empty, so the first call
    // builds both; a later call rebuilds a table only when its grid dimension
    // changes.
    struct Grid {
        int nlng = 0, nlat = 0;
        float xspan = 0.0f;
        float dlng = 0.0f, dlat = 0.0f;                // radians
        std::array<float, gridsphere_maxlng> coslng{}; // index k: column offset k
        std::array<float, gridsphere_maxlat> sinlat{}; // index i-1: row i
        std::array<float, gridsphere_maxlat> coslat{}; // clipped at 0: exactly 0 at the poles
        unsigned generation =
            0; // counts rebuilds; weight tables keep the count they were built for
    };

    // Gaussian weights of one width for every column offset k and pair of
    // rows (l, i) that the latitude window admits, at
    // g[k + nLng*((l-1) + nLat*(i-1))]. The widths of a run are few (the
    // angular filters of velocity and density and fixed fractions of them), so
    // a handful of tables serves every call; a grid too large for a table
    // evaluates its weights where they are used.
    static constexpr std::size_t kWeightCapacity = std::size_t{1} << 16;
    static constexpr int kWeightSlots = 8;
    struct Weights {
        bool used = false;
        unsigned generation = 0;
        float width = 0.0f; // the signed WIDTH: its sign selects the rows admitted
        std::vector<float> g;
    };

    Grid grid;
    std::array<Weights, kWeightSlots> weights;
    int next_slot = 0;
    std::vector<float> result;      // grows to the largest stack seen
    std::vector<std::int8_t> nside; // gridfill scratch, nLng*nLat*9 bytes
};

// Which points of the maps take their Gaussian mean, and whether the holes
// that are left are closed afterwards (gridfill until_filled on every map).
enum class SphereSmoothMode {
    valid_points = 0,          // the valid points; bad points stay bad
    every_point = 1,           // every point, bad or valid
    holes = 2,                 // the bad points; valid points are kept
    every_point_then_fill = 3, // every point, then the remaining holes closed
    holes_then_fill = 4        // the bad points, then the remaining holes closed
};

// Smooths each of the NMAP maps of the stack Z(nLng, nLat, NMAP) by itself
// (gridsphere3d with the third-axis width -1).
void gridsphere2d(SmoothingTables& tables, float xspan, int nlng, int nlat, int nmap, float* z,
                  float width, SphereSmoothMode mode, float wsummin, float dlngmax);

// The engine. WIDTH is the 1/e half-width of the Gaussian in degrees; WIDTH > 0
// limits the search to three widths in latitude and, scaled by 1/cos(latitude),
// in longitude, WIDTH < 0 searches the whole map with the width |WIDTH|.
// WIDTH3 is the width across the maps of the stack in map indices: with
// WIDTH3 <= 0 each map is smoothed by itself; with WIDTH3 > 0 the weight of a
// point of map m' in the mean of a point of map m is multiplied by
// exp(-((m'-m)/WIDTH3)^2), the maps taken within three such widths when
// WIDTH > 0. MODE says which points take their mean and whether the holes
// left are closed (SphereSmoothMode). A point whose sum of weights is not
// above WSUMMIN becomes bad. DLNGMAX is not used.
//
// Reports through say with tag "GridSphere3D": "W" "Invalid" "no valid array
// elements" when every element of the stack is bad (Z is left as it is); "E"
// "Parameter" "too small: LAT, LNG or LNR" when the grid exceeds the
// capacities (the run ends); "I" "Refreshing" "cosLng array" or "cosLat and
// sinLat array" when the trigonometric tables are rebuilt.
//
// The tables of the grid (and the Gaussian weights of the widths in use) are
// kept in TABLES between calls and rebuilt only when nLng or XSPAN,
// respectively nLat, change; the result array and the fill scratch are
// buffers kept there for the next call.
void gridsphere3d(SmoothingTables& tables, float xspan, int nlng, int nlat, int nmap, float* z,
                  float width, float width3, SphereSmoothMode mode, float wsummin, float dlngmax);

} // namespace hv::maps
