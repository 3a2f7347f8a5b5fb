// veleq3, deneq3, mk_v2dn, mk_d2vn, gtoden and convertg2d: the mv^2 = constant
// relation between speed and density maps and the g-level to density relations.
#include "tomography/veldens.h"

#include "util/array.h"
#include "util/badvalue.h"

#include <cmath>

namespace hv::tomography {

namespace {

// Mean of the valid elements of the three rows above and at the equator.
float equatorial_mean(int nlng, int nlat, int nt, const float* map) {
    // Non-positive extents give 0 before any view is built, the same result as a map with no valid
    // element.
    if (nlng <= 0 || nlat <= 0 || nt <= 0) return 0.0f;
    const util::View<const float, 3> m(map, nlng, nlat, nt);
    const float bad = util::badr4();
    // Rows are 1-based, so NLAT = 5 gives H = 2 and the mean takes rows 2, 3 and 4.
    const int h = nlat / 2;
    float sum = 0.0f;
    int count = 0;
    for (int t = 1; t <= nt; ++t)
        for (int j = h; j <= h + 2; ++j) {
            // With NLAT = 1 (H = 0) row 0 is skipped, and with NLAT = 2 row 3 is skipped, so only
            // existing rows are read.
            if (j < 1 || j > nlat) continue;
            for (int i = 1; i <= nlng; ++i) {
                const float x = m(i, j, t);
                if (x == bad) continue;
                sum += x;
                ++count;
            }
        }
    // With no valid element the result is 0 rather than a division by zero.
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

} // namespace

void veleq3(int nlng, int nlat, int nt, const float* vmap, float& speedeq) {
    speedeq = equatorial_mean(nlng, nlat, nt, vmap);
}

void deneq3(int nlng, int nlat, int nt, const float* dmap, float r, float p, float& deneq) {
    deneq = std::pow(r, p) * equatorial_mean(nlng, nlat, nt, dmap);
}

void mk_v2dn(int n, const float* v, float* d, float speedeq, float den1au, float p, float r) {
    const float bad = util::badr4();
    // The constant is formed once: SPEEDEQ = 400, DEN1AU = 5 and R = 1 give 800000, so V = 400
    // gives D = 5 and V = 200 gives D = 20.
    const float c = speedeq * speedeq * den1au * std::pow(1.0f / r, p);
    for (int k = 0; k < n; ++k) d[k] = v[k] == bad ? bad : c / (v[k] * v[k]);
}

void mk_d2vn(int n, const float* d, float* v, float deneq, float speed, float p, float r) {
    const float bad = util::badr4();
    // Inverse of mk_v2dn: SPEED = 400, DENEQ = 5 and R = 1 give C = 800000, and D = 5 then gives V
    // = 400.
    const float c = speed * speed * deneq * std::pow(1.0f / r, p);
    for (int k = 0; k < n; ++k) v[k] = d[k] == bad ? bad : std::sqrt(c / d[k]);
}

float gtoden(GLevelDensityLaw law, float g) {
    const float bad = util::badr4();
    // A bad G is passed on before the switch, so no law is ever evaluated at the bad value.
    if (g == bad) return bad;
    switch (law) {
    case GLevelDensityLaw::linear: return g;
    case GLevelDensityLaw::square: return 9.0f * g * g;
    case GLevelDensityLaw::power_3_4: return 10.4f * std::pow(g, 3.4f);
    case GLevelDensityLaw::power_5_1: return 9.5f * std::pow(g, 5.1f);
    case GLevelDensityLaw::inverse_square: return std::sqrt(g / 9.0f);
    // The inverse exponents are the 4-byte values of 1/3.4 and 1/5.1.
    case GLevelDensityLaw::inverse_power_3_4: return std::pow(g / 10.4f, 0.29411763f);
    case GLevelDensityLaw::inverse_power_5_1: return std::pow(g / 9.5f, 0.19607843f);
    // Reached by any law value that matches no enumerator.
    default: return bad;
    }
}

void convertg2d(GLevelLaw mode, int n, const float* g, float* d, float r, float den1au, float pwg) {
    const float bad = util::badr4();
    const float r2 = r * r;
    for (int k = 0; k < n; ++k) {
        if (g[k] == bad) {
            d[k] = bad;
        } else if (mode == GLevelLaw::power_3_4) {
            // This relation uses neither DEN1AU nor PWG.
            d[k] = gtoden(GLevelDensityLaw::power_3_4, g[k]) / r2;
        } else {
            // Every MODE other than power_3_4 takes this branch; PWG = 2, DEN1AU = 5, R = 1 and G
            // = 4 give 2 * 5 = 10.
            d[k] = std::pow(g[k], 1.0f / pwg) * den1au / r2;
        }
    }
}

} // namespace hv::tomography
