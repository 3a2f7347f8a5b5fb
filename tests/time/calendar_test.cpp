// Julian dates across the 1582 reform, day-of-year <-> month and day, and the
// stops of date_doy.
#include "time/calendar.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <string>

using hv::time::date_doy;
using hv::time::DateDoy;
using hv::time::julian;
using hv::time::julian8;
using hv::time::JulianMode;

// The two directions of one kind of day count.
struct Count {
    // The mode that julian takes to turn a year and day-of-year into this count; to_date is the
    // mode for the reverse direction.
    JulianMode from_date;
    JulianMode to_date;
};
// The cases at 2000 day 1.5 give 2451545.0, 51544.5 and 0.5 for one instant, so the MJD count is
// the JD less 2400000.5 and the 2000 count is the JD less 2451544.5.
constexpr Count kJd{JulianMode::jd_from_date, JulianMode::date_from_jd};
constexpr Count kMjd{JulianMode::mjd_from_date, JulianMode::date_from_mjd};
constexpr Count kDays2000{JulianMode::days2000_from_date, JulianMode::date_from_days2000};

// One instant written two ways: the year with a fractional day-of-year, and its value in the
// count. Day 1.0 is the start of January 1 (JD 2451544.5 in 2000), so 1.5 is noon.
struct JulianCase {
    Count count;
    int iyr;
    float doy;
    double xjd;
};

class JulianTest : public ::testing::TestWithParam<JulianCase> {};

// First the date goes to the count and must give xjd exactly. Then the expected count goes back to
// a date, and year, day and count must all return unchanged. yr, the epoch in Julian years, must
// match what the forward call gave.
TEST_P(JulianTest, YearDayToCountAndBack) {
    const auto c = GetParam();
    int iyr = c.iyr;
    float doy = c.doy;
    double xjd = 0.0, yr = 0.0;
    julian(c.count.from_date, iyr, doy, xjd, yr);
    EXPECT_DOUBLE_EQ(xjd, c.xjd);

    int back_yr = 0;
    float back_doy = 0.0f;
    double count = c.xjd, yr_back = 0.0;
    // In the reverse direction the count is read from the fourth argument and the year and day are
    // filled; the count must not be altered.
    julian(c.count.to_date, back_yr, back_doy, count, yr_back);
    EXPECT_EQ(back_yr, c.iyr);
    EXPECT_FLOAT_EQ(back_doy, c.doy);
    EXPECT_DOUBLE_EQ(count, c.xjd);
    EXPECT_DOUBLE_EQ(yr_back, yr);
}

// Day 277 and day 278 of 1582 are one JD apart, 2299159.5 and 2299160.5, yet they are October 4
// and October 15 in DateDoyTest, so the count stays continuous across the dropped dates. 1582 day
// 1 to 1583 day 1 spans 2299238.5 - 2298883.5 = 355 days. 1500 and 1900 cover century years on
// either side of the reform.
INSTANTIATE_TEST_SUITE_P(
    Calendar, JulianTest,
    ::testing::Values(
        JulianCase{kJd, 2000, 1.5f, 2451545.0}, JulianCase{kMjd, 2000, 1.5f, 51544.5},
        JulianCase{kDays2000, 2000, 1.5f, 0.5}, JulianCase{kJd, 2000, 1.0f, 2451544.5},
        JulianCase{kJd, 1582, 278.0f, 2299160.5}, JulianCase{kJd, 1582, 277.0f, 2299159.5},
        JulianCase{kJd, 1583, 1.0f, 2299238.5}, JulianCase{kJd, 1582, 1.0f, 2298883.5},
        JulianCase{kJd, 1581, 336.0f, 2298853.5}, JulianCase{kJd, 1500, 60.0f, 2268991.5},
        JulianCase{kJd, 1996, 366.0f, 2450448.5}, JulianCase{kJd, 1900, 365.0f, 2415384.5}));

// Day 1.5 of 2000 is epoch 2000.0. Day 1.5 of 2100 lies 36525 days later (25 leap days in the
// century), so it is 2000 + 36525 / 365.25 = 2100.0.
TEST(Julian, EpochInJulianYears) {
    int iyr = 2000;
    float doy = 1.5f;
    double xjd = 0.0, yr = 0.0;
    julian(JulianMode::jd_from_date, iyr, doy, xjd, yr);
    EXPECT_DOUBLE_EQ(yr, 2000.0);
    iyr = 2100;
    julian(JulianMode::jd_from_date, iyr, doy, xjd, yr);
    EXPECT_DOUBLE_EQ(yr, 2000.0 + 36525.0 / 365.25);
}

