// Multi-linear interpolation at fractional, 1-based grid positions in arrays of
// any rank (first index fastest), with linear extrapolation over half a cell
// beyond the edges and a bad-value aware mode.
#pragma once

namespace hv::util {

// Interpolates F, of |N| dimensions with sizes ND[0..|N|-1], at the positions
// R[0..|N|-1] (1-based). N < 0 makes the result bad as soon as a corner with
// non-zero weight is bad. EPS snaps fractions within EPS of 0 or 1. Positions
// outside [0, ND+1] (dimensions of size 1 accept any position) give the bad
// value, as does an extent below 1. Up to 10 dimensions of size one are left
// out of the calculation (more give the bad value); more than 31 remaining
// dimensions give 0. ND and R are not changed. No allocation.
float flint(int n, const int* nd, const float* f, const float* r, float eps);
double flint8(int n, const int* nd, const double* f, const double* r, double eps);

} // namespace hv::util
