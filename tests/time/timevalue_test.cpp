// Time values: standard form, origins and units, calendar conversions,
// templates, rounding and the day-of-week and month names.
#include "time/timevalue.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

using namespace hv::time;

namespace {
class TimeValues : public ::testing::Test {
  protected:
    // Builds a time value from a year, a day of the year and the units into that day. It calls
    // time2ydoy in mode 1, which fills t, as time2ymd(1, ...) does further down. The default
    // origin is kOrigin2000, under which ydoy(2000, 1, 0) is {0, 0}.
    static TimeValue ydoy(int iyr, int doy, int units, const TimeOrigin& o = kOrigin2000) {
        TimeValue t{};
        DayUnits doyt{doy, units};
        time2ydoy(1, t, iyr, doyt, o);
        return t;
    }
};

// Units per day of the program's own origin, as time2units() reports, so half of it, 43200000, is
// noon.
constexpr int kDay = 86400000;
} // namespace

// In standard form the units lie in [0, kDay) and whole days are carried into the first member.
// For example, {-5, 2 * kDay + 7} loses two days of units and gains them as days, giving {-3, 7},
// while {2, -kDay - 1} borrows two days, giving {0, kDay - 1}.
TEST_F(TimeValues, StandardFormCarriesWholeDays) {
    struct Case {
        TimeValue in, out;
    } cases[] = {{{0, kDay}, {1, 0}},
                 {{0, -1}, {-1, kDay - 1}},
                 {{3, -kDay}, {2, 0}},
                 {{2, -kDay - 1}, {0, kDay - 1}},
                 {{-5, 2 * kDay + 7}, {-3, 7}}};
    for (const auto& c : cases) {
        TimeValue t{};
        time2standardize(c.in, t);
        EXPECT_EQ(t, c.out) << c.in[0] << "," << c.in[1];
    }
    // The results come back in standard form: {1, kDay - 1} plus {0, 2} is {1, kDay + 1}, which
    // becomes {2, 1}. time2delta takes the second argument from the first, so {0, 0} minus {0, 1}
    // is {0, -1}, which becomes {-1, kDay - 1}.
    TimeValue sum{}, diff{};
    time2add({1, kDay - 1}, {0, 2}, sum);
    EXPECT_EQ(sum, (TimeValue{2, 1}));
    time2delta({0, 0}, {0, 1}, diff);
    EXPECT_EQ(diff, (TimeValue{-1, kDay - 1}));
}

TEST_F(TimeValues, PlainCountsOfUnits) {
    TimeValue t{};
    // A plain count is split into whole days and the rest: 90000000 = 1 * 86400000 + 3600000.
    time1to2(90000000, t);
    EXPECT_EQ(t, (TimeValue{1, 3600000}));
    int n = 0;
    time2to1({1, 3600000}, n);
    EXPECT_EQ(n, 90000000);
}

TEST_F(TimeValues, YearDayAndFixedOrigins) {
    const TimeValue t = ydoy(2000, 1, 0);
    EXPECT_EQ(t, (TimeValue{0, 0}));
    TimeValue jd{}, mjd{}, back{};
    // Midnight starting 2000 January 1 is JD 2451544.5, held as day 2451544 plus half a day of
    // units.
    time2jd(0, t, jd);
    EXPECT_EQ(jd, (TimeValue{2451544, 43200000})); // JD 2451544.5
    time2jd(1, jd, back);
    EXPECT_EQ(back, t);
    // Noon of that day is MJD 51544.5.
    time2mjd(0, ydoy(2000, 1, 43200000), mjd);
    EXPECT_EQ(mjd, (TimeValue{51544, 43200000}));

    // Day counts are continuous across the reform of 1582.
    EXPECT_EQ(ydoy(1582, 278, 0)[0] - ydoy(1582, 277, 0)[0], 1);
    // Day 355 of 1582 is followed directly by 1583 day 1, so that year has 355 days here.
    EXPECT_EQ(ydoy(1583, 1, 0)[0] - ydoy(1582, 355, 0)[0], 1);
    TimeValue reform = ydoy(1582, 278, 0);
    time2jd(0, reform, jd);
    // Day 278 of 1582 is October 15, as the year-month-day test confirms, and its midnight is JD
    // 2299160.5.
    EXPECT_EQ(jd, (TimeValue{2299160, 43200000}));
}