// Every day from 1200 to 2500 converts to a Julian date and back to itself,
// and consecutive days are one day apart: no day is lost or counted twice,
// also not around the reform and the century years.
TEST(Julian, DayCountIsContinuousAndInvertible) {
    // 0.0 marks that no day has been converted yet, so the step check skips the first day.
    double previous = 0.0;
    for (int iyr = 1200; iyr <= 2500; ++iyr) {
        const int n = hv::time::days_in_year(iyr);
        for (int day = 1; day <= n; ++day) {
            int y = iyr;
            // The quarter day makes the round trip keep the fraction, not only whole days; julian8
            // is the twin that takes a double day.
            double doy = day + 0.25, xjd = 0.0, yr = 0.0;
            julian8(JulianMode::jd_from_date, y, doy, xjd, yr);
            if (previous != 0.0) {
                // ASSERT ends the test at the first bad day rather than reporting one failure for
                // each of the hundreds of thousands of later days.
                ASSERT_DOUBLE_EQ(xjd - previous, 1.0) << iyr << " " << day;
            }
            previous = xjd;
            int y2 = 0;
            double doy2 = 0.0;
            julian8(JulianMode::date_from_jd, y2, doy2, xjd, yr);
            ASSERT_EQ(y2, iyr) << day;
            ASSERT_DOUBLE_EQ(doy2, doy) << iyr;
        }
    }
}

// 1999 has 365 days, so day 366 runs on into 2000 January 1 at 0h, JD 2451544.5, the same value as
// the kJd case for 2000 day 1.0.
TEST(Julian, DayOfYearBeyondTheYearRunsOn) {
    int iyr = 1999;
    float doy = 366.0f;
    double xjd = 0.0, yr = 0.0;
    julian(JulianMode::jd_from_date, iyr, doy, xjd, yr);
    EXPECT_DOUBLE_EQ(xjd, 2451544.5);
}

struct DoyCase {
    int iyr;
    int idoy;
    const char* month;
    int imonth;
    int iday;
};

class DateDoyTest : public ::testing::TestWithParam<DoyCase> {};

