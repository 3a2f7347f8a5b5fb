// mklosweightsm, aips_wtf, ipsfuncq, thom_wtf: how much each point of an IPS
// line of sight contributes to what the observer sees.
#include "tomography/losweights.h"

#include "util/quadrature.h"
#include "util/say.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace hv::tomography {

namespace {

constexpr float deg = std::numbers::pi_v<float> / 180.0f;

// The observing configurations have tables for modes 1..3 only: any other
// mode would read past them and weight every point by nonsense.
void check_configuration(const char* tag, int mode) {
    if (mode < 1 || mode > 3)
        util::say(tag, "E", "BadMode",
                  "no line-of-sight weighting for configuration " + std::to_string(mode));
}

using IpsEntry = IpsWeightTable::Entry;

bool by_distance(const IpsEntry& a, const IpsEntry& b) { return a.z < b.z; }

// The IPS weights W(1..NW, 1..N) of mklosweightsm for configuration MODE:
// integrals not yet in the table are taken first (shared out among the
// threads one by one, since their cost varies with the convergence), then
// every line of sight reads its points' weights.
void ips_weights(IpsWeightTable& table, IpsConfiguration mode, float ds, int nw, int n,
                 const float* xe, const float* dist, util::View<float, 2> w, float pwr) {
    std::vector<IpsEntry>& known = table.sorted[std::size_t(mode) - 1];

    // The distances of this call that the table does not hold yet.
    std::vector<IpsEntry>& fresh = table.fresh;
    fresh.clear();
    fresh.reserve(std::size_t(nw) * std::size_t(n));
    for (int k = 1; k <= n; ++k) {
        const float dk = dist[k - 1];
        for (int l = 1; l <= nw; ++l) {
            const float a = (static_cast<float>(l) - 0.5f) * ds;
            fresh.push_back({std::bit_cast<std::uint32_t>(a * dk), 0.0f});
        }
    }
    std::sort(fresh.begin(), fresh.end(), by_distance);
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const IpsEntry& a, const IpsEntry& b) { return a.z == b.z; }),
                fresh.end());
    fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                               [&known](const IpsEntry& e) {
                                   return std::binary_search(known.begin(), known.end(), e,
                                                             by_distance);
                               }),
                fresh.end());
    const auto nfresh = static_cast<std::ptrdiff_t>(fresh.size());
#pragma omp parallel for schedule(static, 1)
    for (std::ptrdiff_t m = 0; m < nfresh; ++m)
        fresh[std::size_t(m)].w = aips_wtf(mode, std::bit_cast<float>(fresh[std::size_t(m)].z));
    if (!fresh.empty()) {
        std::vector<IpsEntry>& merged = table.merged;
        merged.resize(known.size() + fresh.size());
        std::merge(known.begin(), known.end(), fresh.begin(), fresh.end(), merged.begin(),
                   by_distance);
        known.swap(merged);
    }

    const IpsEntry* first = known.data();
    const IpsEntry* last = first + known.size();
#pragma omp parallel for schedule(static)
    for (int k = 1; k <= n; ++k) {
        const float dk = dist[k - 1];
        // The same for every point of the line of sight.
        const float ck = std::cos(xe[k - 1] * deg);
        for (int l = 1; l <= nw; ++l) {
            const float a = (static_cast<float>(l) - 0.5f) * ds;
            const IpsEntry key{std::bit_cast<std::uint32_t>(a * dk), 0.0f};
            w(l, k) = std::lower_bound(first, last, key, by_distance)->w;
            if (pwr != 2.0f) {
                // The distance A of the point is taken in units of the
                // observer's distance, the observer's distance in AU.
                const float r = std::sqrt(a * a - 2.0f * a * dk * ck + dk * dk);
                w(l, k) /= std::pow(r, (2.0f - pwr) * 2.0f);
            }
        }
    }
}

} // namespace

namespace {

// ipsfuncq, inlined into the quadrature of aips_wtf.
inline float ips_integrand(const IpsScales& s, float q) {
    if (q == 0.0f) return 0.0f;
    // Beyond the source-size cut-off the weight is exactly 0 (sin^2 times 0
    // over a positive q^2): the sine, the costliest part, is not needed.
    const float e2 = (s.fqs * q) * (s.fqs * q) / 2.0f;
    if (!(e2 < 10.0f)) return 0.0f;
    const float e = std::exp(-e2);
    // sin^2 has period pi; taking whole multiples of 2000 pi off keeps the
    // argument small enough for single precision.
    float x = s.fqips * q * q / 12.566371f;
    while (x >= 0.7f) x -= 6283.1855f;
    const float sx = std::sin(x);
    return sx * sx * e / (q * q);
}

} // namespace

