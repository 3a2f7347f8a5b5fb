// simpson: Simpson's rule with repeated halving of the step until two
// successive estimates agree to a relative tolerance.
#include "util/quadrature.h"

#include <cmath>

namespace hv::util {

float simpson(const std::function<float(float)>& func, float a, float b, float eps, int nmax,
              int& n) {
    n = 0;
    if (a == b) return 0.0f;
    if (eps <= 0.0f) eps = 1.0e-4f;

    // Trapezoid sums on halved steps; each Simpson estimate is (4 T(h/2) - T(h)) / 3.
    // The sums are kept in double so that the thousands of added samples do not
    // drown the convergence test in rounding.
    const double width = double(b) - double(a);
    double trap = 0.5 * width * (double(func(a)) + double(func(b)));
    int intervals = 1;
    auto halve = [&] {
        const double h = width / intervals;
        double mid = 0.0;
        for (int i = 0; i < intervals; ++i)
            mid += double(func(static_cast<float>(double(a) + (i + 0.5) * h)));
        trap = 0.5 * (trap + h * mid);
        intervals *= 2;
    };

    double previous_trap = trap;
    halve();
    double estimate = (4.0 * trap - previous_trap) / 3.0;
    while (n < nmax) {
        previous_trap = trap;
        halve();
        const double next = (4.0 * trap - previous_trap) / 3.0;
        ++n;
        const bool converged = std::abs(next - estimate) <= double(eps) * std::abs(next);
        estimate = next;
        if (converged) break;
    }
    return static_cast<float>(estimate);
}

} // namespace hv::util
