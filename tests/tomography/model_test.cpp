// Model observables: model speeds and g-levels on small synthetic lines of
// sight, the comparison fixmodeltdn, and the model-comparison file.
#include "tomography/model.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace hv::tomography;
using hv::util::badr4;

// Captures what say and the free-format lines write.
class Console {
  public:
    Console() { hv::util::set_console_out(&out_); }
    ~Console() { hv::util::set_console_out(nullptr); }
    std::string text() const { return out_.str(); }

  private:
    std::ostringstream out_;
};

// ---------------------------------------------------------------- fixmodeltdn

TEST(FixModeltdn, TwiceTheModelGivesFactorTwoAndUnitDeviations) {
    const std::vector<float> model = {400, 500, 600, 700};
    const std::vector<float> obs = {800, 1000, 1200, -1};
    const std::vector<std::int32_t> nbs = {1, 1, 1, 0}; // the last one is left alone
    std::vector<float> fix(4, -7.0f), ssig(4, -7.0f);
    float sig = 1.25f, ratio = 0;
    Console console;
    fixmodeltdn(Quantity::velocity, 4, obs, model, 0.5f, nbs, sig, fix, ssig, ratio);
    EXPECT_EQ(fix, (std::vector<float>{2, 2, 2, -7}));
    EXPECT_EQ(ssig, (std::vector<float>{1, 1, 1, -7}));
    EXPECT_FLOAT_EQ(sig, 1.0f);
    EXPECT_FLOAT_EQ(ratio, 0.5f);
    EXPECT_EQ(console.text(),
              "%FixModeltdn-I-Info, V convergence =  1.000, from last = 20.000%\n"
              "-FixModeltdn-I-Info, Summed model to observed velocity ratio   0.500\n");
}

TEST(FixModeltdn, GLevelsCompareSquaresAndTakeThePowerOfTheRatio) {
    const std::vector<float> model = {1.0f, 0.5f}, obs = {2.0f, 1.0f};
    const std::vector<std::int32_t> nbs = {1, 1};
    std::vector<float> fix(2), ssig(2);
    float sig = 3.0f, ratio = 0;
    Console console;
    fixmodeltdn(Quantity::g_level, 2, obs, model, 0.35f, nbs, sig, fix, ssig, ratio);
    EXPECT_EQ(fix, (std::vector<float>{4, 4}));
    EXPECT_FLOAT_EQ(sig, 3.0f);
    EXPECT_EQ(ssig, (std::vector<float>{1, 1}));
    EXPECT_NEAR(ratio, std::pow(0.25, 1 / 0.35), 1e-6);
    EXPECT_EQ(console.text(),
              "%FixModeltdn-I-Info, G convergence =  3.000, from last =  0.000%\n"
              "-FixModeltdn-I-Info, Summed model to observed density ratio   0.019\n");
}

TEST(FixModeltdn, FactorsAreClippedAndDeviationsScaledBySigma) {
    // Ratios 50 and 0.01 are clipped to 10 and 0.1; 1.2 and 0.8 stay.
    const std::vector<float> model = {1, 1, 1, 1}, obs = {50.0f, 0.01f, 1.2f, 0.8f};
    const std::vector<std::int32_t> nbs = {1, 1, 1, 1};
    std::vector<float> fix(4), ssig(4);
    float sig = 2.0f, ratio = 0;
    Console console;
    fixmodeltdn(Quantity::density, 4, obs, model, 1.0f, nbs, sig, fix, ssig, ratio);
    EXPECT_FLOAT_EQ(fix[0], 10.0f);
    EXPECT_FLOAT_EQ(fix[1], 0.1f);
    EXPECT_FLOAT_EQ(fix[2], 1.2f);
    EXPECT_FLOAT_EQ(fix[3], 0.8f);
    const double s = std::sqrt((81 + 0.81 + 0.04 + 0.04) / 4.0);
    EXPECT_NEAR(sig, s, 1e-5);
    EXPECT_NEAR(ssig[0], 9 / s, 1e-5);
    EXPECT_NEAR(ssig[1], -0.9 / s, 1e-5);
    EXPECT_NEAR(ratio, (0.1 + 10 + 1 / 1.2 + 1 / 0.8) / 4, 1e-5);
    // ID 3 has the density letter and the density text.
    EXPECT_EQ(console.text(),
              "%FixModeltdn-I-Info, D convergence =  4.525, from last =126.233%\n"
              "-FixModeltdn-I-Info, Summed model to observed density ratio   3.046\n");
}

