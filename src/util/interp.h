// Multi-linear interpolation at fractional, 1-based grid positions in arrays of
// any rank (first index fastest), with linear extrapolation over half a cell
// beyond the edges and a bad-value aware mode.
#pragma once

#include <cmath>
#include <cstddef>

namespace hv::util {

// One axis of those interpolations, for an extent ND >= 2 and a position R
// already known to lie in [0, ND+1]: the lower corner LOWER (1..ND-1; the end
// cells extrapolate) and the fraction FRAC towards the upper one, snapped to 0
// or 1 within EPS. Kept here so that callers that find the cell of a position
// once and reuse it interpolate exactly as flint does.
template <class T> inline bool flint_inside(int nd, T r) { return r >= T(0) && r <= T(nd + 1); }
template <class T> inline void flint_cell(int nd, T r, T eps, int& lower, T& frac) {
    int b = static_cast<int>(r); // r >= 0: truncation is the integer part
    if (b > nd - 1) b = nd - 1;
    if (b < 1) b = 1;
    T a = r - T(b);
    if (std::abs(a) < eps) a = T(0);
    if (std::abs(a - T(1)) < eps) a = T(1);
    lower = b;
    frac = a;
}

// Interpolates F, of |N| dimensions with sizes ND[0..|N|-1], at the positions
// R[0..|N|-1] (1-based). N < 0 makes the result bad as soon as a corner with
// non-zero weight is bad. EPS snaps fractions within EPS of 0 or 1. Positions
// outside [0, ND+1] (dimensions of size 1 accept any position) give the bad
// value, as does an extent below 1. Up to 10 dimensions of size one are left
// out of the calculation (more give the bad value); more than 31 remaining
// dimensions give 0. ND and R are not changed. No allocation.
float flint(int n, const int* nd, const float* f, const float* r, float eps);
double flint8(int n, const int* nd, const double* f, const double* r, double eps);

// The corners and weights of one flint interpolation, kept to interpolate
// several arrays of the same shape at the same position:
// flint_apply(stencil, F) equals flint(N, ND, F, R, EPS) bit for bit.
struct FlintStencil {
    static constexpr int kMaxDims = 4; // varying dimensions a stencil holds
    int state = 0;                     // 0 corners, 1 bad result, 2 zero result
    bool bad_aware = false;
    int ncorner = 0; // corners with non-zero weight
    std::ptrdiff_t off[1 << kMaxDims];
    float w[1 << kMaxDims];
};
// Builds the stencil of flint(N, ND, ., R, EPS); false when the position varies
// in more than kMaxDims dimensions (use flint itself then).
bool flint_stencil(int n, const int* nd, const float* r, float eps, FlintStencil& s);
float flint_apply(const FlintStencil& s, const float* f);

} // namespace hv::util
