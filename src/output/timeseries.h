// Time series of the reconstruction along the paths of planets and spacecraft:
// for each chosen body a parameter file with one record per time step (date,
// the body's heliographic position, model density and velocity there).
//
// Bodies are numbered 1..15 as in extractpositionn8 (3 is the Earth). Body k
// is switched on by BODYON[k - 1] and its file name begins with characters
// 2k - 1 and 2k of a code string. The files are written in the working
// directory as "<code>_<ICAR + XCSTRT as F8.3>" (for example Ea_1964.600):
//   line 1    "; <name> created on DD-MON-YYYY hh:mm:ss.00" (clock time)
//   line 2    extractd3d only: PARAMETER_FILE_TITLE
//   records   "(I5,I4,3F7.3,3F9.3)": year, day of year, hour, distance (AU),
//             latitude and longitude (degrees), density (cm^-3), velocity
//             (km/s); a missing value is -9999.999
// Files are opened as new: an existing file is never overwritten, the run
// ends instead (tag "Extract", severity E), as it does when no logical unit
// is free ("NOUNIT").
//
// Grid arrays are (longitude, latitude, level, time[, component]), first
// index fastest, packed with the time extent of the call (tomography/grid.h).
#pragma once

#include "util/timetext.h"
#include "util/units.h"

#include <span>
#include <string>
#include <string_view>

namespace hv::output {

inline constexpr int NBODIES = 15;
// The body codes that extractd3d always uses.
inline constexpr std::string_view EXTRACTD3D_CODES = "MEVEE3MAJUSAURNEPLULH1H2SASBMX";
inline constexpr std::string_view PARAMETER_FILE_TITLE =
    ";Year DOY   Hour Height    Lat     Long   Density  Velocity";

// The date and time text of a parameter file's first line, 23 characters
// ("05-MAR-2008 14:07:09.00"); a two-digit year of the clock is taken as 20yy.
std::string parameter_file_stamp(util::TimeFields t);

// Series evaluated directly from the outflow model and the source-surface
// maps, in steps of one output sub-step, DT = (XCTEND - XCTBEG) /
// ((NTIM - 1) * (NINT + 1)) days, over +-20 days around the time at which each
// body sees the Carrington variable XCSTRT + 0.5; only the steps inside the
// time range XCTBEG..XCTEND (+1 day with BEXTEND) are written.
//   BODYON     NBODY switches, body k at BODYON[k - 1]
//   CODES      2*NBODY characters of body codes (the run's CPREFIX or CPREFIXF)
//   R0, DR     source-surface distance and radial step, AU
//   XCBE       (2, NTIM) Carrington window of each map
//   XCTBEG, XCTEND  continuing day count of the first and the last step
//   IYRB       year of the grid's first step: the continuing day count counts
//              from its January 1
//   NLNG, NLAT, NRAD, NTIM  the grid of the maps and the model arrays
//   FALLOFF    density fall-off exponent with distance
//   VMAP, DMAP (NLNG, NLAT, NTIM) source-surface velocity and density maps
//   XCSHIFT    (NLNG, NLAT, NRAD, NTIM, 3) foot-point offsets; DVFACT, DDFACT
//              (NLNG, NLAT, NRAD, NTIM) velocity and density factors
//   ICAR, XCSTRT  Carrington offset and start of the reconstructed rotation
//              (table-relative); NCAR, JDCAR the JDCar table
// Progress and diagnostic lines go to the console.
void extractdn(util::Units& units, bool bextend, std::span<const bool> bodyon,
               std::string_view codes, int nbody, float r0, float dr, const float* xcbe,
               double xctbeg, double xctend, int iyrb, int nlng, int nlat, int nrad, int ntim,
               int nint, float falloff, const float* vmap, const float* dmap, const float* xcshift,
               const float* dvfact, const float* ddfact, int icar, float xcstrt, int ncar,
               const double* jdcar);

// Series sampled from the run-long arrays of the 3D writers, every 0.25 day
// over +-15 days around the time at which each body sees XCSTRT + 0.5, with
// the codes EXTRACTD3D_CODES; every step is written. Output index it of the
// arrays lies at day XCTBEG + (it - 1) * (XCTEND - XCTBEG) / ((NTIM - 1) * NSUB).
//   BODYON     15 switches, body k at BODYON[k - 1]
//   XCBE       (2, NTIM*NSUB) Carrington window of every output index
//   NSUB       output sub-steps per time step
//   V3, D3     (NLNG, NLAT, NRAD, NTIM*NSUB) velocity and density (cm^-3 at
//              the grid point's own distance)
// The other arguments are those of extractdn. Outside XCTBEG..XCTEND the
// arrays are sampled at the nearer end; from the second such step on
// (consecutive equal sampling times) the values are missing.
void extractd3d(util::Units& units, std::span<const bool> bodyon, float r0, float dr,
                const float* xcbe, double xctbeg, double xctend, int iyrb, int nlng, int nlat,
                int nrad, int ntim, int nsub, const float* v3, const float* d3, int icar,
                float xcstrt, int ncar, const double* jdcar);

} // namespace hv::output