TEST_F(TimeValues, OtherOriginsAndUnits) {
    // The third member of an origin is its units per day, as time2units shows. The MJD origin
    // starts 51544 days before 2000 day 1.
    const TimeOrigin mjd = time2setoriginmjd(1000);
    EXPECT_EQ(mjd, (TimeOrigin{-51544, 0, 1000}));
    EXPECT_EQ(time2units(mjd), 1000);
    // Counted from the MJD origin a time value is the MJD.
    EXPECT_EQ(ydoy(2000, 1, 500, mjd), (TimeValue{51544, 500}));
    // Making an origin leaves the program's own one as it is.
    EXPECT_EQ(ydoy(2000, 1, 500), (TimeValue{0, 500}));
    EXPECT_EQ(time2units(), kDay);

    const TimeOrigin jd = time2setoriginjd(1000);
    EXPECT_EQ(jd, (TimeOrigin{-2451545, 500, 1000}));
    // With 1000 units per day, 500 units is noon, and noon of 2000 January 1 is exactly JD
    // 2451545.0.
    EXPECT_EQ(ydoy(2000, 1, 500, jd), (TimeValue{2451545, 0}));
    // Zero units leaves the origin unchanged.
    EXPECT_EQ(time2changeunits(0, jd), jd);

    // A zero argument gives the default kDay units.
    EXPECT_EQ(time2setorigin2000(0), (TimeOrigin{0, 0, kDay}));
    TimeOrigin held = jd, o{};
    time2putorigin(mjd, held);
    time2getorigin(o, held);
    EXPECT_EQ(o, mjd);
    // Without a holder, time2getorigin returns the program's own origin. It is still the 2000
    // origin with kDay units after all the set calls above, which only return origins.
    time2getorigin(o);
    EXPECT_EQ(o, (TimeOrigin{0, 0, kDay}));

    const TimeOrigin seconds = time2changeunits(86400, time2setorigin2000(0));
    EXPECT_EQ(seconds, (TimeOrigin{0, 0, 86400}));
    TimeValue t = ydoy(2000, 1, 43200, seconds);
    Hms hms{};
    time2hms(0, t, hms, seconds);
    EXPECT_EQ(hms, (Hms{12, 0, 0, 0}));
    // The fixed origins are counted in the units of the origin they meet.
    TimeValue tjd{};
    time2jd(0, ydoy(2000, 1, 0, seconds), tjd, seconds);
    // 43200 is half of the 86400 units per day of this origin.
    EXPECT_EQ(tjd, (TimeValue{2451544, 43200}));
}

// Units are rescaled from u1 per day to u2 per day and the day is left alone. Halves round away
// from zero: 1 of 4 becomes 0.5 of 2 and rounds to 1, and 3 of 4 becomes 1.5 and rounds to 2.
// 3599999 ms is just under one hour, so it rounds to 1.
TEST_F(TimeValues, ConvertUnitsRoundsHalvesAway) {
    struct Case {
        int u1, u2, units, out;
    } cases[] = {{1000, kDay, 500, 43200000},
                 {kDay, 1000, 43200000, 500},
                 {4, 2, 1, 1},
                 {4, 2, 3, 2},
                 {5, 5, 3, 3},
                 {kDay, 24, 3599999, 1}};
    for (const auto& c : cases) {
        TimeValue t{};
        time2convertunits(c.u1, c.u2, {7, c.units}, t);
        EXPECT_EQ(t, (TimeValue{7, c.out})) << c.u1 << "->" << c.u2;
    }
}

TEST_F(TimeValues, DaysAndHoursMinutesSeconds) {
    TimeValue t{10, 43200000};
    double days = 0.0;
    // Mode 0 gives fractional days: 10 + 43200000 / kDay = 10.5.
    time2day8(0, t, days);
    EXPECT_DOUBLE_EQ(days, 10.5);
    days = -0.25;
    time2day8(1, t, days);
    // Mode 1 goes the other way: -0.25 days is day -1 plus 0.75 * kDay = 64800000.
    EXPECT_EQ(t, (TimeValue{-1, 64800000}));
    float days4 = 2.75f;
    time2day(1, t, days4);
    EXPECT_EQ(t, (TimeValue{2, 64800000}));

    // 3723004 ms is 1 h 2 min 3 s 4 ms.
    TimeValue clock{0, 3723004};
    Hms hms{};
    time2hms(0, clock, hms);
    EXPECT_EQ(hms, (Hms{1, 2, 3, 4}));
    Hms in{25, 0, 0, 1};
    time2hms(1, clock, in);
    // Reading in 25 hours carries one day into the day count.
    EXPECT_EQ(clock, (TimeValue{1, 3600001}));

    // Units of whole hours leave minutes and seconds 0.
    const TimeOrigin hourly = time2changeunits(24);
    TimeValue hours{0, 5};
    time2hms(0, hours, hms, hourly);
    EXPECT_EQ(hms, (Hms{5, 0, 0, 0}));
}

