// flint and flint8: multi-linear interpolation at fractional grid positions in
// flat arrays of any rank, with half-cell extrapolation and bad-value checks.
#include "util/interp.h"

#include "util/badvalue.h"

#include <cmath>
#include <cstddef>

namespace hv::util {

namespace {

constexpr int kMaxSizeOne = 10; // dimensions of size one that may be dropped
constexpr int kMaxCorners = 31; // remaining dimensions; 2^m corners must fit an int

// One template serves both precisions; T is the element and position type.
// Dimensions of size one are dropped by simply leaving them out of the corner
// loop: their index is always 1, so they add nothing to the offset, and the
// strides of the other dimensions are unaffected. ND and R are never written.
// The dimensions of an interpolation that vary: their strides, the 0-based
// offset of the lower corner and the fraction towards the upper one.
template <class T> struct Corners {
    std::ptrdiff_t stride[kMaxCorners];
    std::ptrdiff_t lower = 0;
    T frac[kMaxCorners];
    int m = 0;
};

// 0: use the corners; 1: the result is bad; 2: the result is 0.
template <class T> int prepare(int n, const int* nd, const T* r, T eps, Corners<T>& c) {
    n = n < 0 ? -n : n;
    if (n < 1) return 1;
    int m = 0;
    int size_one = 0;
    std::ptrdiff_t s = 1;
    for (int k = 0; k < n; ++k) {
        const int ndk = nd[k];
        if (ndk == 1) {
            ++size_one;
            continue;
        }
        // A non-positive extent cannot be indexed at all.
        if (ndk < 1) return 1;
        const T rk = r[k];
        if (!flint_inside(ndk, rk)) return 1;
        if (m < kMaxCorners) {
            int b = 0;
            T a = T(0);
            flint_cell(ndk, rk, eps, b, a);
            c.stride[m] = s;
            c.lower += static_cast<std::ptrdiff_t>(b - 1) * s;
            c.frac[m] = a;
            s *= ndk;
        }
        ++m;
    }
    if (size_one > kMaxSizeOne) return 1;
    if (m > kMaxCorners) return 2;
    c.m = m;
    return 0;
}

// Weight and offset of corner CORNER (bit k set: upper side of dimension k).
template <class T> T corner(const Corners<T>& c, unsigned cn, std::ptrdiff_t& off) {
    T w = T(1);
    off = c.lower;
    for (int k = 0; k < c.m; ++k) {
        if (cn & (1u << k)) {
            w *= c.frac[k];
            off += c.stride[k];
        } else {
            w *= T(1) - c.frac[k];
        }
    }
    return w;
}

template <class T> T flint_impl(int n, const int* nd, const T* f, const T* r, T eps, T bad) {
    const bool bad_aware = n < 0;
    Corners<T> c;
    const int state = prepare(n, nd, r, eps, c);
    if (state == 1) return bad;
    if (state == 2) return T(0);

    T sum = T(0);
    const unsigned ncorner = 1u << c.m;
    for (unsigned cn = 0; cn < ncorner; ++cn) {
        std::ptrdiff_t off = 0;
        const T w = corner(c, cn, off);
        if (w == T(0)) continue;
        const T v = f[off];
        if (bad_aware && v == bad) return bad;
        sum += w * v;
    }
    return sum;
}

// The common case of N <= 4 dimensions that all vary (every extent at least
// 2), with the loops over dimensions and corners unrolled: the cell of the
// position, false when it lies outside an axis; the same cell, strides and
// fractions as prepare finds.
constexpr int kMaxFixed = 4;
template <int N, class T> struct Cell {
    std::ptrdiff_t lower = 0;
    std::ptrdiff_t stride[N];
    T g[N][2]; // factors of the lower and the upper corner: 1 - fraction, fraction
};
template <int N, class T> bool fixed_cell(const int* nd, const T* r, T eps, Cell<N, T>& c) {
    std::ptrdiff_t s = 1;
    for (int k = 0; k < N; ++k) {
        if (!flint_inside(nd[k], r[k])) return false;
        int b = 0;
        T a = T(0);
        flint_cell(nd[k], r[k], eps, b, a);
        c.stride[k] = s;
        c.lower += static_cast<std::ptrdiff_t>(b - 1) * s;
        c.g[k][0] = T(1) - a;
        c.g[k][1] = a;
        s *= nd[k];
    }
    return true;
}
// Weight and offset of corner CN, the weight formed as corner() forms it.
template <int N, class T>
inline T fixed_corner(const Cell<N, T>& c, unsigned cn, std::ptrdiff_t& off) {
    T w = c.g[0][cn & 1u];
    off = c.lower + static_cast<std::ptrdiff_t>(cn & 1u);
    for (int k = 1; k < N; ++k) {
        const unsigned bit = (cn >> k) & 1u;
        w *= c.g[k][bit];
        if (bit) off += c.stride[k];
    }
    return w;
}
template <int N, class T>
T flint_fixed(const int* nd, const T* f, const T* r, T eps, T bad, bool bad_aware) {
    Cell<N, T> c;
    if (!fixed_cell<N>(nd, r, eps, c)) return bad;
    T sum = T(0);
#pragma GCC unroll 16
    for (unsigned cn = 0; cn < (1u << N); ++cn) {
        std::ptrdiff_t off = 0;
        const T w = fixed_corner<N>(c, cn, off);
        if (w == T(0)) continue;
        const T v = f[off];
        if (bad_aware && v == bad) return bad;
        sum += w * v;
    }
    return sum;
}
// The number of dimensions when the fixed path serves them, else 0.
inline int fixed_rank(int n, const int* nd) {
    const int m = n < 0 ? -n : n;
    if (m < 1 || m > kMaxFixed) return 0;
    for (int k = 0; k < m; ++k)
        if (nd[k] < 2) return 0;
    return m;
}
template <class T> T flint_any(int n, const int* nd, const T* f, const T* r, T eps, T bad) {
    const bool bad_aware = n < 0;
    switch (fixed_rank(n, nd)) {
    case 1: return flint_fixed<1>(nd, f, r, eps, bad, bad_aware);
    case 2: return flint_fixed<2>(nd, f, r, eps, bad, bad_aware);
    case 3: return flint_fixed<3>(nd, f, r, eps, bad, bad_aware);
    case 4: return flint_fixed<4>(nd, f, r, eps, bad, bad_aware);
    default: return flint_impl<T>(n, nd, f, r, eps, bad);
    }
}

template <int N> void fixed_stencil(const int* nd, const float* r, float eps, FlintStencil& s) {
    Cell<N, float> c;
    if (!fixed_cell<N>(nd, r, eps, c)) {
        s.state = 1;
        return;
    }
    s.state = 0;
#pragma GCC unroll 16
    for (unsigned cn = 0; cn < (1u << N); ++cn) {
        std::ptrdiff_t off = 0;
        const float w = fixed_corner<N>(c, cn, off);
        if (w == 0.0f) continue;
        s.off[s.ncorner] = off;
        s.w[s.ncorner] = w;
        ++s.ncorner;
    }
}

} // namespace

float flint(int n, const int* nd, const float* f, const float* r, float eps) {
    return flint_any<float>(n, nd, f, r, eps, badr4());
}

double flint8(int n, const int* nd, const double* f, const double* r, double eps) {
    return flint_any<double>(n, nd, f, r, eps, badr8());
}

bool flint_stencil(int n, const int* nd, const float* r, float eps, FlintStencil& s) {
    s.ncorner = 0;
    s.bad_aware = n < 0;
    switch (fixed_rank(n, nd)) {
    case 1: fixed_stencil<1>(nd, r, eps, s); return true;
    case 2: fixed_stencil<2>(nd, r, eps, s); return true;
    case 3: fixed_stencil<3>(nd, r, eps, s); return true;
    case 4: fixed_stencil<4>(nd, r, eps, s); return true;
    default: break;
    }
    Corners<float> c;
    const int state = prepare(n, nd, r, eps, c);
    s.state = state;
    if (state != 0) return true;
    if (c.m > FlintStencil::kMaxDims) return false;
    const unsigned ncorner = 1u << c.m;
    for (unsigned cn = 0; cn < ncorner; ++cn) {
        std::ptrdiff_t off = 0;
        const float w = corner(c, cn, off);
        if (w == 0.0f) continue;
        s.off[s.ncorner] = off;
        s.w[s.ncorner] = w;
        ++s.ncorner;
    }
    return true;
}

float flint_apply(const FlintStencil& s, const float* f) {
    if (s.state == 1) return badr4();
    if (s.state == 2) return 0.0f;
    float sum = 0.0f;
    for (int q = 0; q < s.ncorner; ++q) {
        const float v = f[s.off[q]];
        if (s.bad_aware && v == badr4()) return badr4();
        sum += s.w[q] * v;
    }
    return sum;
}

} // namespace hv::util
