// The Nagoya and Ooty record routines: reading and re-writing the fixed
// columns, the year rules, the skip and stop results, the traced-back
// Carrington variable and the line-of-sight geometry.
#include "reader_support.h"
#include "readers/nagoya.h"
#include "readers/ooty.h"

#include "../util/test_support.h"
#include "time/calendar.h"
#include "time/frames.h"
#include "time/sun.h"
#include "util/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace hv::readers;
using hv::testing::jdcar_1985;
using hv::testing::kIcar;
using hv::testing::kTableSize;

namespace {

constexpr float kRrs = 0.07f;
const double kRad = 180.0 / std::numbers::pi;

// Opens a file of LINES on a unit for a station's read routine.
class StationFile {
  public:
    explicit StationFile(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        iu_ = units_.iopenfile(hv::util::opn::kOld, dir_.write("station.txt", text), 0);
        EXPECT_NE(iu_, 0);
    }
    ~StationFile() { units_.ifreelun(iu_); }
    int iu() const { return iu_; }
    hv::util::Units& units() { return units_; }

  private:
    hv::testing::TempDir dir_;
    hv::util::Units units_;
    int iu_ = 0;
};

int process(const IpsLineReader& r, float xcend, IpsSource& out) {
    return r.iprocess(kTableSize, jdcar_1985().data(), kIcar, xcend, kRrs, out);
}

// A Nagoya line from its fields as they stand in the columns.
std::string nagoya(const std::string& yymmdd, const std::string& ihla, const std::string& ihlo,
                   const std::string& ivel) {
    return "1148-001 " + yymmdd + " 12.00" + " 0.50" + ihla + ihlo + "  20" + "   90" + " 1941" +
           ivel + "  50" + " 1.20000";
}

TEST(Nagoya, ReadsTracesBackAndPlacesTheLineOfSight) {
    const auto rd = kNagoya.reader();
    const std::string first = nagoya("981101", "   0", "   90", "  400");
    ASSERT_EQ(first.size(), 66u);
    StationFile f({first, nagoya("030115", "   0", "   90", "   -5"),
                   nagoya("981102", "   0", "   90", "    0"),
                   nagoya("841001", "   0", "   90", "  400")});
    std::string why;
    IpsSource s;

    ASSERT_EQ(rd->iread(f.units(), f.iu(), 1, why), ips_read::kOk);
    // Observed after the window end: reading is to stop.
    EXPECT_EQ(process(*rd, 185.0f, s), ips_process::kStop);
    ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
    // The text is the line re-written with its format: I2 writes no leading zero.
    EXPECT_EQ(s.text, "1148-001 9811 1 12.00 0.50   0   90  20   90 1941  400  50 1.20000");
    EXPECT_EQ(s.name, "1148-001 ");
    EXPECT_EQ(s.irec, 1);
    EXPECT_EQ(s.iyr, 1998);
    EXPECT_DOUBLE_EQ(s.doy, 305.5);
    EXPECT_FLOAT_EQ(s.v, 400.0f);
    EXPECT_FLOAT_EQ(s.g, 1.2f);
    EXPECT_FLOAT_EQ(s.yl, 20.0f);
    // Rotation 1941 at longitude 90, traced back from 0.5 AU to 0.07 AU at 400 km/s.
    EXPECT_NEAR(s.xc, 1941.75 - 0.43 * 68.2134744988644 / 400 - 1757, 2e-5);
    EXPECT_NEAR(s.xc, 184.677f, 1e-3f);
    EXPECT_GT(s.xce + kIcar, 1941.0f); // the observation comes after the rotation it looks back to
    // A point 0.5 AU from the Sun, 90 degrees ahead of the Earth: seen from the
    // Earth it lies atan(0.5) west of the Sun.
    EXPECT_NEAR(s.xe, -std::atan(0.5) * kRad, 1e-4);
    EXPECT_NEAR(s.xll, 360.0 - std::atan(0.5) * kRad, 1e-4);
    EXPECT_NEAR(s.xdl, 0.0f, 1e-6f);
    EXPECT_NEAR(s.dra, -26.6f, 3.0f);
    EXPECT_GT(s.dist, 0.98f);
    EXPECT_LT(s.dist, 1.0f);

    // Year field 03 is 2003; a negative velocity is still a velocity.
    ASSERT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
    ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
    EXPECT_EQ(s.iyr, 2003);
    EXPECT_EQ(s.irec, 2);
    EXPECT_FLOAT_EQ(s.v, -5.0f);

    // No velocity: skipped, whatever its g-value.
    ASSERT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
    EXPECT_EQ(process(*rd, 300.0f, s), ips_process::kSkip);
    // 1984 lies before the table: skipped quietly.
    ASSERT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
    hv::testing::ConsoleCapture console;
    EXPECT_EQ(process(*rd, 300.0f, s), ips_process::kSkip);
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kEnd);
}

