// nrzbrent: Brent's root finder (inverse quadratic interpolation safeguarded
// by bisection), used for Kepler's equation.
#include "util/roots.h"

#include "util/say.h"

#include <algorithm>
#include <cmath>

namespace hv::util {

namespace {
constexpr int kMaxIterations = 100;
constexpr float kMachineEps = 6.0e-8f;

bool same_sign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f); }
} // namespace

float nrzbrent(const std::function<float(float)>& func, float x1, float x2, float tol) {
    float a = x1;
    float b = x2;
    float fa = func(a);
    float fb = func(b);
    if (same_sign(fa, fb)) say("nrZBrent", "E", "Stop", "root is not bracketed");

    float c = b;
    float fc = fb;
    float d = 0.0f;
    float e = 0.0f;
    for (int iter = 0; iter < kMaxIterations; ++iter) {
        if (same_sign(fb, fc)) {
            // Keep the root between b and c.
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol1 = 2.0f * kMachineEps * std::abs(b) + 0.5f * tol;
        const float xm = 0.5f * (c - b);
        if (std::abs(xm) <= tol1 || fb == 0.0f) return b;

        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            // Try inverse quadratic interpolation (secant when only two points differ).
            const float s = fb / fa;
            float p;
            float q;
            if (a == c) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                q = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
                q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f) q = -q;
            p = std::abs(p);
            const float min1 = 3.0f * xm * q - std::abs(tol1 * q);
            const float min2 = std::abs(e * q);
            if (2.0f * p < std::min(min1, min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm; // interpolation failed: bisect
                e = d;
            }
        } else {
            d = xm; // bounds shrink too slowly: bisect
            e = d;
        }
        a = b;
        fa = fb;
        b += std::abs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = func(b);
    }
    // The iteration limit is only reached for pathological functions; the
    // last estimate is the best there is.
    return b;
}

} // namespace hv::util
