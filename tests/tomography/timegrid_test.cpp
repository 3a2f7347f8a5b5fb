// mktimes: step counts, the first step one rotation before the centre, the
// turn of the year, the map interval and the filled entries, on the main
// program's JDCar table.
#include "tomography/timegrid.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "util/say.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::tomography;

namespace {

// The table the driver builds at start-up: 2000 rotations from 1985 day 1.0.
struct Table {
    std::vector<double> jdcar = std::vector<double>(NCAR);
    int icar = 0;
    Table() {
        std::ostringstream quiet;
        hv::util::set_console_out(&quiet);
        hv::time::map_tzero(hv::orbits::earth, 1985, 1.0f, 0.01f, NCAR, jdcar.data());
        hv::util::set_console_out(nullptr);
        int iyr = 1985;
        float doy = 1.0f;
        icar = hv::time::n_carrington(hv::orbits::earth, iyr, doy);
    }
};
const Table& table() {
    static const Table t;
    return t;
}

struct GridRun {
    TimeGrid grid;
    int nt = 0;
    std::string console;
};

GridRun run(double mjd, int ntv, float anday = 1.0f, int nmidhr = -9, bool forecast = false,
            int ntfix = 0) {
    const double* jdcar = table().jdcar.data(); // built before the console is captured
    GridRun r;
    r.nt = ntv;
    std::ostringstream out;
    hv::util::set_console_out(&out);
    mktimes(forecast, mjd, nmidhr, anday, NTMAX, XSPAN, NLNG, NCAR, jdcar, ntfix, r.nt, r.grid);
    hv::util::set_console_out(nullptr);
    r.console = out.str();
    return r;
}

double jd_of(int iyr, float doy) {
    double d = doy, xjd = 0.0, yr = 0.0;
    hv::time::julian8(hv::time::JulianMode::jd_from_date, iyr, d, xjd, yr);
    return xjd;
}

// Mean Carrington rotation of a Julian date, good to about 0.01 rotation.
double mean_rotation(double jd) { return 1690.0 + (jd - 2444235.34) / 27.2753; }

// Checks every filled entry against the centre time: the step starts ANDAY
// apart, half a step before the centres, NROT steps before the centre; the
// Earth's Carrington variable at each start; the map interval.
void check_grid(const GridRun& r, double mjd, float anday, int nmidhr, int nrot) {
    const auto& g = r.grid;
    const int nt = r.nt;
    ASSERT_EQ(g.nt, nt);
    const double centre = 2400000.5 + std::round(mjd) + nmidhr / 24.0 + 0.5;
    const double first = centre - nrot * static_cast<double>(anday);
    const float xcmid = g.xcbe(1, 1) + 0.5f * XSPAN;
    EXPECT_NEAR(xcmid * 18.0f, std::round(xcmid * 18.0f), 1e-3f);
    EXPECT_NEAR(float(table().icar) + xcmid, mean_rotation(centre), 1.0 / 36.0 + 0.01);
    EXPECT_DOUBLE_EQ(g.xctend - g.xctbeg, (nt - 1) * static_cast<double>(anday));
    for (int i = 1; i <= nt + 1; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_DOUBLE_EQ(g.xcintd(i), g.xctbeg + (i - 1) * static_cast<double>(anday));
        const double start = first + (i - 1.5) * double(anday);
        EXPECT_NEAR(jd_of(g.iyr(i), g.doy(i)), start, 1e-4);
        EXPECT_NEAR(float(table().icar) + g.xcint(i), mean_rotation(start), 0.015);
        // The continuing day count of the centre belongs to the first step's year.
        EXPECT_NEAR(jd_of(g.iyrb, static_cast<float>(g.xcintd(i))), start + 0.5 * double(anday),
                    1e-3);
        if (i <= nt) {
            EXPECT_EQ(g.xcbe(2, i) - g.xcbe(1, i), XSPAN);
            EXPECT_EQ(g.xcbe(1, i), xcmid - 1.5f);
        }
    }
    EXPECT_EQ(g.xcbe(1, nt + 1), 0.0f);
    EXPECT_EQ(g.xcbe(2, nt + 1), 0.0f);
    for (int i = nt + 2; i <= NTMAX; ++i) {
        EXPECT_EQ(g.xcint(i), 0.0f);
        EXPECT_EQ(g.xcintd(i), 0.0);
        EXPECT_EQ(g.iyr(i), 0);
        EXPECT_EQ(g.doy(i), 0.0f);
    }
}

constexpr double kMjd2004Apr5 = 53100.3; // 2004 day 96

} // namespace

