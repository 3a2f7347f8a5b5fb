// Map series carried from one time grid to another, and the samplers that read
// a map series or a 3D model array at arbitrary positions. Maps are
// (longitude, latitude, time), model arrays (longitude, latitude, level,
// time), first index fastest. Interpolation is bad-aware: a bad element with a
// non-zero share makes the result bad, and positions more than one step
// outside an axis give the bad value.
#pragma once

namespace hv::tomography {

// Fractions within this of a grid line sample the grid line itself.
inline constexpr float kSampleEps = 2.0e-5f;

// Where a point lies in the maps (NLNG x NLAT x NT; column range XCBE(1..2, t),
// centres XCTBEG..XCTEND): TAU is the fractional time index of day T, and the
// column position is taken in the map of its nearest step (halves away from
// zero, clamped to 1..NT), whose range is XB..XE. Split in the step, the
// column and the row so that a caller whose points share a day finds the step
// once; get3dtval and get4dval compose them in the same way.
struct MapStep {
    float tau;
    float xb, xe;
};
// The step nearest to TAU, halves away from zero, clamped to 1..NT: the
// clamped std::lround, without its library call. A TAU that is not a number
// gives step 1 (it lies outside the time axis all the same).
inline long nearest_step(double tau, int nt) {
    if (!(tau >= 1.5)) return 1;
    if (tau >= static_cast<double>(nt) - 0.5) return nt;
    long it = static_cast<long>(tau);               // 1.5 <= tau < nt: truncation is the floor
    if (tau - static_cast<double>(it) >= 0.5) ++it; // the fraction is exact
    return it;
}
inline MapStep map_step(const float* xcbe, double xctbeg, double xctend, int nt, double t) {
    const double tau = (t - xctbeg) / (xctend - xctbeg) * static_cast<double>(nt - 1) + 1.0;
    const long it = nearest_step(tau, nt);
    return {static_cast<float>(tau), xcbe[2 * (it - 1)], xcbe[2 * (it - 1) + 1]};
}
inline float map_column(const MapStep& s, float xc, int nlng) {
    return (s.xe - xc) / (s.xe - s.xb) * static_cast<float>(nlng - 1) + 1.0f;
}
inline float map_row(float lat, int nlat) {
    return (lat + 90.0f) / 180.0f * static_cast<float>(nlat - 1) + 1.0f;
}
// The level of distance R for level 1 at R0 and levels DR apart.
inline float model_level(float r, float r0, float dr) { return (r - r0) / dr + 1.0f; }

// What a resampling does with the target elements that the interpolation in
// time leaves bad.
enum class ResampleMode {
    interpolate = 0, // they stay bad
    fill_in_time = 1 // each takes the Gaussian-in-time mean of its cell's source values
};

// Resamples the series SRC (NLNG x NLAT x NTS, centres XCTBEGS..XCTENDS) onto
// the target grid (NTT steps, centres XCTBEGT..XCTENDT) into DST. Each target
// element is the linear interpolation in time of its column and row; target
// times within one source step outside the source series are extrapolated from
// the two end values, farther ones are bad. With MODE fill_in_time every target
// element that is still bad becomes the mean of the valid source values of its
// cell with Gaussian weights exp(-a^2), a = CNST * (time difference in target
// steps), over the values with a^2 < 50 (still bad when there are none).
//   SCRATCH2D  NLNG x NTT reals (the filled values of one row)
//   SERIES     NTS reals (the source series of one cell)
// copyvtovdn and copydtodvn are the same operation; the names tell the caller's
// direction (velocity maps onto the density grid, density maps onto the
// velocity grid or within one grid).
void copyvtovdn(ResampleMode mode, double xctbegt, double xctendt, double xctbegs, double xctends,
                int nlng, int nlat, int nts, int ntt, float cnst, const float* src, float* dst,
                float* scratch2d, float* series);
void copydtodvn(ResampleMode mode, double xctbegt, double xctendt, double xctbegs, double xctends,
                int nlng, int nlat, int nts, int ntt, float cnst, const float* src, float* dst,
                float* scratch2d, float* series);

// Samples the maps (NLNG x NLAT x NT; column range XCBE(1..2, t), centres
// XCTBEG..XCTEND) at N points of Carrington variable XC, latitude LAT
// (degrees) and day T into OUT. The column position is taken in the map of
// the step nearest to T.
void get3dtval(const float* xcbe, double xctbeg, double xctend, int nlng, int nlat, int nt,
               const float* maps, int n, const float* xc, const float* lat, const double* t,
               float* out);

// Samples K arrays stored one after the other (each NLNG x NLAT x NRAD x NT;
// level 1 at R0, levels DR apart) at N points of day T, Carrington variable XC,
// latitude LAT and distance R into OUT(K, N) (K fastest).
void get4dval(int k, const float* xcbe, double xctbeg, double xctend, float r0, float dr, int nlng,
              int nlat, int nrad, int nt, const float* arrays, int n, const double* t,
              const float* xc, const float* lat, const float* r, float* out);

// Several arrays of that shape sampled at the same N points: ARRAYS[i] into
// OUT[i][0..N-1], i < COUNT (at most 8). The same values as get4dval on each
// array; the position on the grid is found once per point.
struct Get4dArrays {
    static constexpr int kMax = 8;
    int count = 0;
    const float* arrays[kMax] = {};
    float* out[kMax] = {};
};
void get4dvals(const Get4dArrays& a, const float* xcbe, double xctbeg, double xctend, float r0,
               float dr, int nlng, int nlat, int nrad, int nt, int n, const double* t,
               const float* xc, const float* lat, const float* r);

} // namespace hv::tomography