// ------------------------------------------------- model sums on lines of sight

// Two time steps centred on days 100 and 102, maps spanning the Carrington
// variables 1 (column NLNG) to 4 (column 1).
TimeGrid small_grid() {
    TimeGrid g;
    g.nt = 2;
    g.xctbeg = 100.0;
    g.xctend = 102.0;
    for (int t = 1; t <= 2; ++t) {
        g.xcbe(1, t) = 1.0f;
        g.xcbe(2, t) = 4.0f;
    }
    g.xcint(1) = 0.4f;
    g.xcint(2) = 1.45f;
    g.xcint(3) = 2.5f;
    return g;
}

struct Maps {
    explicit Maps(float value) : data(static_cast<std::size_t>(NLNG) * NLAT * 2, value) {}
    MapView view() const { return MapView(data.data(), NLNG, NLAT, 2); }
    std::vector<float> data;
};

// The sample arrays are large; the tests share one set and fill the lines of
// sight they use.
class ModelSums : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        los_ = new LosPoints;
        wts_ = new LosWeights;
        ins_ = new InSituPoints;
    }
    static void TearDownTestSuite() {
        delete los_;
        delete wts_;
        delete ins_;
    }

    // Line of sight N: every point projects into the middle of the maps; the
    // points lie at 0.1 l + 0.05 AU (or all at R) with weights 1/l.
    void line(int n, float r = 0.0f) {
        for (int l = 1; l <= NLOS; ++l) {
            los_->xlon(l, n) = 2.5f;
            los_->xlproj(l, n) = 0.0f;
            los_->xctpr(l, n) = 101.0;
            los_->rpx(l, n) = r > 0 ? r : 0.1f * static_cast<float>(l) + 0.05f;
            los_->dfac(l, n) = 1.0f;
            los_->vfac(l, n) = 1.0f;
        }
        for (int l = 1; l <= NLOSW; ++l) wts_->wts(l, n) = 1.0f / static_cast<float>(l);
    }
    void insitu(int m, float r, float vfac = 1.0f) {
        ins_->xlon(m) = 3.0f;
        ins_->xlproj(m) = 10.0f;
        ins_->xctpr(m) = 100.5;
        ins_->rpx(m) = r;
        ins_->dfac(m) = 1.0f;
        ins_->vfac(m) = vfac;
        ins_->wtsv(m) = 0.5f;
        ins_->wtsd(m) = 0.5f;
    }

    static LosPoints* los_;
    static LosWeights* wts_;
    static InSituPoints* ins_;
    TimeGrid grid_ = small_grid();
    const float rrs_ = 0.06978609f;
};
LosPoints* ModelSums::los_ = nullptr;
LosWeights* ModelSums::wts_ = nullptr;
InSituPoints* ModelSums::ins_ = nullptr;

