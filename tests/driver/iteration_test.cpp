// Pieces of the iteration loop that the end-to-end runs cannot isolate: the
// convergence warning, the values the density half fits, the 1 AU
// normalisations with and without usable in-situ densities, and the removal
// report.
#include "driver/iteration.h"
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

// A run with two IPS g-levels and two in-situ densities at 1 AU, placed by
// hand as the density half would place them.
class DensityFit : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& r = *run;
        r.NLG = 2;
        r.N_ING = 2;
        r.p.DEN1AU = 5.0f;
        r.p.PWG = 0.5f; // in-situ measure (d/DEN1AU)^1
        r.p.GLIMM = 0.2f;
        r.p.GLIMP = 4.0f;
        const float gobs[] = {0.5f, 2.0f, 10.0f, 2.5f};
        for (int n = 1; n <= 4; ++n) {
            r.gwork.gobs[std::size_t(n - 1)] = gobs[n - 1];
            r.NBSG[std::size_t(n - 1)] = 1;
            r.gwork.doys8[std::size_t(n - 1)] = 100.0 + n;
        }
        for (int n = 1; n <= 2; ++n) r.w.wg.wts(1, n) = 1.0f;
        for (int m = 1; m <= 2; ++m) {
            r.w.ins.wtsd(m) = 1.0f;
            r.w.ins.rpx(m) = 1.0f;
        }
        util::set_console_out(&out);
    }
    void TearDown() override { util::set_console_out(nullptr); }

    std::unique_ptr<RunState> run = std::make_unique<RunState>();
    std::ostringstream out;
};

TEST_F(DensityFit, InSituDensitiesBecomeTheGLevelMeasure) {
    fit_values(*run);
    EXPECT_FLOAT_EQ(run->w.res.gobss(1), 0.5f);
    EXPECT_FLOAT_EQ(run->w.res.gobss(2), 2.0f);
    EXPECT_FLOAT_EQ(run->w.res.gobss(3), 2.0f); // 10/5
    EXPECT_FLOAT_EQ(run->w.res.gobss(4), 0.5f);
}

TEST_F(DensityFit, WithInSituFitTheGLevelOneMovesToTheMean) {
    run->d.BDINSITU = true;
    run->GM = 1.5f;
    run->gwork.gobs[0] = 5.0f; // above GLIMP: left as it is
    fit_values(*run);
    EXPECT_FLOAT_EQ(run->w.res.gobss(1), 5.0f);
    EXPECT_FLOAT_EQ(run->w.res.gobss(2), 2.5f);  // additive above 1.0
    EXPECT_FLOAT_EQ(run->w.res.gobss(3), 2.5f);  // 2.0 moved the same way
    EXPECT_FLOAT_EQ(run->w.res.gobss(4), 0.75f); // multiplicative below 1.0
}

TEST_F(DensityFit, BadValuesAndUnweightedObservationsTakeNoPart) {
    run->gwork.gobs[1] = util::badr4();
    run->w.wg.wts(1, 1) = 0.0f;
    run->w.ins.wtsd(2) = 0.0f;
    fit_values(*run);
    EXPECT_EQ(run->w.res.gobss(2), util::badr4());
    EXPECT_EQ(run->NBSG[1], 0);
    EXPECT_EQ(run->NBSG[0], 0);
    EXPECT_FLOAT_EQ(run->w.res.gmod2(1), 1.0f);
    EXPECT_EQ(run->NBSG[3], 0);
    EXPECT_FLOAT_EQ(run->w.res.gmod2(4), 1.0f);
    EXPECT_EQ(run->NBSG[2], 1);
}

TEST_F(DensityFit, NormalisationsTakeTheInSituMeans) {
    run->d.BDINSITU = true;
    run->d.BFITG = true;
    run->p.NITERT = 0;
    normalise_density(*run, 0);
    // Mean of 10 and 2.5; then the mean of (d/6.25)^1.
    EXPECT_FLOAT_EQ(run->p.DEN1AU, 6.25f);
    EXPECT_FLOAT_EQ(run->GM, 1.0f);
    const std::string text = out.str();
    EXPECT_NE(text.find("The old 1 AU density 5  has been changed to 6.25\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("The final 1 AU density has been set to 6.25\n"), std::string::npos);
    // GM did not change: no change line, only the final one.
    EXPECT_EQ(text.find("The old G-level mean"), std::string::npos);
    EXPECT_NE(text.find("The final G-level mean of 1.0 has been set to 1\n"), std::string::npos);
}

TEST_F(DensityFit, WithoutUsableInSituDensitiesTheOldValuesStay) {
    run->d.BDINSITU = true;
    run->d.BFITG = true;
    run->p.NITERT = 5;
    run->gwork.gobs[2] = 200.0f; // outside [0.01, 100]
    run->NBSG[3] = 0;            // removed
    run->GM = 1.25f;
    normalise_density(*run, 1);
    EXPECT_FLOAT_EQ(run->p.DEN1AU, 5.0f);
    EXPECT_FLOAT_EQ(run->GM, 1.25f);
    EXPECT_EQ(out.str(),
              "%HLVX2020-W-NoInSitu, no usable in-situ density, 1 AU density kept at 5\n"
              "%HLVX2020-W-NoInSitu, no usable in-situ density, G-level mean kept at 1.25\n");
}

TEST_F(DensityFit, RemovalReportListsRemovedObservationsAndMarksBadValues) {
    run->NBSG[0] = 0;
    run->gwork.gobs[0] = util::badr4();
    run->gwork.src[0] = "3C48     ";
    run->gwork.xe[0] = -44.4243f;
    run->NLV = 0;
    run->N_INV = 0;
    removal_report(*run);
    EXPECT_EQ(out.str(),
              " There were       0 bad V sources removed.\n"
              " There are        0 good in-situ velocities. 1'st DOY =   0.0 Final DOY =   0.0\n"
              " Bad G 3C48      source removed, # =    1, elongation =-44.424\n"
              " There were       1 bad G sources removed.\n"
              " There are        2 good in-situ densities. 1'st DOY = 103.0 Final DOY = 104.0\n");
    EXPECT_FLOAT_EQ(run->gwork.gobs[0], -9999.9f);
}

} // namespace
} // namespace hv::driver
