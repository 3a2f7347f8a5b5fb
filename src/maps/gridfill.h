// Hole filling from grid neighbours: a bad point of a map takes the mean of
// its valid neighbours among the eight surrounding grid points, in passes from
// the best-supported holes outward. Maps are Z(nLng, nLat), column-major,
// longitude fastest; row 1 is the south pole, row nLat the north pole.
#pragma once

#include <cstdint>

namespace hv::maps {

// The byte scratch of gridfill and igridscan: NSIDE(nLng, nLat, 9), longitude
// fastest, nLng*nLat*9 bytes, owned by the caller. Layer 5 holds -1 for a
// valid point, else the number of valid neighbours (0..8); for a bad point the
// layer 1 + (dLng + 1) + 3*(dLat + 1) holds 1 when the neighbour at offsets
// (dLng, dLat) is valid, else 0. Valid points have 0 in the other layers.
constexpr int gridfill_layers = 9;
constexpr int gridfill_centre = 5;

// Fills NSIDE for map Z whose bad value is BAD. Neighbours outside the map are
// ignored: no wrap in longitude, none over the poles. Returns the largest
// neighbour count of any bad point, -1 when Z has no bad point.
int igridscan(int nlng, int nlat, const float* z, float bad, std::int8_t* nside);

// Weight of the neighbour at offsets (DLNG, DLAT) of point (J, I) of a map of
// NLAT rows in the mean of gridfill: every neighbour counts the same.
float gridfillweight(int j, int i, int dlng, int dlat, int nlat);

// How gridfill goes over the holes of a map.
class GridFillPasses {
  public:
    // Scan and pass again and again, filling in each pass the holes with the
    // largest neighbour count, until no hole has a valid neighbour: the holes
    // close from their edges inward, the best-supported first.
    static constexpr GridFillPasses until_filled() { return GridFillPasses(0); }
    // One pass over the holes with at least AT_LEAST (1..8) valid neighbours,
    // reported as "filled"; the other holes stay bad.
    static constexpr GridFillPasses one_pass(int at_least) { return GridFillPasses(at_least); }

    // The neighbour count a hole needs in the single pass; 0 for until_filled.
    [[nodiscard]] constexpr int at_least() const { return at_least_; }
    [[nodiscard]] constexpr bool repeats() const { return at_least_ == 0; }

  private:
    constexpr explicit GridFillPasses(int at_least) : at_least_(at_least) {}
    int at_least_;
};

// Fills the holes of map Z from its grid neighbours in the passes PASSES. ZMIN
// and ZMAX receive the range of the valid values afterwards. A map without any
// valid value ends the run ("GridFill", "E", "Empty").
void gridfill(GridFillPasses passes, int nlng, int nlat, float* z, std::int8_t* nside, float& zmin,
              float& zmax);

} // namespace hv::maps
