// The in-situ readers: the line layout of each spacecraft family, the window
// and velocity selection, the trace-back to the source surface, the files of
// a window across New Year, full arrays and unreadable lines.
#include "readers/insitu.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/sun.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"
#include "util/units.h"

#include "readers/reader_support.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::readers;
using hv::tomography::ObsSet;

namespace {

constexpr int kNcar = 40;
constexpr float kRrs = 0.07f;

// Rotation starts from 2002 on (the Earth's clock), built once.
const std::vector<double>& table() {
    static const std::vector<double> jdcar = hv::testing::quiet_jdcar(2002, 0.0001f, kNcar);
    return jdcar;
}

float xce_of(int iyr, double doy) {
    return hv::time::xmap_sc_pos8(hv::orbits::earth8, iyr, doy, kNcar, table().data(),
                                  hv::time::OutsideTable::bad_value);
}

// One hour written in the layout of each family (independently of the record
// module, so that the columns are checked).
enum class Family { Ace0, Ace2, Wind, Celias };

std::string line_of(Family f, int iyr, int doy, int hour, double v, double n) {
    char buf[160];
    switch (f) {
    case Family::Ace0: {
        std::string cmonth;
        int month = 0, day = 0;
        hv::time::date_doy(hv::time::DateDoy::date_from_doy, iyr, cmonth, month, day, doy);
        std::snprintf(buf, sizeof buf, "%4d%3d%3d%4d%23s%11.1f%11.1f", iyr, month, day, hour, "", n,
                      v);
        break;
    }
    case Family::Ace2:
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%10s%12.4E%24s%12.4E", iyr, doy, hour, "", n, "",
                      v);
        break;
    case Family::Wind:
        std::snprintf(buf, sizeof buf, "%6d%6d%6d%10.1f%20s%10.2f", iyr, doy, hour, v, "", n);
        break;
    case Family::Celias:
        std::snprintf(buf, sizeof buf, "%2d%4d %2d      %8.1f%9.3f", iyr - 2000, doy, hour, v, n);
        break;
    }
    return std::string(buf) + "\n";
}

using VReader = void (*)(hv::util::Units&, std::string_view, int, const double*, float, float,
                         float, float, int, float, int, int, int&, ObsSet&);
using DReader = void (*)(hv::util::Units&, std::string_view, int, const double*, float, float,
                         float, float, int, float, int, int, int, int&, ObsSet&);

struct Reader {
    const char* name; // routine name as in the messages
    Family family;
    VReader v = nullptr;
    DReader d = nullptr;
    const char* letter;
    const char* label;  // data set in the count line
    const char* badcol; // columns of the first field
};

class InSitu : public ::testing::Test {
  protected:
    void SetUp() override { hv::util::set_console_out(&out_); }
    void TearDown() override { hv::util::set_console_out(nullptr); }
    // Runs R over the window XCBEG..XCEND with the default velocity range.
    int run(const Reader& r, const std::string& cwild, float xcbeg, float xcend, int nl,
            ObsSet& set, int nsmax = hv::tomography::NSMAX) {
        int nin = -1;
        if (r.v)
            r.v(units, cwild, kNcar, table().data(), xcbeg, xcend, 1500.0f, 100.0f, 1900, kRrs,
                nsmax, nl, nin, set);
        else
            r.d(units, cwild, kNcar, table().data(), xcbeg, xcend, 1500.0f, 100.0f, 1900, kRrs,
                nsmax, nsmax, nl, nin, set);
        return nin;
    }
    std::string output() const { return out_.str(); }

    hv::testing::TempDir dir;
    hv::util::Units units;

  private:
    std::ostringstream out_;
};

std::string said(const std::string& tag, const std::string& sev, const std::string& code,
                 const std::string& text) {
    std::string s;
    for (const auto& l : hv::util::say_lines(tag, sev, code, text)) s += l + "\n";
    return s;
}

const Reader kReaders[] = {
    {"readace8_v", Family::Ace0, readace8_v, nullptr, "A", "ACE L0", "1-4"},
    {"readace8_d", Family::Ace0, nullptr, readace8_d, "A", "ACE L0", "1-4"},
    {"readace28_v", Family::Ace2, readace28_v, nullptr, "A", "ACE L2", "1-4"},
    {"readace28_d", Family::Ace2, nullptr, readace28_d, "A", "ACE L2", "1-4"},
    {"readWind8_v", Family::Wind, readwind8_v, nullptr, "W", "Wind", "1-6"},
    {"readWind8_d", Family::Wind, nullptr, readwind8_d, "W", "Wind", "1-6"},
    {"readCELIAS8_v", Family::Celias, readcelias8_v, nullptr, "C", "CELIAS", "1-2"},
    {"readCELIAS8_d", Family::Celias, nullptr, readcelias8_d, "C", "CELIAS", "1-2"},
};

} // namespace

