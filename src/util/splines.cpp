// Cubic spline construction and evaluation, and the 2-D resampling routines
// built on them. Work space is fixed (spline_nmax points) and on the stack.
#include "util/splines.h"

#include "util/badvalue.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace hv::util {

namespace {
// Second derivatives with caller-provided work space U of N elements.
void spline_y2(const float* x, const float* y, int n, float yp1, float ypn, float* y2, float* u) {
    if (n < 1) return;
    if (n == 1) {
        y2[0] = 0.0f;
        return;
    }
    // Tridiagonal system solved by one sweep down (U holds the decomposed
    // right-hand side) and back-substitution.
    if (yp1 >= spline_natural) {
        y2[0] = 0.0f;
        u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    }
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float d =
            (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn = 0.0f;
    float un = 0.0f;
    if (ypn < spline_natural) {
        qn = 0.5f;
        un = (3.0f / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

} // namespace

void nrspline(const float* x, const float* y, int n, float yp1, float ypn, float* y2) {
    if (n > spline_nmax) say("nrSpline", "E", "Stop", "Too small parameter NMAX");
    float u[spline_nmax];
    spline_y2(x, y, n, yp1, ypn, y2, u);
}

namespace {
// Indices klo, klo+1 of the table interval that holds X (the end interval
// when X lies outside), for an ascending or descending table of N >= 2.
int bracket(const float* xa, int n, float x) {
    const bool ascending = xa[n - 1] >= xa[0];
    int klo = 0;
    int khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if ((xa[k] > x) == ascending)
            khi = k;
        else
            klo = k;
    }
    return klo;
}
} // namespace

float nrsplint(const float* xa, const float* ya, const float* y2a, int n, float x) {
    if (n == 1) return ya[0];
    const int klo = bracket(xa, n, x);
    const int khi = klo + 1;
    const float h = xa[khi] - xa[klo];
    if (h == 0.0f) say("nrSplint", "E", "Stop", "Identical elements in array XA");
    const float a = (xa[khi] - x) / h;
    const float b = (x - xa[klo]) / h;
    return a * ya[klo] + b * ya[khi] +
           ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0f;
}

namespace {

void check_dimensions(std::string_view tag, int n, int nout) {
    if (n > spline_nmax || nout > spline_nmax)
        say(tag, "E", "Not enough", "scratch space. Increase parameter NMAX");
}

void zero_range(std::string_view tag) {
    say(tag, "E", "zero range", "in- and output range must be non-zero");
}

constexpr int kPad = 8; // points carried over each end of a periodic line

// One line: N input values Z (stride ZS) at X, NOUT outputs ZOUT (stride OS) at XOUT.
void resample_line(int n, const float* x, const float* z, std::ptrdiff_t zs, int nout,
                   const float* xout, float* zout, std::ptrdiff_t os, int option) {
    const float bad = badr4();
    const bool periodic = (option & spline_periodic) != 0 && n > 1;
    // Valid points; a periodic line drops its last point, which repeats the first.
    float xv[spline_nmax];
    float yv[spline_nmax];
    int m = 0;
    const int last = periodic ? n - 1 : n;
    for (int i = 0; i < last; ++i) {
        const float v = z[i * zs];
        if (v == bad) continue;
        xv[m] = x[i];
        yv[m] = v;
        ++m;
    }
    if (m < 2) {
        for (int j = 0; j < nout; ++j) zout[j * os] = bad;
        return;
    }

    // A periodic line is extended by a few points from the other end of the
    // period on each side, so that the spline's free ends lie outside the
    // range that is evaluated and the seam is as smooth as the rest.
    float xs[spline_nmax + 2 * kPad + 1];
    float ys[spline_nmax + 2 * kPad + 1];
    float y2[spline_nmax + 2 * kPad + 1];
    float u[spline_nmax + 2 * kPad + 1];
    int ms = 0;
    const float span = x[n - 1] - x[0]; // signed: the line may run downwards
    const int pad = periodic ? std::min(kPad, m) : 0;
    for (int k = m - pad; k < m; ++k, ++ms) xs[ms] = xv[k] - span, ys[ms] = yv[k];
    for (int k = 0; k < m; ++k, ++ms) xs[ms] = xv[k], ys[ms] = yv[k];
    if (periodic)
        for (int k = 0; k <= pad && k < m; ++k, ++ms) xs[ms] = xv[k] + span, ys[ms] = yv[k];
    spline_y2(xs, ys, ms, spline_natural, spline_natural, y2, u);

    const float lo = std::fmin(x[0], x[n - 1]);
    const float period = std::abs(span);
    for (int j = 0; j < nout; ++j) {
        float p = xout[j];
        if (periodic) {
            p = std::fmod(p - lo, period);
            if (p < 0.0f) p += period;
            p += lo;
        }
        if (option & spline_badnearest) {
            const int k = bracket(x, n, p);
            const int nearest = std::abs(p - x[k + 1]) < std::abs(p - x[k]) ? k + 1 : k;
            if (z[nearest * zs] == bad) {
                zout[j * os] = bad;
                continue;
            }
        }
        zout[j * os] = nrsplint(xs, ys, y2, ms, p);
    }
}

// Evenly spaced grid of N points from BEG to END.
void grid(int n, float beg, float end, float* g) {
    const float step = n > 1 ? (end - beg) / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i) g[i] = beg + static_cast<float>(i) * step;
}

} // namespace

void splinex(int nx, int ny, const float* z, const float* x, int nxout, const float* xout,
             float* zout, int option) {
    check_dimensions("SplineX", nx, nxout);
    if (nx > 1 && x[0] == x[nx - 1]) zero_range("SplineX");
    for (int j = 0; j < ny; ++j)
        resample_line(nx, x, z + static_cast<std::ptrdiff_t>(j) * nx, 1, nxout, xout,
                      zout + static_cast<std::ptrdiff_t>(j) * nxout, 1, option);
}

void spliney(int nx, int ny, const float* z, const float* y, int nyout, const float* yout,
             float* zout, int option) {
    check_dimensions("SplineY", ny, nyout);
    if (ny > 1 && y[0] == y[ny - 1]) zero_range("SplineY");
    for (int i = 0; i < nx; ++i) resample_line(ny, y, z + i, nx, nyout, yout, zout + i, nx, option);
}

void splinegridx(int nx, int ny, const float* z, float xbeg, float xend, int nxout, float xoutbeg,
                 float xoutend, float* zout, int option) {
    check_dimensions("SplineGridX", nx, nxout);
    if ((nx > 1 && xbeg == xend) || (nxout > 1 && xoutbeg == xoutend)) zero_range("SplineGridX");
    float x[spline_nmax];
    float xout[spline_nmax];
    grid(nx, xbeg, xend, x);
    grid(nxout, xoutbeg, xoutend, xout);
    splinex(nx, ny, z, x, nxout, xout, zout, option);
}

void splinegridy(int nx, int ny, const float* z, float ybeg, float yend, int nyout, float youtbeg,
                 float youtend, float* zout, int option) {
    check_dimensions("SplineGridY", ny, nyout);
    if ((ny > 1 && ybeg == yend) || (nyout > 1 && youtbeg == youtend)) zero_range("SplineGridY");
    float y[spline_nmax];
    float yout[spline_nmax];
    grid(ny, ybeg, yend, y);
    grid(nyout, youtbeg, youtend, yout);
    spliney(nx, ny, z, y, nyout, yout, zout, option);
}

} // namespace hv::util
