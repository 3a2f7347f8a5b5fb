// Source-surface magnetic field maps of the truth, for the reconstruction's
// magnetic-field stage: a dipole fixed on the Sun (it turns with it, so every
// map shows it at the same Carrington longitudes), tilted so that its neutral
// line is the current sheet of the speed truth without the sheet's warp.
// Written as the observatories deliver their maps:
//   "wso"       one text map per Carrington rotation (WSO layout), CRnnnn.txt
//   "nso_noaa"  FITS maps every 1/12 rotation, named by the rotation and the
//               Carrington longitude at which they end, nsoRRRR_LLL_1.fts
// Values are the radial field in microtesla at the source surface (15 solar
// radii); the program scales them by 1000 to nanotesla.
#pragma once

#include "synth/clock.h"

#include <string>

namespace hv::synth {

inline constexpr double kFieldStrength = 0.6; // microtesla at the dipole's poles
inline constexpr int kFieldColumns = 73;      // 5-degree longitudes, both ends
inline constexpr int kFieldRows = 30;         // sine-latitudes (2k - 31)/30
inline constexpr int kNsoMapsPerRotation = 12;

// Radial field (microtesla) at Carrington longitude LON and latitude LAT (degrees).
double field_at(double lon, double lat);

// Latitude (degrees) of row K = 1..30 of a map: sine-latitude (2K - 31)/30.
double field_row_latitude(int k);

// The "wso" map of Carrington rotation ROTATION: header lines, then for each
// longitude from 360 down to 0 in 5-degree steps a "CT" line (rotation,
// longitude and 8 values) and three lines of 8, 8 and 6 values, the 30 values
// of the sine-latitudes from north to south.
std::string format_wso_map(int rotation);

// Writes the "nso_noaa" map that ends at longitude LON_END (1..360) of
// rotation ROTATION (its last column at the Carrington variable ROTATION + 1 -
// LON_END/360) into the new FITS file PATH: a 73 x 30 image (longitude,
// sine-latitude from the south), column c at longitude LON_END + 5 (c - 1),
// with the keywords OBSTIME (the time OBSTIME, "YYYY_DOY_hhmmss"), RSS (15
// solar radii), CARROT, CARRLONG and STEPLONG (5). False with ERROR when the
// file cannot be written.
bool write_nso_map(const std::string& path, int rotation, int lon_end, const std::string& obstime,
                   std::string& error);

// "YYYY_DOY_hhmmss" of the Julian date JD, rounded to the second.
std::string kovi_time(double jd);

} // namespace hv::synth