class InSituFamily : public InSitu, public ::testing::WithParamInterface<Reader> {};

// Each family's layout in one file: two hours in the window, one at the
// velocity limit; one too slow, one outside the window and one unreadable line.
TEST_P(InSituFamily, ReadsItsLayoutAndSelectsWindowAndVelocity) {
    const Reader& r = GetParam();
    const std::string file = dir.write(
        "sc2003.dat",
        line_of(r.family, 2003, 180, 12, 400.0, 5.5) + line_of(r.family, 2003, 180, 13, 99.9, 6.0) +
            line_of(r.family, 2003, 100, 0, 450.0, 7.0) + "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n" +
            line_of(r.family, 2003, 181, 23, 1500.0, 0.5));
    const float xcbeg = xce_of(2003, 175.0), xcend = xce_of(2003, 185.0);
    ObsSet set;
    const int nin = run(r, dir / "sc????.dat", xcbeg, xcend, 2, set);

    ASSERT_EQ(nin, 2);
    EXPECT_EQ(set.src(3), std::string(r.letter) + " 3 62912"); // 2003 June 29, 12 UT
    EXPECT_EQ(set.src(4), std::string(r.letter) + " 3 63023");
    EXPECT_EQ(set.iyrs(4), 2003);
    EXPECT_DOUBLE_EQ(set.doys8(4), 181.0 + 23.0 / 24.0);
    if (r.v) {
        EXPECT_FLOAT_EQ(set.vobs(3), 400.0f);
        EXPECT_FLOAT_EQ(set.vobs(4), 1500.0f);
    } else {
        EXPECT_FLOAT_EQ(set.gobs(3), 5.5f);
        EXPECT_FLOAT_EQ(set.gobs(4), 0.5f);
    }
    EXPECT_EQ(set.src(5), ""); // nothing beyond the hours appended

    const std::string tag = r.name;
    const std::string text = output();
    // "(A,F9.4,A,I5)": the rotation starts around the window, both in 2003.
    const std::string begins = "In " + tag + ". The in-situ analysis begins after Doy";
    const std::string ends = "In " + tag + ". The in-situ analysis ends before Doy";
    ASSERT_GT(text.size(), begins.size() + ends.size() + 30);
    EXPECT_EQ(text.substr(0, begins.size()), begins);
    EXPECT_EQ(text.substr(begins.size() + 4, 1), ".");
    EXPECT_EQ(text.substr(begins.size() + 9, 9), " of 2003\n");
    const std::size_t second = begins.size() + 18;
    EXPECT_EQ(text.substr(second, ends.size()), ends);
    EXPECT_EQ(text.substr(second + ends.size() + 9, 9), " of 2003\n");
    EXPECT_NE(text.find(dir / "sc????.dat\n" + dir / "sc2003.dat\n"), std::string::npos);
    EXPECT_NE(text.find(said(tag, "W", "ReadError",
                             "line 4 of " + file + " cannot be read: field 1 (columns " + r.badcol +
                                 ") holds no number")),
              std::string::npos);
    const std::string count = std::string("Number of ") + r.label + " in-situ " +
                              (r.v ? "velocity" : "density") + " sources = 2\n\n";
    EXPECT_EQ(text.substr(text.size() - count.size()), count);
}

INSTANTIATE_TEST_SUITE_P(Readers, InSituFamily, ::testing::ValuesIn(kReaders),
                         [](const auto& p) { return std::string(p.param.name); });