// date_from_doy fills the upper-case month name, the month number and the day. The name is then
// lower-cased and sent back through doy_from_date with the month number zeroed. It must give the
// same day-of-year and month number, and the name must be rewritten in upper case.
TEST_P(DateDoyTest, DayOfYearToMonthAndBack) {
    const auto c = GetParam();
    std::string cmonth = "   ";
    int imonth = 0, iday = 0, idoy = c.idoy;
    date_doy(DateDoy::date_from_doy, c.iyr, cmonth, imonth, iday, idoy);
    EXPECT_EQ(cmonth, c.month);
    EXPECT_EQ(imonth, c.imonth);
    EXPECT_EQ(iday, c.iday);

    std::string lower = cmonth;
    // Shifting 'A' to 'a' is only right because the name came back as upper-case letters.
    for (auto& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    int m = 0, d = c.iday, n = 0;
    date_doy(DateDoy::doy_from_date, c.iyr, lower, m, d, n);
    EXPECT_EQ(n, c.idoy);
    EXPECT_EQ(m, c.imonth);
    EXPECT_EQ(lower, c.month);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, DateDoyTest,
    ::testing::Values(DoyCase{2000, 60, "FEB", 2, 29}, DoyCase{2001, 60, "MAR", 3, 1},
                      DoyCase{1582, 278, "OCT", 10, 15}, DoyCase{1582, 277, "OCT", 10, 4},
                      DoyCase{1582, 355, "DEC", 12, 31}, DoyCase{2001, 300, "OCT", 10, 27},
                      DoyCase{1900, 365, "DEC", 12, 31}, DoyCase{1500, 366, "DEC", 12, 31}));

// 1582 day 278 is converted first. 2001 day 300 must still be October 27, the same as its DoyDay
// case, so the shortened October of 1582 does not carry into the next call.
TEST(DateDoy, YearAfter1582KeepsFullOctober) {
    std::string cmonth;
    int imonth = 0, iday = 0, idoy = 278;
    date_doy(DateDoy::date_from_doy, 1582, cmonth, imonth, iday, idoy);
    idoy = 300;
    date_doy(DateDoy::date_from_doy, 2001, cmonth, imonth, iday, idoy);
    EXPECT_EQ(cmonth, "OCT");
    EXPECT_EQ(iday, 27);
}

// A blank name makes imonth decide: March 1 of 2001 is day 31 + 28 + 1 = 60, and the name is
// filled in.
TEST(DateDoy, BlankNameTakesMonthNumber) {
    std::string cmonth = "   ";
    int imonth = 3, iday = 1, idoy = 0;
    date_doy(DateDoy::doy_from_date, 2001, cmonth, imonth, iday, idoy);
    EXPECT_EQ(cmonth, "MAR");
    EXPECT_EQ(idoy, 60);
}

// imonth says March, but the name "oct" decides: October 15 of 1582 is day 278. The month number
// and the name are both rewritten to match.
TEST(DateDoy, NameWinsOverMonthNumber) {
    std::string cmonth = "oct";
    int imonth = 3, iday = 15, idoy = 0;
    date_doy(DateDoy::doy_from_date, 1582, cmonth, imonth, iday, idoy);
    EXPECT_EQ(idoy, 278);
    EXPECT_EQ(imonth, 10);
    EXPECT_EQ(cmonth, "OCT");
}

struct DoyStop {
    DateDoy id;
    int iyr;
    const char* month;
    int imonth;
    int iday;
    int idoy;
    const char* message;
};

class DateDoyStop : public ::testing::TestWithParam<DoyStop> {};

// Each bad input runs inside a lambda. stops_with must see the run end with status 2, and the
// anchored pattern requires the message to be the only output line.
TEST_P(DateDoyStop, EndsRunWithMessageOnly) {
    const auto c = GetParam();
    auto run = [&c] {
        std::string cmonth = c.month;
        int imonth = c.imonth, iday = c.iday, idoy = c.idoy;
        date_doy(c.id, c.iyr, cmonth, imonth, iday, idoy);
    };
    EXPECT_TRUE(hv::testing::stops_with(run, 2, std::string("^") + c.message + "\n$"));
}

// DateDoy 2 lies outside the two named directions. February 29 2001 is not a leap day. October 5
// and October 14 of 1582 fall between October 4 and October 15. Day 366 of 2001, day 0, and day
// 356 of 1582 (a 355-day year) are out of range.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateDoyStop,
    ::testing::Values(
        DoyStop{static_cast<DateDoy>(2), 2000, "JAN", 1, 1, 1, "DATE_DOY: invalid ID"},
        DoyStop{DateDoy::doy_from_date, 2000, "XYZ", 13, 1, 0, "DATE_DOY: invalid month"},
        DoyStop{DateDoy::doy_from_date, 2001, "FEB", 0, 29, 0, "DATE_DOY: invalid iDay"},
        DoyStop{DateDoy::doy_from_date, 1582, "oct", 0, 5, 0,
                "DATE_DOY: date in gap between calendars"},
        DoyStop{DateDoy::doy_from_date, 1582, "OCT", 0, 14, 0,
                "DATE_DOY: date in gap between calendars"},
        DoyStop{DateDoy::date_from_doy, 2001, "", 0, 0, 366, "DATE_DOY: invalid iDoy"},
        DoyStop{DateDoy::date_from_doy, 2000, "", 0, 0, 0, "DATE_DOY: invalid iDoy"},
        DoyStop{DateDoy::date_from_doy, 1582, "", 0, 0, 356, "DATE_DOY: invalid iDoy for 1582"}));

// Offsets 0 and 7 are read at two moments; their Julian dates must differ by 7 hours. The
// 0.02-hour tolerance, some 72 seconds, allows for the clock advancing between the calls.
TEST(Local2ut, OffsetMovesClockTimeByHours) {
    int y0 = 0, y1 = 0;
    float d0 = 0.0f, d1 = 0.0f;
    hv::time::local2ut(0, y0, d0);
    hv::time::local2ut(7, y1, d1);
    double j0 = 0.0, j1 = 0.0, yr = 0.0;
    julian(JulianMode::jd_from_date, y0, d0, j0, yr);
    julian(JulianMode::jd_from_date, y1, d1, j1, yr);
    EXPECT_NEAR((j1 - j0) * 24.0, 7.0, 0.02); // the clock may tick between the calls
}
