// Cubic splines: second derivatives and evaluation for a tabulated function,
// and resampling of 2-D arrays (first index fastest) along one dimension.
#pragma once

namespace hv::util {

// Largest number of points the spline routines keep in their work space.
inline constexpr int spline_nmax = 1000;

// An end slope of this size or more asks for a natural end (zero second derivative).
inline constexpr float spline_natural = 1.0e30f;

// Second derivatives Y2(1..N) of the cubic spline through (X(i), Y(i)), X
// strictly monotonic (ascending or descending). YP1 and YPN are the slopes at
// the ends; spline_natural (or more) gives a natural end. More than
// spline_nmax points stop the run ("nrSpline", "Too small parameter NMAX").
void nrspline(const float* x, const float* y, int n, float yp1, float ypn, float* y2);

// Value at X of the spline through (XA, YA) with second derivatives Y2A from
// nrspline; beyond the ends the end cubics extrapolate. Two equal abscissae
// around X stop the run ("nrSplint", "Identical elements in array XA").
float nrsplint(const float* xa, const float* ya, const float* y2a, int n, float x);

// Options of the resampling routines (may be added).
inline constexpr int spline_badnearest = 1; // an output point whose nearest input is bad is bad
inline constexpr int spline_periodic = 2;   // output positions wrap into the input range

// Resampling of Z(NX, NY) with natural cubic splines. Along each line the
// bad input values are left out of the spline; a line with fewer than two
// valid values gives bad output values. The abscissae of a line must be
// strictly monotonic; with spline_periodic the input range X(1)..X(N) is one
// period (its last point repeats its first) and output positions are wrapped
// into it. Z and ZOUT must not overlap. A resampled dimension (input or
// output) above spline_nmax stops the run (severity "E", code "Not enough",
// "scratch space. Increase parameter NMAX"); an input range X(1) = X(N) with
// N > 1 stops it with code "zero range", "in- and output range must be non-zero".

// Along the first dimension: ZOUT(NXOUT, NY) at positions XOUT(1..NXOUT).
void splinex(int nx, int ny, const float* z, const float* x, int nxout, const float* xout,
             float* zout, int option);
// Along the second dimension: ZOUT(NX, NYOUT) at positions YOUT(1..NYOUT).
void spliney(int nx, int ny, const float* z, const float* y, int nyout, const float* yout,
             float* zout, int option);

// As splinex / spliney on regular grids: the NX input points run evenly from
// XBEG to XEND (a single point sits at XBEG), the NXOUT output points evenly
// from XOUTBEG to XOUTEND. Both ranges must be non-zero when they hold more
// than one point ("zero range").
void splinegridx(int nx, int ny, const float* z, float xbeg, float xend, int nxout, float xoutbeg,
                 float xoutend, float* zout, int option);
void splinegridy(int nx, int ny, const float* z, float ybeg, float yend, int nyout, float youtbeg,
                 float youtend, float* zout, int option);

} // namespace hv::util