TEST(Nagoya, UnreadableLineNamesTheField) {
    const auto rd = kNagoya.reader();
    std::string bad = nagoya("981101", "   0", "   90", "  4x0");
    StationFile f({bad, nagoya("981101", "   0", "   90", "  400")});
    std::string why;
    EXPECT_EQ(rd->iread(f.units(), f.iu(), 1, why), ips_read::kBad);
    EXPECT_EQ(why, "field 12 (columns 50-54) holds no number");
    IpsSource s;
    ASSERT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
    ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
    EXPECT_EQ(s.irec, 2); // the unreadable line still counts
}

// Each reader keeps its own line and line count: a second reading in between
// (another file, another reader) does not disturb the first.
TEST(Nagoya, ReadersKeepTheirOwnLines) {
    StationFile f(
        {nagoya("981101", "   0", "   90", "  400"), nagoya("981102", "   0", "   90", "  410")});
    StationFile g({nagoya("981103", "   0", "   90", "  500")});
    const auto first = kNagoya.reader(), second = kNagoya.reader();
    std::string why;
    IpsSource s;
    ASSERT_EQ(first->iread(f.units(), f.iu(), 1, why), ips_read::kOk);
    ASSERT_EQ(second->iread(g.units(), g.iu(), 1, why), ips_read::kOk);
    ASSERT_EQ(first->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
    ASSERT_EQ(process(*second, 300.0f, s), ips_process::kCandidate);
    EXPECT_EQ(s.irec, 1);
    EXPECT_FLOAT_EQ(s.v, 500.0f);
    ASSERT_EQ(process(*first, 300.0f, s), ips_process::kCandidate);
    EXPECT_EQ(s.irec, 2);
    EXPECT_FLOAT_EQ(s.v, 410.0f);
}

std::string triple(int a, int b, int c) {
    char t[16];
    std::snprintf(t, sizeof t, "%3d%3d%3d", a, b, c);
    return t;
}

// An Ooty line of 2003 May 15, 6:30 UT with the position of date given as fields.
std::string ooty(const std::string& ra, const std::string& dec, const std::string& ivel) {
    return std::string("  030515   6.500  J1234+56  ") + triple(1, 2, 3) + triple(-4, 5, 6) + " " +
           ra + dec + "  60.00  0.100" + ivel + "  10.0  0.500  1.234";
}

// A date that does not exist is a damaged line: the read routine refuses it
// and says why, and the next line is read as usual. 2000 is a leap year in
// both stations' centuries; 2099 (Ooty "99") and 1999 are not.
TEST(Stations, NonexistentDatesAreRefused) {
    struct Case {
        bool nagoya;
        std::string yymmdd;
        std::string why; // empty: the date exists
    };
    const Case cases[] = {
        {true, "981301", "invalid month (year 1998, month 13, day 1)"},
        {true, "980001", "invalid month (year 1998, month 0, day 1)"},
        {true, "981100", "invalid iDay (year 1998, month 11, day 0)"},
        {true, "980231", "invalid iDay (year 1998, month 2, day 31)"},
        {true, "990229", "invalid iDay (year 1999, month 2, day 29)"},
        {true, "000229", ""},
        {false, "031301", "invalid month (year 2003, month 13, day 1)"},
        {false, "030431", "invalid iDay (year 2003, month 4, day 31)"},
        {false, "990229", "invalid iDay (year 2099, month 2, day 29)"},
        {false, "000229", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yymmdd);
        std::string bad = c.nagoya ? nagoya(c.yymmdd, "   0", "   90", "  400")
                                   : ooty(triple(6, 0, 0), triple(10, 0, 0), "   450");
        if (!c.nagoya) bad.replace(2, 6, c.yymmdd);
        const std::string good = c.nagoya ? nagoya("981101", "   0", "   90", "  400")
                                          : ooty(triple(6, 0, 0), triple(10, 0, 0), "   450");
        StationFile f({bad, good});
        const auto rd = (c.nagoya ? kNagoya : kOoty).reader();
        std::string why;
        EXPECT_EQ(rd->iread(f.units(), f.iu(), 1, why),
                  c.why.empty() ? ips_read::kOk : ips_read::kBad);
        EXPECT_EQ(why, c.why);
        why.clear();
        EXPECT_EQ(rd->iread(f.units(), f.iu(), 0, why), ips_read::kOk);
        EXPECT_EQ(why, "");
        IpsSource s;
        ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
        EXPECT_EQ(s.irec, 2);
    }
}

struct SunNow {
    int iyr = 2003;
    double doy = 135.0 + 6.5 / 24.0;
    double xls = 0.0;
    SunNow() {
        double lat = 0.0, rau = 0.0;
        hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, iyr, doy, xls, lat, rau);
    }
};

