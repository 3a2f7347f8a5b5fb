// The heliospheric grid: fixed sizes and the time-grid arrays of one
// reconstruction. Maps are indexed (longitude, latitude, time), 3D model arrays
// (longitude, latitude, level, time); first index fastest, 1-based.
//   longitude i: XC(i,t) = XCBE(2,t) - (i-1)*(XCBE(2,t)-XCBE(1,t))/(NLNG-1)
//   latitude  j: -90 + (j-1)*180/(NLAT-1) degrees (j = 1 south pole)
//   level     k: R0 + (k-1)*DR AU (k = 1 the source surface)
#pragma once

#include "util/array.h"

#include <cstdint>

namespace hv::tomography {

inline constexpr int NLNG = 55;      // longitudes per map: 3 rotations at 20 degrees
inline constexpr int NLAT = 10;      // latitudes, -90 to +90 in steps of 20 degrees
inline constexpr int NRAD = 31;      // source surface and 30 levels 0.1 AU apart
inline constexpr int NTMAX = 55;     // capacity of the time axis; runs use nT <= NTMAX-1
inline constexpr float XSPAN = 3.0f; // map longitude extent in Carrington rotations
inline constexpr float DR = 0.1f;    // radial step, AU
inline constexpr int NLOS = 41;      // points per IPS line of sight
inline constexpr int NLOSW = 40;     // weighted points per line of sight
inline constexpr int NSMAX = 30000;  // capacity of the observation arrays
inline constexpr int NCAR = 2000;    // entries of the JDCar table
inline constexpr float SOLAR_RADIUS_AU = 0.004652406f;

// The time grid of one reconstruction (velocity or density), as built by
// mktimes. Entries 1..nT+1 of xcint, xcintd, iyr, doy are filled (the last one
// is the end of the last step); xcbe holds entries 1..nT.
struct TimeGrid {
    util::Array<float, 2> xcbe{2, NTMAX};    // XCBE(1,t): column NLNG, XCBE(2,t): column 1
    util::Array<float, 1> xcint{NTMAX};      // Earth's Carrington variable at the start of step t
    util::Array<double, 1> xcintd{NTMAX};    // day (continuing count) of the centre of step t
    util::Array<std::int32_t, 1> iyr{NTMAX}; // year of the start of step t
    util::Array<float, 1> doy{NTMAX};        // day of year of the start of step t
    int nt = 0;                              // number of steps
    double xctbeg = 0.0;                     // day of the centre of step 1
    double xctend = 0.0;                     // day of the centre of step nT
    int iyrb = 0;                            // year of step 1
    int idaybeg = 0;                         // number of days of that year
};

} // namespace hv::tomography

namespace hv::tomography {

// Fractional and integer positions on the grid (integer positions round halves
// away from zero and clamp to the axis).
// Column of the Carrington variable XC in a map spanning XCBE1..XCBE2.
float column_of_xc(float xcbe1, float xcbe2, float xc, int nlng = NLNG);
int nearest_column(float xcbe1, float xcbe2, float xc, int nlng = NLNG);
// Carrington variable of column I.
float xc_of_column(float xcbe1, float xcbe2, int i, int nlng = NLNG);
// Row of the heliographic latitude LAT (degrees); latitude of row J.
float row_of_latitude(float lat, int nlat = NLAT);
float latitude_of_row(int j, int nlat = NLAT);
// Level of the heliocentric distance R (AU) above the source surface R0.
float level_of_distance(float r, float r0);
// Time index of the day T on a grid with centres XCTBEG..XCTEND and NT steps.
double time_index_of_day(double t, double xctbeg, double xctend, int nt);
int nearest_time_index(double t, double xctbeg, double xctend, int nt);

} // namespace hv::tomography