TEST_F(ModelSums, UniformSpeedMapGivesTheMapSpeed) {
    // Line 1 seen at elongation 90 degrees with all points at 1 AU: the speed
    // across the line of sight is the map speed itself. Line 2 has its points
    // at several distances: its model is the weighted mean of v sin(e)/r.
    line(1, 1.0f);
    line(2);
    insitu(1, 1.0f, 1.25f);
    const std::vector<float> xev = {-90.0f, 30.0f, 0.0f};
    std::vector<float> vmod(3);
    const Maps v(400.0f), d(5.0f);
    Console console;
    mkvmodeltd_in(grid_, xev, *los_, *wts_, *ins_, 0.5f, 2, 1, v.view(), d.view(), rrs_, vmod);

    EXPECT_NEAR(vmod[0], 400.0f, 1e-3);
    double sx = 0, sw = 0;
    for (int l = 1; l <= NLOSW; ++l) {
        const double r = 0.1 * l + 0.05, dn = 5.0 * (double(rrs_) / r) * (double(rrs_) / r);
        const double w = std::pow(dn, 1.0) / l; // 2 PWV = 1
        sx += w * 400.0 * 0.5 / r;
        sw += w;
    }
    EXPECT_NEAR(vmod[1], sx / sw, 1e-3 * sx / sw);
    EXPECT_NEAR(vmod[2], 500.0f, 1e-3); // the in-situ map speed times VFAC_IN
    EXPECT_EQ(ins_->vwtij(1), 1.0f);
    for (int n = 1; n <= 2; ++n) {
        double sum = 0;
        for (int l = 1; l <= NLOSW; ++l) sum += double(wts_->wtij(l, n));
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
    // Line 1: equal distances, so the shares follow the weights 1/l.
    EXPECT_NEAR(wts_->wtij(1, 1) / wts_->wtij(4, 1), 4.0, 1e-4);
    EXPECT_EQ(console.text(), "");
}

TEST_F(ModelSums, NegativeDensitiesAreFlooredAndCounted) {
    line(1);
    const std::vector<float> xev = {60.0f};
    std::vector<float> vmod(1);
    const Maps v(400.0f), d(-1.0f);
    Console console;
    mkvmodeltd_in(grid_, xev, *los_, *wts_, *ins_, 0.5f, 1, 0, v.view(), d.view(), rrs_, vmod);
    EXPECT_EQ(console.text(), "40 L.O.S. density values in MkVmodeltd are below zero\n");
    // All points weigh 0.001 WTSV: the model is the WTSV-weighted mean.
    double sx = 0, sw = 0;
    for (int l = 1; l <= NLOSW; ++l) {
        const double r = 0.1 * l + 0.05;
        sx += 400.0 * std::sin(60.0 * M_PI / 180) / r / l;
        sw += 1.0 / l;
    }
    EXPECT_NEAR(vmod[0], sx / sw, 1e-3 * sx / sw);
}

TEST_F(ModelSums, ReferenceDensityGivesUnitGLevel) {
    // A source-surface density DEN1AU/RRS^2 falls off as DEN1AU (1 AU/r)^2:
    // the model measure is 1 for lines of sight and in-situ points alike.
    const float den1au = 5.0f, pwg = 0.35f;
    line(1);
    line(2, 0.8f);
    insitu(1, 0.98f);
    std::vector<float> gmod2(3), gmwti(3);
    const Maps d(den1au / (rrs_ * rrs_));
    Console console;
    mkgmodeltd_in(grid_, *los_, *wts_, *ins_, pwg, den1au, 2, 1, d.view(), rrs_, gmod2, gmwti);
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(gmod2[n], 1.0f, 1e-4) << n;
    EXPECT_EQ(ins_->gwtij(1), 1.0f);
    double ref = 0, sum = 0;
    for (int l = 1; l <= NLOSW; ++l) {
        const double r = 0.1 * l + 0.05;
        ref += std::pow(double(den1au) / (r * r), 2 * pwg) / l;
        EXPECT_NEAR(wts_->wtp(l, 1), std::pow(double(den1au) / (r * r), 2 * pwg) / l,
                    1e-4 * double(wts_->wtp(l, 1)));
        sum += double(wts_->wtij(l, 1));
    }
    EXPECT_NEAR(gmwti[0], ref, 1e-5 * ref);
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_NEAR(gmwti[2], std::pow(double(den1au) / (0.98 * 0.98), 2 * pwg) * 0.5, 1e-4);
    EXPECT_EQ(console.text(), "");

    // Twice that density: every measure becomes 2^(2 PWG).
    const Maps d2(2 * den1au / (rrs_ * rrs_));
    mkgmodeltd_in(grid_, *los_, *wts_, *ins_, pwg, den1au, 2, 1, d2.view(), rrs_, gmod2, gmwti);
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(gmod2[n], std::pow(2.0, 2 * pwg), 1e-4) << n;
}

TEST_F(ModelSums, GLevelFloorComesBeforeTheScalingForInSituPoints) {
    const float den1au = 5.0f, pwg = 0.35f;
    line(1);
    insitu(1, 0.5f);
    std::vector<float> gmod2(2), gmwti(2);
    const Maps d(0.0f);
    Console console;
    mkgmodeltd_in(grid_, *los_, *wts_, *ins_, pwg, den1au, 1, 1, d.view(), rrs_, gmod2, gmwti);
    EXPECT_EQ(console.text(), "41 L.O.S. density values in MkGmodeltdn are below zero\n");
    // In situ: N = 0.001 (RRS/r)^2, measured as (N r^2/DEN1AU)^(2 PWG).
    EXPECT_NEAR(gmod2[1], std::pow(0.001 * double(rrs_) * double(rrs_) / double(den1au), 2 * pwg),
                1e-6);
    // Line of sight: N = 0.001 at every point, (0.001 r^2/DEN1AU)^(2 PWG) per point.
    double num = 0, ref = 0;
    for (int l = 1; l <= NLOSW; ++l) {
        const double r = 0.1 * l + 0.05;
        num += std::pow(0.001, 2 * pwg) / l;
        ref += std::pow(double(den1au) / (r * r), 2 * pwg) / l;
    }
    EXPECT_NEAR(gmod2[0], num / ref, 1e-4 * num / ref);
}

// A bad map sample ends the run with status 2 and names what was bad.
TEST_F(ModelSums, BadMapSampleStopsTheRun) {
    line(1);
    insitu(1, 1.0f);
    const std::vector<float> xev = {60.0f, 0.0f};
    std::vector<float> vmod(2), gmod2(2), gmwti(2);
    Maps v(400.0f), d(5.0f), vbad(400.0f), dbad(5.0f);
    // Column 28, rows 5 and 6, both steps surround the line-of-sight points.
    dbad.data[27 + 4 * NLNG] = badr4();
    // The in-situ point lies at column 19, row 6.5, time 1.25.
    vbad.data[18 + 5 * NLNG] = badr4();
    const auto vmodel = [&](const Maps& vm, const Maps& dm) {
        mkvmodeltd_in(grid_, xev, *los_, *wts_, *ins_, 0.5f, 1, 1, vm.view(), dm.view(), rrs_,
                      vmod);
    };
    EXPECT_TRUE(hv::testing::stops_with([&] { vmodel(v, dbad); }, 2,
                                        "^%MkVModeltd-E-BadMap, Bad density in MAKE_VMODEL\n$"));
    EXPECT_TRUE(
        hv::testing::stops_with([&] { vmodel(vbad, d); }, 2,
                                "^%MkVModeltd-E-BadMap, Bad in-situ velocity in MAKE_VMODEL\n$"));
    Maps vlos(400.0f);
    vlos.data[27 + 4 * NLNG + NLNG * NLAT] = badr4();
    EXPECT_TRUE(hv::testing::stops_with([&] { vmodel(vlos, d); }, 2,
                                        "^%MkVModeltd-E-BadMap, Bad velocity in MAKE_VMODEL\n$"));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            mkgmodeltd_in(grid_, *los_, *wts_, *ins_, 0.35f, 5.0f, 0, 1, vbad.view(), rrs_, gmod2,
                          gmwti);
        },
        2, "^%MkGModeltd-E-BadMap, Bad density in MkGModeltd_in\n$"));
}