// The stored entry of one hour: record text in the Nagoya columns, the Sun, and
// the hour traced back to the source surface at its rounded velocity.
TEST_F(InSitu, StoresTheHourTracedBackToTheSourceSurface) {
    dir.write("wind2002.dat", ""); // the window begins in December
    dir.write("wind2003.dat", line_of(Family::Wind, 2003, 1, 12, 400.4, 5.5));
    const float xce = xce_of(2003, 1.5);
    ObsSet set;
    set.src(1) = "KEEP";
    set.cfiles(2) = "ips.dat";
    const int nin = run(kReaders[4], dir / "wind????.dat", xce - 0.5f, xce + 0.5f, 1, set);
    ASSERT_EQ(nin, 1);
    EXPECT_EQ(set.src(1), "KEEP");
    EXPECT_EQ(set.src(2), "W 3 1 112"); // 2003 January 1, 12 UT
    EXPECT_EQ(set.srcrec(2), "W 3 1 112 3 1 1 12.00" + std::string(28, ' ') + "  400" +
                                 std::string(4, ' ') + " 5.50000" + std::string(115 - 66, ' '));
    EXPECT_EQ(set.cfiles(2), "ips.dat"); // file name, year and record are not set for in-situ hours

    double rlng = 0, rlat = 0, rau = 0;
    hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, 2003, 1.5, rlng, rlat, rau);
    EXPECT_FLOAT_EQ(set.dist(2), static_cast<float>(rau));
    EXPECT_FLOAT_EQ(set.xls(2), static_cast<float>(rlng));
    EXPECT_FLOAT_EQ(set.xce(2), xce);
    for (float zero : {set.xll(2), set.xdl(2), set.xe(2), set.yl(2)}) EXPECT_EQ(zero, 0.0f);
    // At 1 AU the hour lies (1 - 0.07)*68.2134744988644/400 = 0.1586 rotations
    // before its Earth XC; in January the Earth is at 0.9833 AU.
    EXPECT_NEAR(set.xce(2) - set.xc(2), (rau - double(kRrs)) * 68.2134744988644 / 400.0, 1e-5);
    EXPECT_NEAR((1.0 - double(kRrs)) * 68.2134744988644 / 400.0, 0.1586, 5e-5);
    EXPECT_NEAR(set.xce(2) - set.xc(2), 0.1557, 5e-4);
}

// The window is tested on the time of the measurement: an hour whose Earth XC
// equals XCEND is taken, with XCEND a hair smaller it is not. The window
// lines show the rotation starts around the window.
TEST_F(InSitu, WindowEndIsInclusiveAndWindowLinesShowRotationStarts) {
    dir.write("ace2003.dat", line_of(Family::Ace0, 2003, 200, 6, 500.0, 3.0));
    const float xce = xce_of(2003, 200.25);
    ObsSet set;
    EXPECT_EQ(run(kReaders[0], dir / "ace????.dat", xce - 1.0f, xce, 0, set), 1);
    EXPECT_EQ(run(kReaders[0], dir / "ace????.dat", xce - 1.0f, std::nextafter(xce, 0.0f), 0, set),
              0);

    const std::string text = output();
    float doy1 = 0, doy2 = 0;
    int y1 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(text.c_str(),
                          "In readace8_v. The in-situ analysis begins after Doy%9f of%5d\n"
                          "In readace8_v. The in-situ analysis ends before Doy%9f of%5d",
                          &doy1, &y1, &doy2, &y2),
              4);
    // JDCar(int(XCBEG)) and JDCar(int(1 + XCEND)).
    for (auto [k, doy, yr] : {std::tuple{static_cast<int>(xce - 1.0f), doy1, y1},
                              std::tuple{static_cast<int>(1.0f + xce), doy2, y2}}) {
        int iyr = 0;
        double d = 0, jd = table()[k - 1], ep = 0;
        hv::time::julian8(hv::time::JulianMode::date_from_jd, iyr, d, jd, ep);
        EXPECT_EQ(yr, iyr);
        EXPECT_NEAR(doy, d, 1e-4);
    }
}

// A window across New Year reads the files of both years.
TEST_F(InSitu, WindowAcrossNewYearReadsTwoFiles) {
    dir.write("cel2002.dat", line_of(Family::Celias, 2002, 360, 0, 380.0, 4.0));
    dir.write("cel2003.dat", line_of(Family::Celias, 2003, 5, 0, 420.0, 8.0));
    ObsSet set;
    const int nin =
        run(kReaders[7], dir / "cel????.dat", xce_of(2002, 355.0), xce_of(2003, 10.0), 0, set);
    ASSERT_EQ(nin, 2);
    EXPECT_EQ(set.src(1), "C 21226 0");
    EXPECT_EQ(set.src(2), "C 3 1 5 0");
    EXPECT_FLOAT_EQ(set.gobs(2), 8.0f);
    const std::string text = output();
    EXPECT_NE(text.find(dir / "cel????.dat\n" + dir / "cel2002.dat\n"), std::string::npos);
    EXPECT_NE(text.find(dir / "cel????.dat\n" + dir / "cel2003.dat\n"), std::string::npos);
}

