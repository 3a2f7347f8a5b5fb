// The 9-character Carrington form of a time.
#include "bfield/xcform.h"

#include <cmath>
#include <cstdio>

namespace hv::bfield {

std::string cxcvarformat(int icar, float xc) {
    // No rotation number has room for a value this far off (the bad value among them).
    if (!(std::fabs(xc) < 1.0e7f)) return "*********";
    const float whole = std::trunc(xc);
    int rotation = static_cast<int>(whole) + icar;
    // The fraction is written as 1.xxxx so that its rounding up to a whole
    // rotation shows as 2.0000.
    const float fraction = 1.0f + xc - whole;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4f", static_cast<double>(fraction));
    std::string decimals = digits + 1;
    if (digits[0] == '2') {
        rotation += 1;
        decimals = ".0000";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04d%s", rotation, decimals.c_str());
    return text;
}

} // namespace hv::bfield