float ipsfuncq(const IpsScales& s, float q) { return ips_integrand(s, q); }

IpsScales ips_scales(IpsConfiguration mode, float z) {
    static constexpr float frequency[3] = {327.0f, 81.5f, 73.8f}; // MHz
    static constexpr float size[3] = {0.1f, 0.3f, 0.3f};          // arcseconds
    check_configuration("Aips_wtf", static_cast<int>(mode));
    const int i = static_cast<int>(mode) - 1;
    const double zk = static_cast<double>(z) * 1.4959787061 * 100000000.0;
    return {static_cast<float>(0.2997924624672557 / static_cast<double>(frequency[i]) * zk),
            static_cast<float>(static_cast<double>(size[i] * 0.01745329252f / 3600.0f) * zk)};
}

float aips_wtf(IpsConfiguration mode, float z) {
    // The scales travel with the integrand, so that lines of sight can be
    // weighted in parallel.
    const IpsScales s = ips_scales(mode, z);
    if (s.fqs == 0.0f) return 0.0f;
    int n = 0;
    return util::simpson([&s](float q) { return ips_integrand(s, q); }, 0.0f, 7.745967f / s.fqs,
                         1.0e-5f, 13, n);
}

float thom_wtf(float d, float s, float elo, ThomsonLimbDarkening mode) {
    static constexpr float limb[3] = {0.8f, 0.77f, 0.62f};
    static constexpr float lum[3] = {2.4210291f, 2.7289779f, 4.9203949f};
    check_configuration("Thom_wtf", static_cast<int>(mode));
    const int i = static_cast<int>(mode) - 1;
    const double u = limb[i];
    const double lf = lum[i];

    // All in double: far from the Sun A and B are differences of terms near 1
    // that agree to about s^2 (2e-5 at 1 AU), and single precision in c alone
    // would make the weight there wrong by tens of percent.
    constexpr double rad = std::numbers::pi / 180.0;
    const double dd = d, ss = s;
    const double r = std::sqrt(dd * dd + ss * (ss - 2.0 * dd * std::cos(double(elo) * rad)));
    const double sn = 0.004652402 / r; // sine of the Sun's angular radius seen from the point
    const double sn2 = sn * sn;
    const double c2 = 1.0 - sn2;
    const double c = std::sqrt(c2);
    const double g = std::log((1.0 + sn) / c);

    const double a = (4.0 / 3.0 - c - c * c2 / 3.0) * (1.0 - u) +
                     ((5.0 + sn2 - c2 * (5.0 - sn2) * g / sn) / 8.0) * u;
    const double b =
        (1.0 - u) * c * sn2 - ((1.0 - 3.0 * sn2 - (1.0 + 3.0 * sn2) * c2 * g / sn) / 8.0) * u;
    const double sinchi = std::sin(double(elo) * rad) * dd / r;
    return static_cast<float>((2.0 * a - b * sinchi * sinchi) * lf * 835.9088 / (1.0 - u / 3.0));
}

void mklosweightsm(IpsWeightTable& table, int nlosw, float ds, int nw, int n, const float* xe,
                   const float* dist, util::View<float, 2> w, float pwr) {
    // IPS configurations 1..3, Thomson scattering 5..7; checked here, before
    // the parallel loop, so that a stop never comes from inside it.
    check_configuration("MkLOSWeightsm", nlosw > 4 ? nlosw - 4 : nlosw);
    if (nlosw <= 4) {
        ips_weights(table, static_cast<IpsConfiguration>(nlosw), ds, nw, n, xe, dist, w, pwr);
        return;
    }
    const auto thomson = static_cast<ThomsonLimbDarkening>(nlosw - 4);
    // Every line of sight is weighted by itself: the lines are shared out
    // among the threads, and the weights do not depend on their number.
#pragma omp parallel for schedule(static)
    for (int k = 1; k <= n; ++k) {
        const float dk = dist[k - 1];
        const float ek = xe[k - 1];
        for (int l = 1; l <= nw; ++l) {
            const float a = (static_cast<float>(l) - 0.5f) * ds;
            w(l, k) = thom_wtf(dk, a * dk, std::abs(ek), thomson) * ds * dk;
        }
    }
}

} // namespace hv::tomography