struct StepCase {
    const char* name;
    int ntv;
    float anday;
    bool forecast;
    int ntfix;
    int nt;   // steps
    int nrot; // steps in one rotation before the centre
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class MkTimesSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(MkTimesSteps, CountsSpacingAndStart) {
    const auto& c = GetParam();
    const GridRun r = run(kMjd2004Apr5, c.ntv, c.anday, -9, c.forecast, c.ntfix);
    EXPECT_EQ(r.nt, c.nt);
    EXPECT_EQ(r.console, "");
    check_grid(r, kMjd2004Apr5, c.anday, -9, c.nrot);
}

INSTANTIATE_TEST_SUITE_P(TimeGrid, MkTimesSteps,
                         ::testing::Values(
                             // 44 days, one a step: 27 steps before the centre.
                             StepCase{"Defaults", 44, 1.0f, false, 0, 44, 27},
                             // 22 steps two days apart, the first 28 days before the centre.
                             StepCase{"TwoDays", 44, 2.0f, false, 0, 22, 14},
                             // The limit of 48 steps (27 + 20 + 1) and the even count.
                             StepCase{"LongRequest", 60, 1.0f, false, 0, 48, 27},
                             StepCase{"OddRequest", 47, 1.0f, false, 0, 48, 27},
                             // Forecast mode looks 5 days ahead: limit 33, made even.
                             StepCase{"Forecast", 44, 1.0f, true, 0, 34, 27},
                             // A forced count of 45 becomes 46.
                             StepCase{"Fixed", 44, 1.0f, false, 46, 46, 27}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TimeGrid, TooManyStepsAreReportedAndCut) {
    // 88 half-day steps (limit 96) do not fit the 55-slot axis.
    const GridRun r = run(kMjd2004Apr5, 44, 0.5f);
    EXPECT_EQ(r.console, "Errror! nT = 88   is greater than NTmax-1 = 55\n");
    EXPECT_EQ(r.nt, 54);
    check_grid(r, kMjd2004Apr5, 0.5f, -9, 55);
}

TEST(TimeGrid, StepsAtTheHourFromMidnight) {
    // -9 hours centres the steps on 03:00 UT, 0 on 12:00 UT of the nearest day.
    const GridRun a = run(kMjd2004Apr5, 44, 1.0f, -9);
    EXPECT_EQ(a.grid.iyrb, 2004);
    EXPECT_EQ(a.grid.idaybeg, 366);
    EXPECT_DOUBLE_EQ(a.grid.xctbeg, 96.125 - 27.0);
    EXPECT_FLOAT_EQ(a.grid.doy(1), 68.625f);
    const GridRun b = run(kMjd2004Apr5, 44, 1.0f, 0);
    EXPECT_DOUBLE_EQ(b.grid.xctbeg, 96.5 - 27.0);
    check_grid(b, kMjd2004Apr5, 1.0f, 0, 27);
}

struct YearCase {
    const char* name;
    double mjd;
    int nmidhr;
    int iyrb, idaybeg;
    double xctbeg;
    int wrap;         // first step whose start lies in the following year
    float doy_before; // start of step wrap - 1 (first step's year)
    float doy_wrap;   // start of step wrap (following year)
};

void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }

class MkTimesYear : public ::testing::TestWithParam<YearCase> {};

TEST_P(MkTimesYear, StepsCrossTheTurnOfTheYear) {
    const auto& c = GetParam();
    const GridRun r = run(c.mjd, 44, 1.0f, c.nmidhr);
    const auto& g = r.grid;
    ASSERT_EQ(r.nt, 44);
    EXPECT_EQ(g.iyrb, c.iyrb);
    EXPECT_EQ(g.idaybeg, c.idaybeg);
    EXPECT_DOUBLE_EQ(g.xctbeg, c.xctbeg);
    EXPECT_EQ(g.iyr(c.wrap - 1), c.iyrb);
    EXPECT_FLOAT_EQ(g.doy(c.wrap - 1), c.doy_before);
    EXPECT_EQ(g.iyr(c.wrap), c.iyrb + 1);
    EXPECT_FLOAT_EQ(g.doy(c.wrap), c.doy_wrap);
    EXPECT_EQ(g.iyr(45), c.iyrb + 1);
    EXPECT_GT(g.xcintd(45), c.idaybeg); // the day count goes on past the year's end
    check_grid(r, c.mjd, 1.0f, c.nmidhr, 27);
}

INSTANTIATE_TEST_SUITE_P(
    TimeGrid, MkTimesYear,
    ::testing::Values(
        // Centre 2005 January 5, 03:00: the grid starts in December of the leap year 2004.
        YearCase{"EarlyJanuaryAfterLeapYear", 53375.0, -9, 2004, 366, 344.125, 24, 365.625f,
                 0.625f},
        // Centre 2006 January 5: the year before has 365 days.
        YearCase{"EarlyJanuary", 53740.0, -9, 2005, 365, 343.125, 24, 364.625f, 0.625f},
        // Centre 2004 December 20, 12:00: the step starting on December 31
        // (day 366) stays in 2004, the next one starts on 2005 day 1.
        YearCase{"LateDecemberOfLeapYear", 53359.0, 0, 2004, 366, 328.5, 40, 366.0f, 1.0f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TimeGrid, ReusedGridIsClearedBeyondTheNewSteps) {
    GridRun r = run(kMjd2004Apr5, 44, 0.5f); // 54 steps fill every slot
    int nt = 44;
    std::ostringstream out;
    hv::util::set_console_out(&out);
    mktimes(false, kMjd2004Apr5, -9, 2.0f, NTMAX, XSPAN, NLNG, NCAR, table().jdcar.data(), 0, nt,
            r.grid);
    hv::util::set_console_out(nullptr);
    r.nt = nt;
    EXPECT_EQ(nt, 22);
    check_grid(r, kMjd2004Apr5, 2.0f, -9, 14);
}
