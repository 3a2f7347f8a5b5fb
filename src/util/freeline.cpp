// Plain and free-format progress lines on the console.
#include "util/freeline.h"

#include <cstdio>

namespace hv::util {

std::string free_item(std::string_view s) { return std::string(s); }

std::string free_item(bool b) { return b ? "T" : "F"; }

std::string free_item(std::int32_t i) { return std::to_string(i); }

std::string free_item(float x) {
    char buf[32];
    // Seven significant digits, with trailing zeros dropped by %g: 0.1f prints as 0.1.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(x));
    return buf;
}

std::string free_item(double x) {
    char buf[40];
    // Ten significant digits; very large or very small magnitudes switch to exponent form.
    std::snprintf(buf, sizeof buf, "%.10g", x);
    return buf;
}

void putline(std::string_view text) { util::console_out() << text << '\n'; }

} // namespace hv::util
