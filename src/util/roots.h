// Root finding by Brent's method.
#pragma once

#include <functional>

namespace hv::util {

// Root of FUNC between X1 and X2 to within TOL (inverse quadratic
// interpolation with a bisection safeguard, at most 100 iterations, machine
// tolerance 6e-8). Stops the run with severity "E" ("nrZBrent", "Stop", "root
// is not bracketed") when FUNC(X1) and FUNC(X2) have the same sign. After 100
// iterations the last estimate is returned.
float nrzbrent(const std::function<float(float)>& func, float x1, float x2, float tol);

} // namespace hv::util
