// aips_wtf, ipsfuncq, thom_wtf and mklosweightsm: the IPS weighting function
// against an independent fine quadrature, its integrand, the far-field limit of
// the Thomson weight, and the weights of a line of sight.
#include "tomography/losweights.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hv::tomography;

namespace {

const double rad = M_PI / 180.0;

// The weighting integral for the scales S, by the midpoint rule on a million
// intervals in double precision.
double reference_weight(const IpsScales& s) {
    const double a = double(s.fqips) / (4.0 * M_PI), b = double(s.fqs);
    const double top = 7.745967 / b;
    const long n = 1000000;
    double sum = 0.0;
    for (long i = 0; i < n; ++i) {
        const double q = (static_cast<double>(i) + 0.5) * top / n;
        const double sx = std::sin(a * q * q), e = (b * q) * (b * q) / 2.0;
        sum += sx * sx * (e < 10.0 ? std::exp(-e) : 0.0) / (q * q);
    }
    return sum * top / n;
}

using Config = IpsConfiguration;

struct IpsCase {
    Config mode;
    float z;        // AU from the observer
    double fresnel; // wavelength times distance, km^2
    double source;  // source size times distance, km
};

class AipsWtf : public ::testing::TestWithParam<IpsCase> {};

TEST_P(AipsWtf, ScalesAndIntegral) {
    const IpsCase c = GetParam();
    const float w = aips_wtf(c.mode, c.z);
    const IpsScales s = ips_scales(c.mode, c.z);
    EXPECT_NEAR(s.fqips, c.fresnel, c.fresnel * 2e-5);
    EXPECT_NEAR(s.fqs, c.source, c.source * 2e-5);
    const double want = reference_weight(s);
    EXPECT_NEAR(w, want, want * 2e-4);
}

// 1 AU = 1.4959787e8 km; wavelengths 0.2997925/f km; sizes in radians.
INSTANTIATE_TEST_SUITE_P(Ips, AipsWtf,
                         ::testing::Values(IpsCase{Config::mhz327, 1.0f, 1.371508e5, 72.52709},
                                           IpsCase{Config::mhz81_5, 1.0f, 5.502861e5, 217.5813},
                                           IpsCase{Config::mhz73_8, 1.0f, 6.077007e5, 217.5813},
                                           IpsCase{Config::mhz327, 0.025f, 3428.770, 1.813177},
                                           IpsCase{Config::mhz81_5, 1.975f, 1.086815e6, 429.7230}));

TEST(Ips, NoDistanceNoWeight) { EXPECT_EQ(aips_wtf(Config::mhz327, 0.0f), 0.0f); }

TEST(Ips, IntegrandIsTheFresnelFilterTimesTheSourceCutOff) {
    const IpsScales s = ips_scales(Config::mhz327, 1.0f); // 1.3715e5 km^2 and 72.53 km
    const double a = double(s.fqips) / (4.0 * M_PI), b = double(s.fqs);
    EXPECT_EQ(ipsfuncq(s, 0.0f), 0.0f);
    for (float q : {0.001f, 0.005f, 0.01f, 0.03f}) { // argument of sin^2 from 0.011 to 9.8
        const double e = std::exp(-(b * double(q)) * (b * double(q)) / 2.0);
        const double want = std::pow(std::sin(a * double(q) * double(q)), 2) * e / (double(q * q));
        EXPECT_NEAR(ipsfuncq(s, q), want, want * 2e-3) << q;
    }
    // Where (FQS q)^2 / 2 reaches 10 the source size cuts the wavenumber off.
    EXPECT_GT(ipsfuncq(s, 4.4f / 72.53f), 0.0f);
    EXPECT_EQ(ipsfuncq(s, 4.5f / 72.53f), 0.0f);
}

// Far from the Sun (angular radius s) the Thomson weight tends to
// s^2 (2 - sin^2 chi) L 835.9088, chi the scattering angle seen from the Sun.
struct ThomCase {
    float d, s, elo;
    double r, sinchi2;
};

TEST(Thomson, FarFieldLimit) {
    const double lum[3] = {2.4210291, 2.7289779, 4.9203949};
    const ThomCase cases[] = {
        {1.0f, 0.0f, 90.0f, 1.0, 1.0},            // at the observer, looking sideways
        {1.0f, 0.0f, 0.0f, 1.0, 0.0},             // at the observer, looking at the Sun
        {1.0f, 1.0f, 90.0f, std::sqrt(2.0), 0.5}, // 45 degrees round
        {0.5f, 0.5f, 60.0f, 0.5, 0.75},           // 60 degrees round, closer in
    };
    using enum ThomsonLimbDarkening;
    for (const auto mode : {u0_80, u0_77, u0_62}) {
        for (const ThomCase& c : cases) {
            const double s = 0.004652402 / c.r;
            const double want =
                s * s * (2.0 - c.sinchi2) * lum[static_cast<int>(mode) - 1] * 835.9088;
            EXPECT_NEAR(thom_wtf(c.d, c.s, c.elo, mode), want, want * 1e-4)
                << "mode " << static_cast<int>(mode) << " d " << c.d << " s " << c.s << " elo "
                << c.elo;
        }
    }
}

TEST(Thomson, LimbDarkeningRaisesTheWeightCloseToTheSun) {
    // At 2 solar radii the weight exceeds the far-field form by some percent.
    const float d = 1.0f, elo = static_cast<float>(std::asin(2.0 * 0.004652402) / rad);
    const double s = 0.5, limit = s * s * 1.0 * 2.4210291 * 835.9088;
    const float w = thom_wtf(d, static_cast<float>(std::cos(double(elo) * rad)), elo,
                             ThomsonLimbDarkening::u0_80);
    EXPECT_GT(w, limit * 1.02);
    EXPECT_LT(w, limit * 1.5);
}

TEST(LosWeights, IpsWeightsAndTheirDistanceFactor) {
    IpsWeightTable table;
    const float xe[2] = {60.0f, -60.0f}, dist[2] = {0.5f, 0.5f};
    std::vector<float> w2(40 * 2), w02(40 * 2);
    mklosweightsm(table, 1, 0.05f, 40, 2, xe, dist, {w2.data(), 40, 2}, 2.0f);
    mklosweightsm(table, 1, 0.05f, 40, 2, xe, dist, {w02.data(), 40, 2}, 0.2f);
    const hv::util::View<float, 2> a(w2.data(), 40, 2), b(w02.data(), 40, 2);
    for (int n = 1; n <= 2; ++n) {
        for (int l : {1, 10, 40}) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " l " << l);
            // PWR = 2: the weighting function itself at (l - 0.5) DS DIST AU.
            EXPECT_EQ(a(l, n),
                      aips_wtf(Config::mhz327, (static_cast<float>(l) - 0.5f) * 0.05f * 0.5f));
            // PWR = 0.2: divided by r^3.6, with the point's distance along the
            // line of sight in observer units and the observer's in AU.
            const double s = (l - 0.5) * 0.05;
            const double r2 = s * s - 2.0 * s * 0.5 * 0.5 + 0.25;
            EXPECT_NEAR(b(l, n), double(a(l, n)) / std::pow(r2, 1.8),
                        double(a(l, n)) / std::pow(r2, 1.8) * 1e-5);
        }
    }
}