// Full arrays end the appending with a message; what was read stays.
TEST_F(InSitu, FullArraysStopAppending) {
    std::string lines;
    for (int h = 0; h < 4; ++h) lines += line_of(Family::Ace2, 2003, 180, h, 400.0 + h, 1.0);
    dir.write("ace22003.dat", lines);
    ObsSet set(30);
    const int nin =
        run(kReaders[2], dir / "ace2????.dat", xce_of(2003, 170.0), xce_of(2003, 190.0), 3, set, 5);
    EXPECT_EQ(nin, 2);
    EXPECT_FLOAT_EQ(set.vobs(5), 401.0f);
    EXPECT_EQ(set.src(6), "");
    const std::string text = output();
    EXPECT_NE(text.find(said("readace28_v", "I", "NLmax",
                             "Data arrays full: not all in-situ data processed")),
              std::string::npos);
    EXPECT_NE(text.find("Number of ACE L2 in-situ velocity sources = 2\n"), std::string::npos);
}

// At most 10000 lines of a file are read.
TEST_F(InSitu, ReadsAtMostTenThousandLines) {
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += line_of(Family::Wind, 2003, 180, 0, 50.0, 1.0);
    for (int i = 0; i < 500; ++i) lines += line_of(Family::Wind, 2003, 180, 1, 400.0, 1.0);
    dir.write("w2003.dat", lines);
    ObsSet set;
    EXPECT_EQ(run(kReaders[4], dir / "w????.dat", xce_of(2003, 170.0), xce_of(2003, 190.0), 0, set),
              0);
    lines.erase(0, lines.find('\n') + 1); // now the 10000th line is a good one
    dir.write("w2003.dat", lines);
    EXPECT_EQ(run(kReaders[4], dir / "w????.dat", xce_of(2003, 170.0), xce_of(2003, 190.0), 0, set),
              1);
}

// A date that does not exist is a damaged line: reported with the reader's
// tag, the file and the line, and skipped; the hour after it is still read.
TEST_F(InSitu, NonexistentDatesAreReportedAndSkipped) {
    const auto ace0 = [](int month, int day) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%4d%3d%3d%4d%23s%11.1f%11.1f\n", 2003, month, day, 12, "",
                      5.0, 400.0);
        return std::string(buf);
    };
    struct Case {
        int reader;
        std::string bad;
        std::string why;
    };
    const Case cases[] = {
        {0, ace0(13, 1), "invalid month (year 2003, month 13, day 1)"},
        {1, ace0(6, 0), "invalid iDay (year 2003, month 6, day 0)"},
        {0, ace0(2, 31), "invalid iDay (year 2003, month 2, day 31)"},
        {2, line_of(Family::Ace2, 2003, 0, 12, 400.0, 5.0),
         "invalid iDoy (year 2003, day of year 0)"},
        {5, line_of(Family::Wind, 2003, 366, 12, 400.0, 5.0),
         "invalid iDoy (year 2003, day of year 366)"},
        {6, line_of(Family::Celias, 2003, 400, 12, 400.0, 5.0),
         "invalid iDoy (year 2003, day of year 400)"},
    };
    for (const auto& c : cases) {
        const Reader& r = kReaders[c.reader];
        SCOPED_TRACE(std::string(r.name) + " " + c.why);
        const std::string file =
            dir.write("sc2003.dat", c.bad + line_of(r.family, 2003, 180, 12, 400.0, 5.5));
        ObsSet set;
        EXPECT_EQ(run(r, dir / "sc????.dat", xce_of(2003, 175.0), xce_of(2003, 185.0), 0, set), 1);
        EXPECT_EQ(set.src(1), std::string(r.letter) + " 3 62912");
        EXPECT_NE(output().find(said(r.name, "W", "ReadError",
                                     "line 1 of " + file + " cannot be read: " + c.why)),
                  std::string::npos);
    }
}

TEST_F(InSitu, MissingFileEndsTheRun) {
    ObsSet set;
    const std::string cwild = dir / "none????.dat";
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { run(kReaders[1], cwild, xce_of(2003, 170.0), xce_of(2003, 190.0), 0, set); }, 2,
        "%readace8_d-E-FILNOTFOUND, cannot open file .*none2003\\.dat\n"));
    // A directory in place of the file is named as such.
    dir.mkdir("dir2003.dat");
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            run(kReaders[0], dir / "dir????.dat", xce_of(2003, 170.0), xce_of(2003, 190.0), 0, set);
        },
        2,
        "%readace8_v-E-FILNOTFOUND, cannot open file .*dir2003\\.dat\n"
        "-readace8_v-E-FILNOTFOUND, it is a directory\n$"));
}
