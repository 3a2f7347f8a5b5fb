// Simpson quadrature with repeated halving of the step.
#pragma once

#include <functional>

namespace hv::util {

// Integral of FUNC from A to B, refined until two successive estimates differ
// by no more than EPS times the latest one (EPS <= 0 means 1.0e-4) or NMAX
// refinements are done; N receives the number of refinements. A = B gives 0.
float simpson(const std::function<float(float)>& func, float a, float b, float eps, int nmax,
              int& n);

} // namespace hv::util
