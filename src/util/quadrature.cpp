// simpson for an integrand chosen at run time: the template with the call
// through std::function.
#include "util/quadrature.h"

namespace hv::util {

float simpson(const std::function<float(float)>& func, float a, float b, float eps, int nmax,
              int& n) {
    return simpson<std::function<float(float)>>(func, a, b, eps, nmax, n);
}

} // namespace hv::util
