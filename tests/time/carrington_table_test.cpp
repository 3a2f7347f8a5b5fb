// The JDCar table search and the table-relative Carrington variable, driven by
// a model observer whose longitude falls linearly from 360 to 0 degrees in
// 27 days, wrapping at 2001 day 10.3 + 27 k.
#include "time/calendar.h"
#include "time/carrington.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

using namespace hv::time;

namespace {
// The model observer's longitude reaches 0 and jumps back to 360 at day kWrap + kPeriod k of 2001.
constexpr double kWrap = 10.3;
constexpr double kPeriod = 27.0;

// x counts rotations since a wrap, and x - floor(x) lies in [0, 1), so the longitude falls from
// 360 toward 0. For example, doy = 10.3 + 13.5 gives x = 0.5, which is 180 degrees.
float saw(double doy, double wrap) {
    const double x = (doy - wrap) / kPeriod;
    return static_cast<float>(360.0 * (1.0 - (x - std::floor(x))));
}
// float-day and double-day forms with the signatures that map_tzero and xmap_sc_pos, and
// xmap_sc_pos8, call; the year is ignored.
float model(int, float doy) { return saw(doy, kWrap); }
float model8(int, double doy) { return saw(doy, kWrap); }
float late_model(int, float doy) { return saw(doy, kWrap + 1.0); } // wraps a day after the table

// Reference Julian date, through the calendar routine tested separately.
double jd_of(int iyr, double doy) {
    double xjd = 0.0, yr = 0.0;
    julian8(JulianMode::jd_from_date, iyr, doy, xjd, yr);
    return xjd;
}

class CarringtonTable : public ::testing::Test {
  protected:
    // The console is pointed at out_ so that map_tzero's report can be checked. It searches from
    // 2001 day 1.0 for 20 wraps, and the tests hold each entry to the 0.01 passed here.
    void SetUp() override {
        hv::util::set_console_out(&out_);
        map_tzero(model, 2001, 1.0f, 0.01f, 20, table_.data());
        hv::util::set_console_out(nullptr);
    }
    std::ostringstream out_;
    std::vector<double> table_ = std::vector<double>(20);
};
} // namespace

// Entry k must sit at the JD of wrap k, so entry 0 is the first wrap after the start day.
TEST_F(CarringtonTable, FindsEveryWrapWithinPrecision) {
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(table_[k], jd_of(2001, kWrap + kPeriod * k), 0.01) << k;
    const std::string text = out_.str();
    // The report is exactly two lines, the table's first and last entry, each with year, a
    // day-of-year of up to three decimals and a one-decimal JD.
    EXPECT_THAT(text, ::testing::MatchesRegex("%MAP_TZERO-I-JDCar, Start yr 2001, doy "
                                              "[0-9]+(\\.[0-9]{1,3})? \\(JD [0-9]+\\.[0-9]\\)\n"
                                              "%MAP_TZERO-I-JDCar,   End yr 2002, doy "
                                              "[0-9]+(\\.[0-9]{1,3})? \\(JD [0-9]+\\.[0-9]\\)\n"));
    double doy1 = 0.0, jd1 = 0.0, doy2 = 0.0, jd2 = 0.0;
    // The space in the format also matches the newline between the two report lines.
    ASSERT_EQ(std::sscanf(text.c_str(),
                          "%%MAP_TZERO-I-JDCar, Start yr 2001, doy %lf (JD %lf) "
                          "%%MAP_TZERO-I-JDCar,   End yr 2002, doy %lf (JD %lf)",
                          &doy1, &jd1, &doy2, &jd2),
              4);
    EXPECT_NEAR(doy1, kWrap, 0.0055);
    EXPECT_NEAR(jd1, jd_of(2001, kWrap), 0.06);
    // Entry 19 is at 10.3 + 19 × 27 = 523.3 days, past 2001's 365, so it is reported as 2002 day
    // 158.3. The 0.06 JD tolerance is the 0.05 of one-decimal rounding plus the 0.01 search
    // precision.
    EXPECT_NEAR(doy2, kWrap + 19 * kPeriod - 365, 0.0055);
    EXPECT_NEAR(jd2, jd_of(2001, kWrap + 19 * kPeriod), 0.06);
}

// A count of 0 must leave even the first element at -1. A 10-entry table is filled but prints no
// report, unlike the 20-entry one.
TEST(CarringtonTableSmall, ShortTablesAreNotReportedAndEmptyOnesNotTouched) {
    std::ostringstream out;
    hv::util::set_console_out(&out);
    std::vector<double> table(10, -1.0);
    map_tzero(model, 2001, 1.0f, 0.01f, 0, table.data());
    EXPECT_EQ(table[0], -1.0);
    map_tzero(model, 2001, 1.0f, 0.01f, 10, table.data());
    hv::util::set_console_out(nullptr);
    EXPECT_EQ(out.str(), "");
    EXPECT_NEAR(table[9], jd_of(2001, kWrap + 9 * kPeriod), 0.01);
}