TEST_F(TimeValues, JulianEpochs) {
    TimeValue t{0, 43200000};
    double epoch = 0.0;
    // Mode 0 gives the Julian epoch, 2000.0 at noon of 2000 January 1.
    time2jepoch(0, t, epoch);
    EXPECT_DOUBLE_EQ(epoch, 2000.0);
    // Modes 2 and 3 count years from 2000, so the same time gives 0.0.
    time2jepoch(2, t, epoch);
    EXPECT_DOUBLE_EQ(epoch, 0.0);
    epoch = 2001.0;
    time2jepoch(1, t, epoch);
    // A Julian year is 365.25 days, so noon plus 365.25 days is day 365 with 43200000 + 21600000 =
    // 64800000 units.
    EXPECT_EQ(t, (TimeValue{365, 64800000}));
    epoch = 1.0;
    time2jepoch(3, t, epoch);
    EXPECT_EQ(t, (TimeValue{365, 64800000}));
}

TEST_F(TimeValues, YearMonthDay) {
    TimeValue t{};
    int iyr = 1582, imon = 10;
    DayUnits dayt{15, 7};
    // The input carries the day of the month together with the units into that day.
    time2ymd(1, t, iyr, imon, dayt);
    EXPECT_EQ(t, ydoy(1582, 278, 7));
    int y = 0, m = 0;
    DayUnits back{};
    time2ymd(0, t, y, m, back);
    EXPECT_EQ(y, 1582);
    EXPECT_EQ(m, 10);
    EXPECT_EQ(back, (DayUnits{15, 7}));
    TimeValue leap = ydoy(2000, 60, 0);
    time2ymd(0, leap, y, m, back);
    EXPECT_EQ(m, 2);
    // Day 60 of the leap year 2000 is February 29.
    EXPECT_EQ(back[0], 29);
}

// A date that time2ymd must reject, together with the whole message it must end the run with.
struct YmdStop {
    int iyr, imon, iday;
    const char* message;
};

class TimeValueStop : public ::testing::TestWithParam<YmdStop> {};

TEST_P(TimeValueStop, InvalidDateEndsRun) {
    const auto c = GetParam();
    auto run = [&c] {
        TimeValue t{};
        int iyr = c.iyr, imon = c.imon;
        DayUnits dayt{c.iday, 0};
        time2ymd(1, t, iyr, imon, dayt);
    };
    // The ^ and \n$ anchors require the output to be exactly the message plus a newline.
    EXPECT_TRUE(hv::testing::stops_with(run, 2, std::string("^") + c.message + "\n$"));
}

// The cases are month 13, February 29 in the non-leap year 2001, day 0, and October 10, 1582,
// which falls in the days skipped between the calendars.
INSTANTIATE_TEST_SUITE_P(TimeValues, TimeValueStop,
                         ::testing::Values(YmdStop{2001, 13, 1, "Time2YMD: invalid month"},
                                           YmdStop{2001, 2, 29, "Time2YMD: invalid day of month"},
                                           YmdStop{2001, 4, 0, "Time2YMD: invalid day of month"},
                                           YmdStop{1582, 10, 10,
                                                   "Time2YMD: date in gap between calendars"}));

// A known name expands to its template and keeps any suffix after it. The empty name gives the YMD
// template, and text that names no template is returned as it stands.
TEST_F(TimeValues, TemplatesByName) {
    EXPECT_EQ(time2template(""), "YYYY/MN/DD hh:mm:ss");
    EXPECT_EQ(time2template("YMD.fff"), "YYYY/MN/DD hh:mm:ss.fff");
    EXPECT_EQ(time2template("YDOY"), "YYYY/DOY hh:mm:ss");
    EXPECT_EQ(time2template("KOVI.txt"), "YYYY_DOY_hhmmss.txt");
    EXPECT_EQ(time2template("hh:mm"), "hh:mm");
}

TEST_F(TimeValues, WritesTemplates) {
    const TimeValue t{0, 3723004};
    EXPECT_EQ(time2str("YMD", t), "2000/01/01 01:02:03");
    EXPECT_EQ(time2str("YMD.fff", t), "2000/01/01 01:02:03.004");
    // 45296000 ms is 12:34:56.
    EXPECT_EQ(time2str("KOVI", ydoy(1998, 123, 45296000)), "1998_123_123456");
    EXPECT_EQ(time2str("YY MON DD DOY", ydoy(1999, 365, 0)), "99 DEC 31 365");
    EXPECT_EQ(time2str("IJD|RJD|JEPOCH", {0, 43200000}), "2451545|2451545.0000|2000.0000");
    // Rounding to the written digits carries into the seconds and the date.
    EXPECT_EQ(time2str("YMD.ff", ydoy(1999, 365, kDay - 4)), "2000/01/01 00:00:00.00");
    // Units no finer than seconds leave runs of f as they stand.
    EXPECT_EQ(time2str("hh:mm:ss.fff", {0, 3723}, time2changeunits(86400)), "01:02:03.fff");
}

