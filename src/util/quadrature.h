// Simpson quadrature with repeated halving of the step.
#pragma once

#include <cmath>
#include <functional>

namespace hv::util {

// Integral of FUNC from A to B, refined until two successive estimates differ
// by no more than EPS times the latest one (EPS <= 0 means 1.0e-4) or NMAX
// refinements are done; N receives the number of refinements. A = B gives 0.
// FUNC is any callable float(float); taken by type, it is inlined into the
// refinement loop, which matters where thousands of integrals are taken.
template <class Func>
float simpson(const Func& func, float a, float b, float eps, int nmax, int& n) {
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

// The same for an integrand chosen at run time.
float simpson(const std::function<float(float)>& func, float a, float b, float eps, int nmax,
              int& n);

} // namespace hv::util
