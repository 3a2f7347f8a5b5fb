// Pieces of the observation assembly and the dialogue's derived values that
// the end-to-end runs cannot isolate: the forecast cut-off over year ends,
// the order of the Cambridge working set and its cell names, and the
// high-resolution levels.
#include "driver/assembly.h"
#include "driver/dialogue.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace hv::driver {
namespace {

TEST(CambridgeCellName, SkyPositionRoundedToFiveDegrees) {
    EXPECT_EQ(cambridge_cell_name(12.4f, -7.6f), "   10 -10");
    EXPECT_EQ(cambridge_cell_name(-12.5f, 2.4f), "  -15   0");
}

TEST(HighResolutionLevel, TenthsOfAnAuAboveTheSourceSurface) {
    const float rrs = 0.06978609f;
    EXPECT_EQ(hr_level(rrs, rrs), 1);
    EXPECT_EQ(hr_level(0.0f, rrs), 1);
    EXPECT_EQ(hr_level(1.0f, rrs), 10);  // nint(9.30) + 1
    EXPECT_EQ(hr_level(3.0f, rrs), 30);  // nint(29.30) + 1
    EXPECT_EQ(hr_level(5.0f, rrs), 31);  // at most 31
    EXPECT_EQ(hr_level(0.5f, 0.25f), 4); // nint(2.5) rounds away from zero
}

TEST(DistanceAu, SolarRadiiAndTheSolarSurface) {
    EXPECT_FLOAT_EQ(distance_au(-15.0f), 15.0f * 0.004652406f);
    EXPECT_FLOAT_EQ(distance_au(0.0f), 0.004652406f);
    EXPECT_FLOAT_EQ(distance_au(0.001f), 0.004652406f);
    EXPECT_FLOAT_EQ(distance_au(0.5f), 0.5f);
}

// One kind's observations with their flags and deviations, a few entries
// long: what the screening and the working set are handed of the run.
struct SmallSet {
    static constexpr int capacity = 8;
    tomography::ObsSet obs{capacity};
    tomography::ObsColumn<std::int32_t> NBS{capacity};
    tomography::ObsColumn<float> SSIG{capacity};
    int NL = 0, N_IN = 0;
    ScreenedSet screened() { return {obs, NBS, SSIG, NL, N_IN}; }
};

class Screening : public ::testing::Test {
  protected:
    void SetUp() override { util::set_console_out(&out); }
    void TearDown() override { util::set_console_out(nullptr); }

    void velocity(int n, const char* name, int iyr, double doy, float v) {
        auto& s = V.obs;
        s.src(n) = name;
        s.iyrs(n) = iyr;
        s.doys8(n) = doy;
        s.vobs(n) = v;
    }
    void screen() { screen_observations(p, d, period, V.screened(), G.screened()); }

    RunParameters p;
    DialogueVars d;
    Period period;
    SmallSet V, G; // the velocity set and the g-level staging set
    std::ostringstream out;
};

TEST_F(Screening, ForecastCutOffRemovesLaterYearsAndYearZero) {
    d.BFORECAST = true;
    period.XMJD = 51725.5; // 2000 June 30, 12 UT: day 182.5
    velocity(1, "SRC1     ", 2000, 100.0, 400.0f);
    velocity(2, "SRC2     ", 2000, 150.0, 1300.0f); // above VLIMM
    velocity(3, "SRC3     ", 2000, 182.25, 500.0f);
    velocity(4, "SRC4     ", 2001, 10.0, 450.0f); // next year, smaller day
    velocity(5, "SRC5     ", 0, 50.0, 450.0f);    // no year
    velocity(6, "SRC6     ", 2000, 182.75, 450.0f);
    V.NL = 6;
    screen();
    const int expected[] = {1, 0, 1, 0, 0, 0};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(V.NBS(n), expected[n - 1]) << n;
        if (expected[n - 1] == 0) {
            EXPECT_EQ(V.obs.vobs(n), util::badr4()) << n;
        }
    }
    EXPECT_EQ(out.str(), "The Forecast cut-off time is DOY  182.5000 of 2000\n"
                         "NLG, NLV, N_ING, N_INV         0         6         0         0\n"
                         "The last valid IPS velocity LOS was SRC3      on  182.2500 of 2000\n");
}

TEST_F(Screening, GLevelsScaledBeforeTheLimits) {
    p.GLIMF = 2.0f;
    auto& g = G.obs;
    const float values[] = {0.05f, 0.15f, 1.9f, 2.1f};
    for (int n = 1; n <= 4; ++n) g.gobs(n) = values[n - 1];
    G.NL = 4;
    // In-situ densities behind them: the 1 AU limits 0.01..100.
    g.gobs(5) = 0.005f;
    g.gobs(6) = 150.0f;
    g.gobs(7) = 7.0f;
    G.N_IN = 3;
    d.BDINSITU = true;
    screen();
    const int expected[] = {0, 1, 1, 0, 0, 0, 1};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(G.NBS(n), expected[n - 1]) << n;
    EXPECT_FLOAT_EQ(g.gobs(2), 0.3f);
    EXPECT_FLOAT_EQ(g.gobs(7), 7.0f);
    EXPECT_EQ(out.str(), "NLG, NLV, N_ING, N_INV         4         0         3         0\n"
                         "The 1 AU upper limit of the in-situ density is: 100.000\n"
                         "The 1 AU lower limit of the in-situ density is:   0.010\n");
}

TEST_F(Screening, CambridgeCellsReversedInSituKeptBehind) {
    d.IGSOURCE = gsource::CAMBRIDGE;
    auto& s = G.obs;
    for (int n = 1; n <= 5; ++n) {
        s.xc(n) = static_cast<float>(n);
        s.gobs(n) = 10.0f * static_cast<float>(n);
        s.src(n) = "insitu";
        G.NBS(n) = n == 1 ? 0 : 1;
    }
    s.xll(1) = 12.4f;
    s.xdl(1) = -7.6f;
    G.NL = 3;
    G.N_IN = 2;
    tomography::ObsSet w(SmallSet::capacity);
    fill_glevel_working_set(d, s, G.NL, G.N_IN, w, G.NBS);
    const float xc[] = {3, 2, 1, 4, 5};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(w.xc(n), xc[n - 1]) << n;
    EXPECT_EQ(w.gobs(3), 10.0f);
    EXPECT_EQ(w.src(3), "   10 -10");
    EXPECT_EQ(w.src(4), "insitu");
    // The flag of the first cell moves with it.
    EXPECT_EQ(G.NBS(3), 0);
    EXPECT_EQ(G.NBS(1), 1);
}

} // namespace
} // namespace hv::driver