// Two-digit years below 50 fall in the 2000s and 50 or above in the 1900s. Month names are read
// without regard to case. Fields that are not read take year 2000 and month 1. In the last case
// the year and day read after the Julian day decide the result.
TEST_F(TimeValues, ReadsTemplates) {
    struct Case {
        const char* name;
        const char* text;
        TimeValue expected;
    } cases[] = {
        {"YDOY", "1998/123 12:00:00", ydoy(1998, 123, 43200000)},
        {"YMD.fff", "2000/01/01 01:02:03.004", {0, 3723004}},
        {"YY", "49", ydoy(2049, 1, 0)},
        {"YY", "51", ydoy(1951, 1, 0)},
        {"YYYY MON DD", "1582 oct 15", ydoy(1582, 278, 0)},
        {"DD hh", "05 06", ydoy(2000, 5, 6 * 3600000)},
        {"hh:mm", "01:30", {0, 5400000}},
        {"IJD YYYY/DOY", "2451545 2001/002", ydoy(2001, 2, 0)},
    };
    for (const auto& c : cases) {
        TimeValue t{};
        time2split(c.name, c.text, t);
        EXPECT_EQ(t, c.expected) << c.name << " " << c.text;
    }
}

TEST(TimeValueSplit, UnreadableFieldEndsRun) {
    auto run = [] {
        TimeValue t{};
        time2split("YDOY", "1998/1x3 12:00:00", t);
    };
    EXPECT_TRUE(hv::testing::stops_with(
        run, 4, "^%Time2Split-F-Read, cannot read DOY from '1998/1x3 12:00:00'\n$"));
}

TEST_F(TimeValues, RoundsToIntervals) {
    TimeValue t{};
    // The interval is given as hours, minutes, seconds and milliseconds, and the time rounds to
    // the nearest multiple of it. 12:34:56 goes to 13:00, the 24-hour interval pushes it to the
    // next day, and 23:40 on the last day of 2000 goes to 2001.
    time2round({1, 0, 0, 0}, ydoy(2000, 10, (12 * 3600 + 34 * 60 + 56) * 1000), t);
    EXPECT_EQ(time2str("YDOY", t), "2000/010 13:00:00");
    time2round({24, 0, 0, 0}, ydoy(2000, 10, (12 * 3600 + 34 * 60 + 56) * 1000), t);
    EXPECT_EQ(time2str("YDOY", t), "2000/011 00:00:00");
    time2round({1, 0, 0, 0}, ydoy(2000, 366, (23 * 3600 + 40 * 60) * 1000), t);
    EXPECT_EQ(time2str("YDOY", t), "2001/001 00:00:00");
    // 7 min 29 s is under half of 15 minutes, so it rounds down.
    time2round({0, 15, 0, 0}, ydoy(2000, 10, (7 * 60 + 29) * 1000), t);
    EXPECT_EQ(time2str("YDOY", t), "2000/010 00:00:00");
}

TEST_F(TimeValues, DayOfWeekAndMonthNames) {
    EXPECT_EQ(time2dow(ydoy(2000, 1, 0)), "SAT");
    EXPECT_EQ(time2dow(ydoy(1999, 365, kDay - 1)), "FRI");
    EXPECT_EQ(time2dow(ydoy(1582, 278, 0)), "FRI"); // October 15, 1582
    // The day before the reform is a Thursday and the first Gregorian day, ten dates later, is the
    // next day, a Friday.
    EXPECT_EQ(time2dow(ydoy(1582, 277, 0)), "THU"); // October 4, 1582
    EXPECT_EQ(time2monthstr(0), "JAN");
    EXPECT_EQ(time2monthstr(7), "JUL");
    // Month numbers outside 1 to 12 are clamped to the nearest month.
    EXPECT_EQ(time2monthstr(13), "DEC");
    // Month names match without regard to case, and an unknown name gives 0.
    EXPECT_EQ(time2month("xyz"), 0);
    EXPECT_EQ(time2month("feb"), 2);
    EXPECT_EQ(time2month("DEC"), 12);
}

TEST_F(TimeValues, ClockPlusOffset) {
    TimeValue now{}, later{}, d{};
    time2system(now);
    time2local2ut(-3, later);
    time2delta(later, now, d);
    double days = 0.0;
    time2day8(0, d, days);
    // Local time shifted by the offset lies three hours before the system clock. The 0.01-hour
    // tolerance allows for the clock moving between the two calls.
    EXPECT_NEAR(days * 24.0, -3.0, 0.01);
}
