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
template <class T> T flint_impl(int n, const int* nd, const T* f, const T* r, T eps, T bad) {
    const bool bad_aware = n < 0;
    n = n < 0 ? -n : n;
    if (n < 1) return bad;

    std::ptrdiff_t stride[kMaxCorners];
    std::ptrdiff_t base[kMaxCorners]; // 0-based offset of the lower corner per dimension
    T frac[kMaxCorners];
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
        if (ndk < 1) return bad;
        const T rk = r[k];
        if (!(rk >= T(0) && rk <= T(ndk + 1))) return bad;
        if (m < kMaxCorners) {
            int b = static_cast<int>(rk); // rk >= 0: truncation is the integer part
            if (b > ndk - 1) b = ndk - 1;
            if (b < 1) b = 1;
            T a = rk - T(b);
            if (std::abs(a) < eps) a = T(0);
            if (std::abs(a - T(1)) < eps) a = T(1);
            stride[m] = s;
            base[m] = static_cast<std::ptrdiff_t>(b - 1) * s;
            frac[m] = a;
            s *= ndk;
        }
        ++m;
    }
    if (size_one > kMaxSizeOne) return bad;
    if (m > kMaxCorners) return T(0);

    std::ptrdiff_t lower = 0;
    for (int k = 0; k < m; ++k) lower += base[k];

    T sum = T(0);
    const unsigned ncorner = 1u << m;
    for (unsigned c = 0; c < ncorner; ++c) {
        T w = T(1);
        std::ptrdiff_t off = lower;
        for (int k = 0; k < m; ++k) {
            if (c & (1u << k)) {
                w *= frac[k];
                off += stride[k];
            } else {
                w *= T(1) - frac[k];
            }
        }
        if (w == T(0)) continue;
        const T v = f[off];
        if (bad_aware && v == bad) return bad;
        sum += w * v;
    }
    return sum;
}

} // namespace

float flint(int n, const int* nd, const float* f, const float* r, float eps) {
    return flint_impl<float>(n, nd, f, r, eps, badr4());
}

double flint8(int n, const int* nd, const double* f, const double* r, double eps) {
    return flint_impl<double>(n, nd, f, r, eps, badr8());
}

} // namespace hv::util
