// The 3D magnetic field carried out along the reconstructed flow. The field is
// frozen into the plasma: a grid point holds the source-surface field of the
// place and time its plasma left the source surface (the foot-point offsets of
// the last 3D evaluation). The radial field is written as r^2*B_r, which a
// radial flow line conserves, and the tangential field of the Parker spiral as
// r*B_t = -r^2*B_r * (428.5979 km/s * cos(latitude))/V, where 428.5979 km/s is
// the speed at 1 AU of a point turning with the Sun's sidereal rate.
//
// Arrays are first index fastest, indexed (longitude, latitude, level, time):
//   TT3D(NT)                       the Earth's Carrington variable per output index
//   XC3DT(nLng, nLat, nRad, NT, 3) foot-point offsets: Carrington variable,
//                                  latitude, time (in Carrington variable)
//   V3DT(nLng, nLat, nRad, NT)     speed, km/s
//   BR2DT(nLng, nLat, nTim)        source-surface maps of one collection at the
//                                  run's times TT3D(ITB..ITE), nTim = ITE-ITB+1
//   BR3D, BT3D(nLng, nLat, nRad)   r^2*B_r and r*B_t of one output time
// nLng, nLat, nRad are those of the header store T3D the routines are handed.
#pragma once

#include "bfield/maptimes.h"
#include "output/t3d.h"
#include "util/units.h"

#include <span>
#include <string>
#include <string_view>

namespace hv::bfield {

inline constexpr int NMAXT = 250; // times of one run of the field
// Speed (km/s) at 1 AU of a point that turns with the Sun's sidereal rate
// (one turn in 25.38 days).
inline constexpr float SIDEREAL_SPEED_1AU = 428.5979f;
// File-name prefixes of the collections 1, 2, 3.
inline constexpr std::string_view B3D_PREFIX[3] = {"wsoo", "wson", "nson"};

// Writes the field files of every collection of MAPS (those named on the
// command line), one per output index IT..ITE and collection, in the working
// directory.
//
// XCBE: the density grid's XCBE(2, *); only the map window XCBE(1..2, 1) is
// read. IT: the first output index with a snapshot (ITFIRST). NT: the number
// of output indices (nTim*(NINT+1) of the density grid). TT3D, XC3DT, V3DT: the
// run-long arrays of the last 3D evaluation. BR2DT, BR3D, BT3D: scratch of the
// caller, at least nLng*nLat*min(NT, 250) and nLng*nLat*nRad values.
//
// The run of times is the stretch ITB..ITE of valid TT3D around IT. IT outside
// 1..NT or a bad TT3D(IT) is warned ("Write3D_bbt", W, "time") and nothing is
// written. More than 250 times end the run ("nMaxT"), as do arrays smaller than
// the grid and NT ("Capacity"). A foot-point outside the maps or the run's
// times, a bad map value or a bad speed gives a bad point. The header store
// receives the iteration (one more than the number of iterations), scaling
// 0 1 0 1, radial powers 2 and 1, start time and resolution 0, nTim, and each
// file's time slots. An existing file is never overwritten: the run stops.
void write3d_bbt(util::Units& units, output::T3dStore& t3d, FieldMaps& maps,
                 std::span<const float> xcbe, int it, int nt, std::span<const float> tt3d,
                 std::span<const float> xc3dt, std::span<const float> v3dt, std::span<float> br2dt,
                 std::span<float> br3d, std::span<float> bt3d);

// Writes one field file: the name and 34 header lines from the store
// (t3d_header; a blank PREFIX becomes "bb3d"), a line " User: " + line for
// each non-blank user line, the line "Radial (r^2*B_r)/tangential (r*B_t)
// magnetic field", and BR3D and BT3D as nLng x (nLat*nRad) blocks (store slots
// 2-4). Values the format cannot hold become bad in BR3D, BT3D. FILE receives
// the file name. An existing file is never overwritten: the run stops
// ("Wr2DArr", E).
void t3d_write_bb(util::Units& units, output::T3dStore& t3d, std::string_view prefix,
                  std::span<float> br3d, std::span<float> bt3d,
                  std::span<const std::string> userlines, std::string& file);

} // namespace hv::bfield