TEST(Ooty, SourceEastOfTheSunOnTheEcliptic) {
    const auto rd = kOoty.reader();
    const SunNow sun;
    // The sky position of the point 60 degrees east of the Sun on the ecliptic,
    // to whole seconds.
    float ra = static_cast<float>(sun.xls + 60.0), dec = 0.0f;
    hv::time::ecliptic_equator8(hv::time::FrameDir::from_ecliptic, sun.iyr, sun.doy, ra, dec);
    const auto secs = [](double x) { return static_cast<int>(std::lround(x * 3600.0)); };
    const int rs = secs(double(ra) / 15.0), ds = secs(std::fabs(dec));
    const int sg = dec < 0 ? -1 : 1;
    const std::string line =
        ooty(triple(rs / 3600, rs / 60 % 60, rs % 60),
             triple(sg * (ds / 3600), sg * (ds / 60 % 60), sg * (ds % 60)), "   450");
    ASSERT_EQ(line.size(), 105u);
    StationFile f({line});
    std::string why;
    IpsSource s;
    ASSERT_EQ(rd->iread(f.units(), f.iu(), 1, why), ips_read::kOk);
    ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
    EXPECT_EQ(s.text, "   3 515" + line.substr(8)); // re-written: I2 writes no leading zero
    EXPECT_EQ(s.name, "J1234+56 ");
    EXPECT_EQ(s.irec, 1);
    EXPECT_EQ(s.iyr, 2003);
    EXPECT_DOUBLE_EQ(s.doy, sun.doy);
    EXPECT_FLOAT_EQ(s.v, 450.0f);
    EXPECT_FLOAT_EQ(s.g, 1.234f);
    EXPECT_NEAR(s.xll, 60.0f, 0.01f);
    EXPECT_NEAR(s.xdl, 0.0f, 0.01f);
    EXPECT_NEAR(s.xe, 60.0f, 0.01f); // east: positive
    EXPECT_NEAR(s.dra, 60.0f, 5.0f);
    // The closest point lies half an Earth distance along the line, sqrt(0.75)
    // from the Sun and 30 degrees behind the Earth in longitude; tracing it
    // back adds the travel time to the Carrington variable of that longitude.
    const double r = std::sqrt(0.75) * double(s.dist);
    const double travel = (double(kRrs) - r) / 450.0 * 68.2134744988644;
    EXPECT_NEAR(double(s.xc - s.xce) - travel, 30.0 / 360.0, 0.003);
}

TEST(Ooty, DeclinationFieldsCarryTheirOwnSigns) {
    const auto rd = kOoty.reader();
    struct Case {
        int d, m, s;
        float dec;
    };
    for (const Case c :
         {Case{-10, -30, 0, -10.5f}, Case{-10, 30, 0, -9.5f}, Case{10, 30, 36, 10.51f}}) {
        SCOPED_TRACE(c.d * 10000 + c.m * 100 + c.s);
        EXPECT_NEAR(ooty_angle(c.d, c.m, c.s), c.dec, 1e-5f);
        // The same through a whole line: the source at RA 6h and that declination.
        const SunNow sun;
        float elng = 90.0f, elat = c.dec;
        hv::time::ecliptic_equator8(hv::time::FrameDir::to_ecliptic, sun.iyr, sun.doy, elng, elat);
        StationFile f({ooty(triple(6, 0, 0), triple(c.d, c.m, c.s), "   450")});
        std::string why;
        IpsSource s;
        ASSERT_EQ(rd->iread(f.units(), f.iu(), 1, why), ips_read::kOk);
        ASSERT_EQ(process(*rd, 300.0f, s), ips_process::kCandidate);
        EXPECT_NEAR(s.xdl, elat, 1e-4f);
        EXPECT_NEAR(s.xll, elng - static_cast<float>(sun.xls), 1e-3f);
    }
}

TEST(Ooty, NoPositiveVelocityIsSkipped) {
    const auto rd = kOoty.reader();
    StationFile f({ooty(triple(6, 0, 0), triple(10, 0, 0), "    -5"),
                   ooty(triple(6, 0, 0), triple(10, 0, 0), "     0")});
    std::string why;
    IpsSource s;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(rd->iread(f.units(), f.iu(), i == 0 ? 1 : 0, why), ips_read::kOk);
        EXPECT_EQ(process(*rd, 300.0f, s), ips_process::kSkip);
    }
}

} // namespace