// Lines of sight of later calls meet distances weighted before, in another
// configuration or by another observer: each weight must still be the integral
// of its own configuration at its own distance, bit for bit. The number NLOSW
// of a configuration is the value of its enumerator.
TEST(LosWeights, IpsWeightsOfRepeatedDistancesAreTheirOwnIntegrals) {
    IpsWeightTable table;
    struct Call {
        Config mode;
        std::vector<float> dist;
    };
    const Call calls[] = {
        {Config::mhz327, {0.5f, 1.0f, 0.5f}},  // one distance twice in a call
        {Config::mhz81_5, {0.5f, 0.25f}},      // the same distances in another configuration
        {Config::mhz327, {0.25f, 1.0f, 0.7f}}, // half of them met before, in both configurations
        {Config::mhz73_8, {1.0f}},
    };
    for (const Call& c : calls) {
        const int n = static_cast<int>(c.dist.size());
        const std::vector<float> xe(c.dist.size(), 30.0f);
        std::vector<float> w(std::size_t(40 * n));
        mklosweightsm(table, static_cast<int>(c.mode), 0.05f, 40, n, xe.data(), c.dist.data(),
                      {w.data(), 40, n}, 2.0f);
        for (int k = 1; k <= n; ++k)
            for (int l = 1; l <= 40; ++l) {
                const float z = (static_cast<float>(l) - 0.5f) * 0.05f * c.dist[std::size_t(k - 1)];
                ASSERT_EQ(w[std::size_t((k - 1) * 40 + l - 1)], aips_wtf(c.mode, z))
                    << "mode " << static_cast<int>(c.mode) << " line " << k << " point " << l;
            }
    }
}

TEST(LosWeights, ThomsonWeightsAreScaledByTheStep) {
    IpsWeightTable table;
    const float xe[1] = {-40.0f}, dist[1] = {0.98f};
    std::vector<float> w(40);
    for (int nlosw = 5; nlosw <= 7; ++nlosw) {
        mklosweightsm(table, nlosw, 0.05f, 40, 1, xe, dist, {w.data(), 40, 1},
                      0.2f); // PWR is for IPS only
        for (int l : {1, 20, 40}) {
            const float s = (static_cast<float>(l) - 0.5f) * 0.05f * 0.98f;
            EXPECT_FLOAT_EQ(
                w[l - 1], thom_wtf(0.98f, s, 40.0f, static_cast<ThomsonLimbDarkening>(nlosw - 4)) *
                              0.05f * 0.98f)
                << nlosw << " " << l;
        }
    }
}

// Only the configurations 1..3 (IPS) and 5..7 (Thomson) have tables; any other
// stops before a weight is made, instead of reading past the tables.
TEST(LosWeights, ConfigurationsWithoutTablesStop) {
    IpsWeightTable table;
    const float xe[1] = {40.0f}, dist[1] = {1.0f};
    std::vector<float> w(40);
    for (int nlosw : {0, 4, 8}) {
        SCOPED_TRACE(nlosw);
        EXPECT_TRUE(hv::testing::stops_with(
            [&] {
                mklosweightsm(table, nlosw, 0.05f, 40, 1, xe, dist, {w.data(), 40, 1}, 0.2f);
            },
            2,
            "^%MkLOSWeightsm-E-BadMode, no line-of-sight weighting for configuration " +
                std::to_string(nlosw > 4 ? nlosw - 4 : nlosw) + "\n$"));
    }
    EXPECT_TRUE(hv::testing::stops_with([&] { aips_wtf(static_cast<Config>(4), 1.0f); }, 2,
                                        "%Aips_wtf-E-BadMode"));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { thom_wtf(1.0f, 0.5f, 40.0f, static_cast<ThomsonLimbDarkening>(0)); }, 2,
        "%Thom_wtf-E-BadMode"));
}

} // namespace