// table_[3] is the fourth wrap, and there the variable is 4, so entries are numbered from 1. The
// variable rises 1/27 per day, the model's rate, and 0.02 days later it is 4 + 0.02 / 27.
TEST_F(CarringtonTable, TableRelativeVariable) {
    // A few minutes after entry k the variable is k; half-way it is k + 0.5.
    std::ostringstream out;
    hv::util::set_console_out(&out);
    const float start = static_cast<float>(kWrap + 3 * kPeriod) + 0.02f;
    EXPECT_NEAR(xmap_sc_pos(model, 2001, start, 20, table_.data()), 4.0f + 0.02f / 27.0f, 1e-3f);
    const float half = static_cast<float>(kWrap + 3.5 * kPeriod);
    EXPECT_NEAR(xmap_sc_pos(model, 2001, half, 20, table_.data()), 4.5f, 1e-5f);
    EXPECT_NEAR(xmap_sc_pos8(model8, 2001, kWrap + 3.5 * kPeriod, 20, table_.data()), 4.5f, 1e-5f);
    hv::util::set_console_out(nullptr);
    EXPECT_EQ(out.str(), "");
}

// One day after the last entry, and day 5.0 before the first wrap at 10.3, lie outside the table.
// With bad_value, both forms return badr4 and print nothing.
TEST_F(CarringtonTable, OutsideTableIsBadWhenAskedFor) {
    std::ostringstream out;
    hv::util::set_console_out(&out);
    const double after = kWrap + 19 * kPeriod + 1.0;
    EXPECT_EQ(xmap_sc_pos(model, 2001, static_cast<float>(after), 20, table_.data(),
                          OutsideTable::bad_value),
              hv::util::badr4());
    EXPECT_EQ(xmap_sc_pos8(model8, 2001, 5.0, 20, table_.data(), OutsideTable::bad_value),
              hv::util::badr4());
    hv::util::set_console_out(nullptr);
    EXPECT_EQ(out.str(), "");
}

// Without the last argument, the same times end the run with status 2 and a message naming the
// float or double form.
TEST_F(CarringtonTable, OutsideTableStopsByDefault) {
    auto run4 = [this] {
        xmap_sc_pos(model, 2001, static_cast<float>(kWrap + 19 * kPeriod + 1.0), 20, table_.data());
    };
    auto run8 = [this] { xmap_sc_pos8(model8, 2001, 5.0, 20, table_.data()); };
    EXPECT_TRUE(hv::testing::stops_with(
        run4, 2, "^%XMAP_SC_POS-E-Stop, input time outside range covered by JDCar array\n$"));
    EXPECT_TRUE(hv::testing::stops_with(
        run8, 2, "^%XMAP_SC_POS8-E-Stop, input time outside range covered by JDCar array\n$"));
}

// The late observer wraps at day 11.3, so at 10.8 the table has passed entry 0 while its longitude
// is still some 6.7 degrees, not near 360. The result 1 - lfrac, about 0.98, stays just before
// variable 1, and a warning reports the inconsistent longitude step.
TEST_F(CarringtonTable, LongitudeWrappedOnOtherSideIsFixed) {
    // Half a day after entry 1 the late observer has not wrapped yet.
    std::ostringstream out;
    hv::util::set_console_out(&out);
    const float xc =
        xmap_sc_pos(late_model, 2001, static_cast<float>(kWrap + 0.5), 20, table_.data());
    hv::util::set_console_out(nullptr);
    const float lfrac = late_model(2001, static_cast<float>(kWrap + 0.5)) / 360.0f;
    EXPECT_NEAR(xc, 1.0f - lfrac, 1e-6f);
    EXPECT_THAT(out.str(), ::testing::MatchesRegex(
                               "%XMAP_SC_POS-W-Fix, inconsistency: dHLng =346\\.[0-9]+\n"));
}

// The fraction .25 matches longitude 270 and .75 matches 90. The variable moves opposite to the
// longitude by the shortest arc: 280 is 10 degrees up, 80 is 170 up, and 350 is 100 down, giving
// -10/360, -170/360 and +100/360.
TEST(CarringtonObserver, SeenVariableWrapsShortestWay) {
    EXPECT_FLOAT_EQ(xmap_obs_pos(100.25f, 280.0f), 100.25f - 10.0f / 360.0f);
    EXPECT_FLOAT_EQ(xmap_obs_pos(100.25f, 80.0f), 100.25f - 170.0f / 360.0f);
    EXPECT_FLOAT_EQ(xmap_obs_pos(100.25f, 270.0f), 100.25f);
    EXPECT_FLOAT_EQ(xmap_obs_pos(100.75f, 350.0f), 100.75f + 100.0f / 360.0f);
}

// With an observer that never moves, the iteration cannot settle. time2carrington must end the run
// with status 2 rather than loop.
TEST(CarringtonTimeValue, IterationThatNeverSettlesEndsRun) {
    auto run = [] {
        TimeValue t{};
        int ncar = 1900;
        double xc = 0.5;
        // An observer that never moves: every correction is the same.
        time2carrington([](const TimeValue&, const TimeOrigin&) { return 100.0; }, TimeDir::to_time,
                        t, ncar, xc);
    };
    EXPECT_TRUE(
        hv::testing::stops_with(run, 2, "^%Time2Carrington-E-Iteration, count exceeded\n$"));
}
