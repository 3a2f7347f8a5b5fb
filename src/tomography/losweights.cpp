// mklosweightsm, aips_wtf, ipsfuncq, thom_wtf: how much each point of an IPS
// line of sight contributes to what the observer sees.
#include "tomography/losweights.h"

#include "util/quadrature.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace hv::tomography {

namespace {

constexpr float deg = std::numbers::pi_v<float> / 180.0f;

// Scales of the last aips_wtf call, read by its integrand.
float fqips = 0.0f; // wavelength times distance, km^2
float fqs = 0.0f;   // source size (radians) times distance, km

} // namespace

float ips_fresnel_scale() { return fqips; }
float ips_source_scale() { return fqs; }

float ipsfuncq(float q) {
    if (q == 0.0f) return 0.0f;
    // sin^2 has period pi; taking whole multiples of 2000 pi off keeps the
    // argument small enough for single precision.
    float x = fqips * q * q / 12.566371f;
    while (x >= 0.7f) x -= 6283.1855f;
    const float e2 = (fqs * q) * (fqs * q) / 2.0f;
    const float e = e2 < 10.0f ? std::exp(-e2) : 0.0f;
    const float sx = std::sin(x);
    return sx * sx * e / (q * q);
}

float aips_wtf(int mode, float z) {
    static constexpr float frequency[3] = {327.0f, 81.5f, 73.8f}; // MHz
    static constexpr float size[3] = {0.1f, 0.3f, 0.3f};          // arcseconds
    const int i = mode - 1;
    const double zk = static_cast<double>(z) * 1.4959787061 * 100000000.0;
    fqips = static_cast<float>(0.2997924624672557 / frequency[i] * zk);
    fqs = static_cast<float>(size[i] * 0.01745329252f / 3600.0f * zk);
    if (fqs == 0.0f) return 0.0f;
    int n = 0;
    return util::simpson(ipsfuncq, 0.0f, 7.745967f / fqs, 1.0e-5f, 13, n);
}

float thom_wtf(float d, float s, float elo, int mode) {
    static constexpr float limb[3] = {0.8f, 0.77f, 0.62f};
    static constexpr float lum[3] = {2.4210291f, 2.7289779f, 4.9203949f};
    const float u = limb[mode - 1];
    const float lf = lum[mode - 1];

    const float r = std::sqrt(d * d + s * (s - 2.0f * d * std::cos(elo * deg)));
    const float sn = 0.004652402f / r; // sine of the Sun's angular radius seen from the point
    const float sn2 = sn * sn;
    const float c2 = 1.0f - sn2;
    const float c = std::sqrt(c2);
    const double g = std::log((1.0 + sn) / c);

    const auto a = static_cast<float>((4.0f / 3.0f - c - c * c2 / 3.0f) * (1.0f - u) +
                                      ((5.0f + sn2 - c2 * (5.0f - sn2) * g / sn) / 8.0f) * u);
    const auto b = static_cast<float>((1.0f - u) * c * sn2 -
                                      ((1.0f - 3.0f * sn2 - (1.0f + 3.0f * sn2) * c2 * g / sn) / 8.0f) * u);
    const float sinchi = std::sin(elo * deg) * d / r;
    return (2.0f * a - b * sinchi * sinchi) * lf * 835.9088f / (1.0f - u / 3.0f);
}

void mklosweightsm(int nlosw, float ds, int nw, int n, const float* xe, const float* dist,
                   util::View<float, 2> w, float pwr) {
    for (int k = 1; k <= n; ++k) {
        const float dk = dist[k - 1];
        const float ek = xe[k - 1];
        for (int l = 1; l <= nw; ++l) {
            const float a = (static_cast<float>(l) - 0.5f) * ds;
            if (nlosw > 4) {
                w(l, k) = thom_wtf(dk, a * dk, std::abs(ek), nlosw - 4) * ds * dk;
                continue;
            }
            w(l, k) = aips_wtf(nlosw, a * dk);
            if (pwr != 2.0f) {
                // The distance A of the point is taken in units of the
                // observer's distance, the observer's distance in AU.
                const float r = std::sqrt(a * a - 2.0f * a * dk * std::cos(ek * deg) + dk * dk);
                w(l, k) /= std::pow(r, (2.0f - pwr) * 2.0f);
            }
        }
    }
}

} // namespace hv::tomography
