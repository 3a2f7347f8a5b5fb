// Pieces of the iteration loop that the end-to-end runs cannot isolate: the
// convergence warning, the values the density half fits, the 1 AU
// normalisations with and without usable in-situ densities, and the removal
// report.
#include "driver/iteration.h"
#include "tomography/losarrays.h"
#include "util/badvalue.h"
#include "util/say.h"

#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace hv::driver {
namespace {

TEST(Convergence, WarnsOnlyWhenAboveBothEarlierHalves) {
    struct Case {
        std::vector<float> ratios;
        bool warn;
    };
    const Case cases[] = {
        {{10, 9, 9.5f}, false}, // above 9 + 5 % but not above 10 + 10 %
        {{10, 9, 10}, false},   // 10 > 9.5 but not > 11
        {{5, 5, 6}, true},      // 6 > 5.3 and 6 > 5.6
        {{5, 6}, false},        // the first two halves are never judged
    };
    for (const auto& c : cases) {
        const int nh = static_cast<int>(c.ratios.size()) - 1;
        EXPECT_EQ(not_converging(c.ratios, nh), c.warn) << c.ratios.back();
    }
}

// Two IPS g-levels and two in-situ densities at 1 AU, placed by hand as the
// density half would place them. The fixture holds only what the stage reads:
// a density reconstruction sized for four observations, the weights of their
// lines of sight, the in-situ points and the results - about 5 MB (the maps,
// the in-situ points and the results keep the grid's capacities; measured
// with mallinfo2), where the whole run state is some 224 MB.
class DensityFit : public ::testing::Test {
  protected:
    static constexpr int NOBS = 4;

    void SetUp() override {
        d.NL = 2;
        d.N_IN = 2;
        norm.DEN1AU = 5.0f;
        fit.PWG = 0.5f; // in-situ measure (d/DEN1AU)^1
        fit.GLIMM = 0.2f;
        fit.GLIMP = 4.0f;
        const float gobs[] = {0.5f, 2.0f, 10.0f, 2.5f};
        for (int n = 1; n <= NOBS; ++n) {
            d.obs.gobs(n) = gobs[n - 1];
            d.NBS(n) = 1;
            d.obs.doys8(n) = 100.0 + n;
        }
        for (int n = 1; n <= 2; ++n) wts(1, n) = 1.0f;
        for (int m = 1; m <= 2; ++m) {
            ins->wtsd(m) = 1.0f;
            ins->rpx(m) = 1.0f;
        }
        util::set_console_out(&out);
    }
    void TearDown() override { util::set_console_out(nullptr); }

    void fit_values() {
        driver::fit_values(d, fit, norm, {wts.data(), tomography::NLOSW, NOBS}, *ins, *res);
    }
    void normalise(bool last) { normalise_density(d, fit, *ins, last, norm); }

    Reconstruction d{Kind::density, NOBS};
    util::Array<float, 2> wts{tomography::NLOSW, NOBS};
    std::unique_ptr<tomography::InSituPoints> ins = std::make_unique<tomography::InSituPoints>();
    std::unique_ptr<tomography::ObsResults> res = std::make_unique<tomography::ObsResults>();
    InSituFit fit;
    Normalisation norm;
    std::ostringstream out;
};

TEST_F(DensityFit, InSituDensitiesBecomeTheGLevelMeasure) {
    fit_values();
    EXPECT_FLOAT_EQ(res->gobss(1), 0.5f);
    EXPECT_FLOAT_EQ(res->gobss(2), 2.0f);
    EXPECT_FLOAT_EQ(res->gobss(3), 2.0f); // 10/5
    EXPECT_FLOAT_EQ(res->gobss(4), 0.5f);
}

TEST_F(DensityFit, WithInSituFitTheGLevelOneMovesToTheMean) {
    fit.BDINSITU = true;
    norm.GM = 1.5f;
    d.obs.gobs(1) = 5.0f; // above GLIMP: left as it is
    fit_values();
    EXPECT_FLOAT_EQ(res->gobss(1), 5.0f);
    EXPECT_FLOAT_EQ(res->gobss(2), 2.5f);  // additive above 1.0
    EXPECT_FLOAT_EQ(res->gobss(3), 2.5f);  // 2.0 moved the same way
    EXPECT_FLOAT_EQ(res->gobss(4), 0.75f); // multiplicative below 1.0
}

TEST_F(DensityFit, BadValuesAndUnweightedObservationsTakeNoPart) {
    d.obs.gobs(2) = util::badr4();
    wts(1, 1) = 0.0f;
    ins->wtsd(2) = 0.0f;
    fit_values();
    EXPECT_EQ(res->gobss(2), util::badr4());
    EXPECT_EQ(d.NBS(2), 0);
    EXPECT_EQ(d.NBS(1), 0);
    EXPECT_FLOAT_EQ(res->gmod2(1), 1.0f);
    EXPECT_EQ(d.NBS(4), 0);
    EXPECT_FLOAT_EQ(res->gmod2(4), 1.0f);
    EXPECT_EQ(d.NBS(3), 1);
}

TEST_F(DensityFit, NormalisationsTakeTheInSituMeans) {
    fit.BDINSITU = true;
    fit.BFITG = true;
    normalise(true);
    // Mean of 10 and 2.5; then the mean of (d/6.25)^1.
    EXPECT_FLOAT_EQ(norm.DEN1AU, 6.25f);
    EXPECT_FLOAT_EQ(norm.GM, 1.0f);
    const std::string text = out.str();
    EXPECT_NE(text.find("The old 1 AU density 5  has been changed to 6.25\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("The final 1 AU density has been set to 6.25\n"), std::string::npos);
    // GM did not change: no change line, only the final one.
    EXPECT_EQ(text.find("The old G-level mean"), std::string::npos);
    EXPECT_NE(text.find("The final G-level mean of 1.0 has been set to 1\n"), std::string::npos);
}

TEST_F(DensityFit, WithoutUsableInSituDensitiesTheOldValuesStay) {
    fit.BDINSITU = true;
    fit.BFITG = true;
    d.obs.gobs(3) = 200.0f; // outside [0.01, 100]
    d.NBS(4) = 0;           // removed
    norm.GM = 1.25f;
    normalise(false);
    EXPECT_FLOAT_EQ(norm.DEN1AU, 5.0f);
    EXPECT_FLOAT_EQ(norm.GM, 1.25f);
    EXPECT_EQ(out.str(),
              "%HLVX2020-W-NoInSitu, no usable in-situ density, 1 AU density kept at 5\n"
              "%HLVX2020-W-NoInSitu, no usable in-situ density, G-level mean kept at 1.25\n");
}

TEST_F(DensityFit, RemovalReportListsRemovedObservationsAndMarksBadValues) {
    d.NBS(1) = 0;
    d.obs.gobs(1) = util::badr4();
    d.obs.src(1) = "3C48     ";
    d.obs.xe(1) = -44.4243f;
    Reconstruction v{Kind::velocity, 1};
    removal_report(v, d);
    EXPECT_EQ(out.str(),
              " There were       0 bad V sources removed.\n"
              " There are        0 good in-situ velocities. 1'st DOY =   0.0 Final DOY =   0.0\n"
              " Bad G 3C48      source removed, # =    1, elongation =-44.424\n"
              " There were       1 bad G sources removed.\n"
              " There are        2 good in-situ densities. 1'st DOY = 103.0 Final DOY = 104.0\n");
    EXPECT_FLOAT_EQ(d.obs.gobs(1), -9999.9f);
}

} // namespace
} // namespace hv::driver