// The lines of sight are modelled in parallel: maps that vary from cell to
// cell, lines that cross them differently and densities below zero on some
// points must give the same bits, and the same count of floored points, with
// any number of threads.
TEST_F(ModelSums, ModelIsTheSameForAnyNumberOfThreads) {
    constexpr int nl = 7;
    for (int n = 1; n <= nl; ++n) {
        line(n);
        for (int l = 1; l <= NLOS; ++l) {
            los_->xlon(l, n) = 1.3f + 0.37f * static_cast<float>((l * n) % 7);
            los_->xlproj(l, n) = -70.0f + 3.4f * static_cast<float>(l);
            los_->xctpr(l, n) = 100.6 + 0.02 * l;
            los_->dfac(l, n) = 0.8f + 0.01f * static_cast<float>(n);
        }
    }
    std::vector<float> xev(nl + 1);
    for (int n = 1; n <= nl; ++n) xev[std::size_t(n - 1)] = -80.0f + 23.0f * static_cast<float>(n);
    insitu(1, 1.0f);
    Maps v(400.0f), d(5.0f);
    for (std::size_t m = 0; m < v.data.size(); ++m) {
        v.data[m] = 300.0f + static_cast<float>((m * 37) % 400);
        d.data[m] = (m / NLNG) % NLAT == 2 ? -20.0f : 1.0f + static_cast<float>((m * 11) % 9);
    }
    struct Result {
        std::vector<float> vmod, gmod2, gmwti, wtij, wtp;
        std::string console;
    };
    auto model = [&](int threads) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        Result r{std::vector<float>(nl + 1),
                 std::vector<float>(nl + 1),
                 std::vector<float>(nl + 1),
                 {},
                 {},
                 {}};
        Console console;
        mkvmodeltd_in(grid_, xev, *los_, *wts_, *ins_, 0.5f, nl, 1, v.view(), d.view(), rrs_,
                      r.vmod);
        for (int n = 1; n <= nl; ++n)
            for (int l = 1; l <= NLOSW; ++l) r.wtij.push_back(wts_->wtij(l, n));
        mkgmodeltd_in(grid_, *los_, *wts_, *ins_, 0.35f, 5.0f, nl, 1, d.view(), rrs_, r.gmod2,
                      r.gmwti);
        for (int n = 1; n <= nl; ++n)
            for (int l = 1; l <= NLOSW; ++l) {
                r.wtij.push_back(wts_->wtij(l, n));
                r.wtp.push_back(wts_->wtp(l, n));
            }
        r.console = console.text();
        omp_set_num_threads(before);
        return r;
    };
    const Result one = model(1);
    const Result three = model(3);
    EXPECT_EQ(three.vmod, one.vmod);
    EXPECT_EQ(three.gmod2, one.gmod2);
    EXPECT_EQ(three.gmwti, one.gmwti);
    EXPECT_EQ(three.wtij, one.wtij);
    EXPECT_EQ(three.wtp, one.wtp);
    EXPECT_EQ(three.console, one.console);
    // Some points were floored, and reported.
    EXPECT_NE(one.console.find("below zero"), std::string::npos) << one.console;
}

// With several lines of sight sampling bad values the run stops once, with
// the message of the kind met first.
TEST_F(ModelSums, SeveralBadLinesStopOnce) {
    for (int n = 1; n <= 4; ++n) line(n);
    const std::vector<float> xev(5, 60.0f);
    std::vector<float> vmod(5);
    Maps v(400.0f), dbad(5.0f);
    dbad.data[27 + 4 * NLNG] = badr4();
    const int before = omp_get_max_threads();
    omp_set_num_threads(3);
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            mkvmodeltd_in(grid_, xev, *los_, *wts_, *ins_, 0.5f, 4, 0, v.view(), dbad.view(), rrs_,
                          vmod);
        },
        2, "^%MkVModeltd-E-BadMap, Bad density in MAKE_VMODEL\n$"));
    omp_set_num_threads(before);
}

// ------------------------------------------------------------- writem_scomp8

class ModelFile : public ModelSums {
  protected:
    hv::testing::TempDir dir_;
    hv::testing::ScopedCwd cwd_{dir_.path()};
    hv::util::Units units;
};

TEST_F(ModelFile, VelocityFileIsNamedAfterRotationAndPassAndGroupsBySource) {
    // Observations 1 and 3 share a source; 4 is an in-situ hour.
    for (int p = 1; p <= 3; ++p) {
        los_->xlon(NLOS, p) = 1.5f + 0.25f * static_cast<float>(p);
        los_->xlproj(NLOS, p) = 10.0f * static_cast<float>(p);
        los_->xctpr(NLOS, p) = 100.25 + p;
    }
    insitu(1, 1.0f);
    const std::vector<std::string> src = {"3C48     ", "CTA21    ", "3C48", "ACE      "};
    const std::vector<double> doys8 = {100.5, 101.0, 102.75, 103.125};
    const std::vector<float> xce = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<float> obs = {420.0f, 380.0f, 500.0f, 450.0f};
    const std::vector<float> model = {400.0f, 400.0f, 410.5f, 440.0f};
    const std::vector<float> fix = {1.05f, 0.95f, 1.0f, 1.25f};
    const std::vector<float> ssig = {0.5f, -0.5f, 0.0f, -1.5f};
    const std::vector<std::int32_t> nbs = {1, 1, 0, 1};
    std::vector<std::int32_t> nsrv(10, 7);
    std::string name = "vts1941_00.txt";
    writem_scomp8(units, Quantity::velocity, 2053, grid_, 7, name, 4, 0.5f, 1.018f, nsrv, src,
                  doys8, xce, obs, model, *los_, *ins_, 3, fix, ssig, nbs);
    EXPECT_EQ(name, "vts2054_07.txt");
    EXPECT_EQ(obs[2], -9999.999f); // the removed observation, in the caller's array
    EXPECT_EQ(nsrv, (std::vector<std::int32_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hv::testing::read_file(dir_ / name),
              " Velocity (Observed and Modeled) Time Series\n"
              " Iteration =     7 # of L.O.S. =     4 PWV =   0.500 VRATIO =   1.018\n"
              " Beginning Time =  2053.400 Ending Time =  2055.500\n"
              " Seq #  Source        DOY     CDOY     VOBS     VMOD    PROPCL   PROPLT   PROPTM"
              "   FIX  Vd/VsigM Good?\n"
              "    1  3C48         100.500 2053.250  420.000  400.000 2054.750   10.000  101.250"
              "  1.050  0.500   1\n"
              "    3  3C48         102.750 2053.750-9999.999  410.500 2055.250   30.000  103.250"
              "  1.000  0.000   0\n"
              "    2  CTA21        101.000 2053.500  380.000  400.000 2055.000   20.000  102.250"
              "  0.950 -0.500   1\n"
              "    4  ACE          103.125 2054.000  450.000  440.000 2056.000   10.000  100.500"
              "  1.250 -1.500   1\n");
}

TEST_F(ModelFile, GLevelHeaderAndRefusalToOverwrite) {
    const std::vector<std::string> src = {"3C48"};
    const std::vector<double> doys8 = {100.5};
    const std::vector<float> xce = {0.25f}, model = {1.0f}, fix = {1.0f}, ssig = {0.0f};
    std::vector<float> obs = {1.0f};
    const std::vector<std::int32_t> nbs = {1};
    std::vector<std::int32_t> nsrv(1);
    los_->xlon(NLOS, 1) = 1.5f;
    los_->xlproj(NLOS, 1) = 0.0f;
    los_->xctpr(NLOS, 1) = 100.0;
    std::string name = "gts1941_00.txt";
    writem_scomp8(units, Quantity::g_level, 2053, grid_, 12, name, 1, 0.35f, 0.25f, nsrv, src,
                  doys8, xce, obs, model, *los_, *ins_, 1, fix, ssig, nbs);
    EXPECT_EQ(name, "gts2054_12.txt");
    const std::string text = hv::testing::read_file(dir_ / name);
    EXPECT_EQ(text.substr(0, text.find("    1  3C48")),
              " G-level (Observed and Modeled) Time Series\n"
              " Iteration =    12 # of L.O.S. =     1 PWG =   0.350 GRATIO =   0.250\n"
              " Beginning Time =     2053.400 Ending Time =     2055.500\n"
              " Seq #  Source        DOY     CDOY     GOBS     GMOD    PROPCL   PROPLT   PROPTM"
              "   FIX  Gd/GsigM Good?\n");

    // The same pass again: the file exists and is kept.
    std::string again = "gts1941_00.txt";
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            writem_scomp8(units, Quantity::g_level, 2053, grid_, 12, again, 1, 0.35f, 0.25f, nsrv,
                          src, doys8, xce, obs, model, *los_, *ins_, 1, fix, ssig, nbs);
        },
        2, "\n%WriteM_SComp8-E-NoNew, file exists, not overwritten: gts2054_12.txt\n$"));
    EXPECT_EQ(hv::testing::read_file(dir_ / name), text);
}

} // namespace
