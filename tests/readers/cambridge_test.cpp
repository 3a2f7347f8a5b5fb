// The Cambridge daily maps: file names and kinds, the header of an unedited
// map, the decoding and sky geometry of the cells, the choice of directory and
// kind, and the walk back through the days.
#include "readers/cambridge.h"

#include "console/dialogue.h"
#include "console/prompts.h"
#include "orbits/earth.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "time/sun.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"
#include "util/units.h"

#include "readers/reader_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::readers;
using hv::testing::TempDir;

namespace {

constexpr int kNcar = 30;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr float kRrs = 0.07f;

const std::vector<double>& table() {
    static const std::vector<double> jdcar = hv::testing::quiet_jdcar(1990, 0.0001f, kNcar);
    return jdcar;
}

const char* const kDecList =
    "DEC_LIST: -7.8 1.9 9.8 16.9 23.4 29.5 35.4 41.0 46.6 52.1 57.7 63.2 68.9 74.8";

std::string header(const std::string& utstart = "UTSTART: 16-OCT-1990 00:00:00") {
    return "TITLE: IPS g-level map\n" + utstart + "\nNDEC: 14\n" + kDecList +
           "\nNTIME: 72\nMAP_PARAMS: 0.0 1.0 2.0 16.0 0.0 0.0\nMAP:\n";
}

using Cell = std::function<int(int i, int j)>;

// The body of an unedited map: codes Z as two hexadecimal digits.
std::string unedited_body(const Cell& z) {
    std::string s;
    char buf[4];
    for (int i = 1; i <= NGTIME; ++i) {
        for (int j = 1; j <= NGDEC; ++j) {
            std::snprintf(buf, sizeof buf, "%02X", z(i, j));
            s += buf;
        }
        s += '\n';
    }
    return s;
}

// An edited map: one header line, then g-levels in (14F8.3).
std::string edited_map(const std::function<double(int, int)>& g) {
    std::string s = "edited map\n";
    char buf[16];
    for (int i = 1; i <= NGTIME; ++i) {
        for (int j = 1; j <= NGDEC; ++j) {
            std::snprintf(buf, sizeof buf, "%8.3f", g(i, j));
            s += buf;
        }
        s += '\n';
    }
    return s;
}

struct Day {
    GDayMap map;
    int istat = -1;
    float xcmin = 0, xcmax = 0;
    std::string cstr;
};

Day read_day(const std::string& dir, int mjd, int iedit, float speed = 0.0f, float gpower = 0.0f) {
    Day d;
    hv::util::Units units;
    readg(units, dir, kNcar, table().data(), mjd, iedit, kRrs, speed, gpower, d.istat, d.xcmin,
          d.xcmax, d.map, d.cstr, false);
    return d;
}

std::string said(const std::string& tag, const std::string& sev, const std::string& code,
                 const std::string& text) {
    std::string s;
    for (const auto& l : hv::util::say_lines(tag, sev, code, text)) s += l + "\n";
    return s;
}

std::string regex_quote(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) r += '\\';
        r += c;
    }
    return r;
}

class Cambridge : public hv::testing::Dialogue {
  protected:
    TempDir dir;
    hv::util::Units units;
};

} // namespace

// "g" + MJD + "." holds codes decoded as B^(Z/C - 1); "e" + MJD + ".dat" holds
// g-levels. Record 1 is 00:10 UT, record 72 23:50 UT.
TEST_F(Cambridge, NamesAndDecodesBothKinds) {
    dir.write("g48180.", header() + unedited_body([](int i, int j) {
                             if (i == 1 && j == 1) return 0x10; // Z = C: B^0 = 1
                             if (i == 1 && j == 2) return 0x20; // Z = 2C: B
                             if (i == 72 && j == 14) return 0x08;
                             return 0;
                         }));
    dir.write("e48180.dat", edited_map([](int i, int j) { return i == 2 && j == 3 ? 1.25 : 0.0; }));

    hv::testing::ScopedEnv env;
    env.set("CAM", dir.path()); // the maps are found through the logical name
    Day g = read_day("$CAM", 48180, 0);
    ASSERT_EQ(g.istat, 1);
    EXPECT_EQ(g.cstr, "g48180. 16-OCT-1990 3 pnts");
    EXPECT_FLOAT_EQ(g.map.g(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(g.map.g(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(g.map.g(72, 14), std::sqrt(0.5f));
    EXPECT_EQ(g.map.g(1, 3), hv::util::badr4());
    EXPECT_EQ(g.map.xc(2, 1), hv::util::badr4());
    EXPECT_EQ(g.map.iyr(1, 1), 1990);
    EXPECT_DOUBLE_EQ(g.map.doy(1, 1), 289.0 + 10.0 / 1440.0); // 1990 October 16 is day 289
    EXPECT_DOUBLE_EQ(g.map.doy(72, 14), 289.0 + 1430.0 / 1440.0);
    EXPECT_EQ(g.map.v(1, 1), 0.0f);
    EXPECT_EQ(g.xcmin, std::min({g.map.xc(1, 1), g.map.xc(1, 2), g.map.xc(72, 14)}));
    EXPECT_EQ(g.xcmax, std::max({g.map.xc(1, 1), g.map.xc(1, 2), g.map.xc(72, 14)}));

    Day e = read_day("$CAM", 48180, 1);
    ASSERT_EQ(e.istat, 1);
    EXPECT_EQ(e.cstr, "e48180.dat 16-OCT-1990 1 pnts");
    EXPECT_FLOAT_EQ(e.map.g(2, 3), 1.25f);
    EXPECT_EQ(e.map.g(1, 1), hv::util::badr4());

    // A map without a filled cell, and a missing day.
    dir.write("e48181.dat", edited_map([](int, int) { return 0.0; }));
    EXPECT_EQ(read_day(dir.path(), 48181, 1).istat, 3);
    EXPECT_EQ(read_day(dir.path(), 48182, 1).istat, 0);
    EXPECT_EQ(output(), "");
}

// Every cell looks at right ascension = local sidereal time: its elongation is
// its angular distance from the Sun, signed by the side of the Sun in ecliptic
// longitude; the closest approach lies at sin(elongation) and the trace-back
// and g-level normalisation use that distance.
TEST_F(Cambridge, CellGeometry) {
    dir.write("e48300.dat", edited_map([](int, int) { return 1.0; }));
    const Day d0 = read_day(dir.path(), 48300, 1);
    const Day dv = read_day(dir.path(), 48300, 1, 400.0f);
    const Day dg = read_day(dir.path(), 48300, 1, 0.0f, 1.0f);
    ASSERT_EQ(d0.istat, 1);
    int checked = 0;
    for (int i = 1; i <= NGTIME; i += 7) {
        const double doy = d0.map.doy(i, 1);
        float rasun = d0.map.xls(i, 1), decsun = 0.0f;
        hv::time::ecliptic_equator(hv::time::FrameDir::from_ecliptic, 1991, static_cast<float>(doy),
                                   rasun, decsun);
        double rlng = 0, rlat = 0, rau = 0;
        hv::time::sunnewcomb(hv::time::SunTheory::unperturbed, 1991, static_cast<float>(doy), rlng,
                             rlat, rau);
        EXPECT_FLOAT_EQ(d0.map.xls(i, 1), static_cast<float>(rlng));
        EXPECT_FLOAT_EQ(d0.map.dist(i, 1), static_cast<float>(rau));
        EXPECT_FLOAT_EQ(d0.map.xce(i, 1),
                        hv::time::xmap_sc_pos(hv::orbits::earth, 1991, static_cast<float>(doy),
                                              kNcar, table().data()));
        for (int j = 1; j <= NGDEC; ++j) {
            const double dec = double(kCambridgeDeclinations[j - 1]) * kDeg,
                         ds = double(decsun) * kDeg;
            const double xr = d0.map.xr(i, j);
            ASSERT_LE(std::fabs(xr), 180.0);
            const double elo = std::acos(std::sin(dec) * std::sin(ds) +
                                         std::cos(dec) * std::cos(ds) * std::cos(xr * kDeg)) /
                               kDeg;
            const double xe = d0.map.xe(i, j);
            EXPECT_NEAR(std::fabs(xe), elo, 0.02) << i << " " << j;
            // East of the Sun (larger ecliptic longitude) is positive.
            const double xll = std::remainder(static_cast<double>(d0.map.xll(i, j)), 360.0);
            EXPECT_EQ(xe > 0, xll >= 0) << i << " " << j;
            // Distance of the closest approach, from the trace-back at 400 km/s
            // and from the normalisation g / S'.
            const double s_trace = double(kRrs) - (double(dv.map.xc(i, j) - d0.map.xc(i, j))) *
                                                      400.0 / 68.2134744988644;
            EXPECT_NEAR(d0.map.g(i, j) / dg.map.g(i, j), s_trace, 2e-3);
            if (std::cos(xe * kDeg) >= 0.25) {
                EXPECT_NEAR(s_trace, std::sin(std::fabs(xe) * kDeg), 2e-3);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20);
}

struct UtCase {
    const char* line;
    int mjd;
    bool ok;
};

class CambridgeDate : public Cambridge, public ::testing::WithParamInterface<UtCase> {};

// The two forms of the map date, checked against the file's day.
TEST_P(CambridgeDate, UtstartMustNameTheFileDay) {
    const UtCase& c = GetParam();
    const std::string file =
        dir.write("map", header(c.line) + unedited_body([](int, int) { return 0; }));
    const int iu = units.iopenfile(hv::util::opn::kOld, file, 0);
    ASSERT_NE(iu, 0);
    bool bok = false;
    float b = 0, cc = 0;
    if (c.ok) {
        hv::readers::readghd(units, c.mjd, iu, file, bok, b, cc);
        EXPECT_TRUE(bok);
        EXPECT_EQ(b, 2.0f);
        EXPECT_EQ(cc, 16.0f);
        EXPECT_EQ(output(), "");
    } else {
        EXPECT_TRUE(hv::testing::stops_with(
            [&] { hv::readers::readghd(units, c.mjd, iu, file, bok, b, cc); }, 2,
            "^" + regex_quote(said("ReadGHD", "E", "ERRJD", file + " : inconsistent file date")) +
                "$"));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CambridgeDate,
                         ::testing::Values(UtCase{"UTSTART: 16-OCT-1990 00:00:00", 48180, true},
                                           UtCase{"UTSTART: 16 10 90", 48180, true},
                                           UtCase{"UTSTART: 01-DEC-1992 12:00:00", 48957, true},
                                           UtCase{"UTSTART: 16-OCT-1990 00:00:00", 48181, false},
                                           UtCase{"UTSTART: 16 10 90", 48181, false},
                                           // Dates that do not exist name no file's day.
                                           UtCase{"UTSTART: 16 13 90", 48180, false},
                                           UtCase{"UTSTART: 31-FEB-1990 00:00:00", 48180, false},
                                           UtCase{"UTSTART: 16-XYZ-1990 00:00:00", 48180, false},
                                           UtCase{"UTSTART: garbage", 48180, false},
                                           // Numbers no date field can hold name no day.
                                           UtCase{"UTSTART: 16 10 1e12", 48180, false},
                                           UtCase{"UTSTART: 4e9-OCT-1990 00:00:00", 48180, false},
                                           // Five numbers with no month name between the first two.
                                           UtCase{"UTSTART: 16-10-1990 00:00", 48180, false}));

struct HeaderCase {
    std::string header;
    const char* code;
    const char* text;
};

class CambridgeHeader : public Cambridge, public ::testing::WithParamInterface<HeaderCase> {};

// Headers that contradict the map layout end the run.
TEST_P(CambridgeHeader, ContradictionEndsTheRun) {
    const HeaderCase& c = GetParam();
    const std::string file = dir.write("g48180.", c.header + "MAP:\n");
    std::string cstr;
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            GDayMap map;
            int istat = 0;
            float x1 = 0;
            float x2 = 0;
            readg(units, dir.path(), kNcar, table().data(), 48180, 0, kRrs, 0, 0, istat, x1, x2,
                  map, cstr, false);
        },
        2, "^" + regex_quote(said("ReadGHD", "E", c.code, file + c.text)) + "$"));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CambridgeHeader,
    ::testing::Values(
        HeaderCase{"NDEC: 13\n", "ERRDECL", " : funny # declinations"},
        HeaderCase{"NDEC: 14\nNTIME: 72\n", "ERRDECL",
                   " : NDEC record not followed by DEC_LIST record"},
        HeaderCase{"NDEC: 14\nDEC_LIST: -7.8 1.9 9.8\n", "ERRDECL",
                   " : incorrect number of declinations read"},
        HeaderCase{"NDEC: 14\nDEC_LIST: -7.8 1.9 9.8 16.9 23.4 29.5 35.4 41.0 46.6 52.1 57.7 63.2 "
                   "68.9 74.9\n",
                   "ERRDECL", " : unexpected declination found"},
        HeaderCase{"NTIME: 71\n", "ERRTIME", " : funny # times"},
        // Counts beyond any integer are refused like any other wrong count.
        HeaderCase{"NDEC: 1.4e18\n", "ERRDECL", " : funny # declinations"},
        HeaderCase{"NTIME: -3e12\n", "ERRTIME", " : funny # times"}));

TEST_F(Cambridge, InvalidKindEndsTheRun) {
    EXPECT_TRUE(hv::testing::stops_with([&] { read_day(dir.path(), 48180, 2); }, 2,
                                        "^%ReadG-E-INVTYP, invalid type: must be 0/1\n$"));
}

// A header that never reaches "MAP:" is reported and the day counts as empty.
TEST_F(Cambridge, HeaderWithoutMapLineIsAnEmptyFile) {
    const std::string file =
        dir.write("g48180.", "UTSTART: 16 10 90\nNDEC: 14\n" + std::string(kDecList) + "\n");
    const Day d = read_day(dir.path(), 48180, 0);
    EXPECT_EQ(d.istat, 3);
    EXPECT_EQ(output(),
              said("ReadGHD", "W", "ERRHEADER", file + " : no proper end of header identified") +
                  said("ReadG", "W", file, "is an empty file"));
}

// A damaged map record costs only its own cells; a short map keeps what it has.
TEST_F(Cambridge, UnreadableMapRecordsAreReportedAndSkipped) {
    std::string body = unedited_body([](int i, int j) { return j == 1 && i <= 3 ? 0x10 : 0; });
    body.replace(29, 2, "XY"); // record 2, first cell
    const std::string cut = body.substr(0, 29 * 3);
    const std::string file = dir.write("g48180.", header() + cut);
    const Day d = read_day(dir.path(), 48180, 0);
    EXPECT_EQ(d.istat, 1);
    EXPECT_EQ(d.cstr, "g48180. 16-OCT-1990 2 pnts");
    EXPECT_FLOAT_EQ(d.map.g(3, 1), 1.0f);
    EXPECT_EQ(d.map.g(2, 1), hv::util::badr4());
    EXPECT_EQ(output(), said("ReadG", "W", "ReadError",
                             "map record 2 of " + file +
                                 " cannot be read: field 1 (columns 1-2) holds no number") +
                            said("ReadG", "W", "ReadError", file + " ends after map record 3"));
}

// --- setgipsy ----------------------------------------------------------------

namespace {
class SetGipsy : public Cambridge {
  protected:
    void SetUp() override {
        Cambridge::SetUp();
        env.set("dat", nullptr);
        env.set("CAM", dir.path());
    }
    int run() {
        int iedit = -5, first = 0, last = 0;
        setgipsy("$CAM", 0, iedit, first, last);
        EXPECT_EQ(first, 48180);
        EXPECT_EQ(last, 49622);
        return iedit;
    }
    static std::string question(const std::string& dflt) {
        return hv::console::prompt_line_char("Edited data, Unedited data", dflt);
    }
    hv::testing::ScopedEnv env;
    TempDir here; // an empty working directory
    hv::testing::ScopedCwd cwd{here.path()};
};
} // namespace

TEST_F(SetGipsy, OnlyUneditedMapsNeedNoQuestion) {
    dir.write("g48180.", "");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output(), said("SetLog2Dir", "W", "NoTrans", "no translation for logical name $CAM"));
}

TEST_F(SetGipsy, OnlyEditedMapsNeedNoQuestion) {
    dir.write("e48180.dat", "");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(output(),
              said("SetLog2Dir", "I", "Found", "$CAM contains files matching e?????.dat"));
}

TEST_F(SetGipsy, BothKindsAskWhichOne) {
    dir.write("g48180.", "");
    dir.write("e48180.dat", "");
    const std::string found =
        said("SetLog2Dir", "I", "Found", "$CAM contains files matching e?????.dat");
    answers("\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(output(), found + "\n" + question("Edited data"));
    clear_output();
    answers("unedited\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output(), found + "\n" + question("Edited data"));
}

// Without a translation the kind is asked, then the directory.
TEST_F(SetGipsy, NoTranslationAsksKindAndDirectory) {
    env.set("CAM", nullptr);
    dir.write("g48180.", "");
    answers("Unedited\n" + dir.path() + "\n");
    EXPECT_EQ(run(), 0);
    const std::string text = output();
    const std::string head = said("SetGipsy", "W", "$CAM", "no translation for logical name") +
                             "\n" + question("Edited data");
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("Set $CAM directory (0=Exit)"), std::string::npos);
    EXPECT_NE(text.find(said("SetLog2Dir", "I", "Found",
                             dir.path() + "/ contains files matching g?????.")),
              std::string::npos);
}

// --- readgips8 ---------------------------------------------------------------

namespace {

// Five days of edited maps whose cells lie 70 to 80 degrees east of the Sun
// at low declination,
// so that each day's cells cover a short stretch of Carrington variable. The
// window end falls between the cells of days 48182 and 48183, its start
// between those of days 48180 and 48181.
class Gips : public Cambridge {
  protected:
    void SetUp() override {
        Cambridge::SetUp();
        for (int mjd = 48180; mjd <= 48184; ++mjd) {
            const std::string name = "e" + std::to_string(mjd) + ".dat";
            dir.write(name, edited_map([](int, int) { return 1.0; }));
            const Day full = read_day(dir.path(), mjd, 1);
            dir.write(name, edited_map([&](int i, int j) {
                          const float xe = full.map.xe(i, j);
                          return xe >= 70.0f && xe <= 80.0f && j <= 5 ? 1.0 + (mjd - 48180) / 10.0
                                                                      : 0.0;
                      }));
            days.push_back(read_day(dir.path(), mjd, 1));
        }
        for (int mjd = 48180; mjd < 48184; ++mjd)
            ASSERT_LT(day(mjd).xcmax, day(mjd + 1).xcmin) << mjd;
        xcend = (day(48182).xcmax + day(48183).xcmin) / 2;
        xcbeg = (day(48180).xcmax + day(48181).xcmin) / 2;
    }
    Day& day(int mjd) { return days[static_cast<std::size_t>(mjd - 48180)]; }

    int run(double xmjdmax, bool forecast = false, int first = 48180, int last = 48184,
            int capacity = 30000) {
        obs = hv::tomography::ObsSet(capacity);
        return readgips8(units, dir.path(), kNcar, table().data(), 1, forecast, xcbeg, xcend,
                         xmjdmax, first, last, kRrs, 0.0f, 0.0f, limits, obs);
    }
    // The cells of MJD that the window and limits take, in the order stored.
    std::vector<std::array<int, 3>> taken(int mjd) {
        std::vector<std::array<int, 3>> cells;
        const GDayMap& m = day(mjd).map;
        for (int i = NGTIME; i >= 1; --i)
            for (int j = 1; j <= NGDEC; ++j) {
                const float e = std::fabs(m.xe(i, j)), xc = m.xc(i, j);
                if (e >= 11.5f && e <= 80.0f && std::fabs(m.xr(i, j)) <= 90.0f && xc >= xcbeg &&
                    xc <= xcend)
                    cells.push_back({mjd, i, j});
            }
        return cells;
    }
    std::string used(int mjd) {
        return day(mjd).cstr + "; " + std::to_string(taken(mjd).size()) + " used\n";
    }
    void expect_stored(const std::vector<int>& mjds) {
        std::size_t n = 0;
        for (int mjd : mjds)
            for (const auto& [d, i, j] : taken(mjd)) {
                if (n == static_cast<std::size_t>(obs.src.size())) return;
                ASSERT_EQ(obs.imjd(n + 1), d) << n;
                ASSERT_EQ(obs.ixp(n + 1), i) << n;
                ASSERT_EQ(obs.iyp(n + 1), j) << n;
                ++n;
            }
    }

    std::vector<Day> days;
    float xcbeg = 0, xcend = 0;
    IpsLimits limits{11.5f, 80.0f, 0, 90.0f};
    hv::tomography::ObsSet obs{1};
};

std::string nobs(std::size_t n) {
    return said("ReadGIPS", "I", "nobs", std::to_string(n) + " source observations");
}

} // namespace

// From the last day of the range down to the last day reaching into the window,
// then back while the maps reach the window start.
TEST_F(Gips, AdjustsDownwardAndWalksBack) {
    const int nl = run(48184.7);
    const std::size_t n = taken(48182).size() + taken(48181).size();
    ASSERT_GT(taken(48182).size(), 0u);
    ASSERT_GT(taken(48181).size(), 0u);
    EXPECT_EQ(nl, static_cast<int>(n));
    expect_stored({48182, 48181});
    EXPECT_EQ(output(), day(48184).cstr + "\n" + day(48183).cstr +
                            "; MJD downward adjusted: 48184 --> 48183\n" + day(48182).cstr +
                            "; MJD downward adjusted: 48183 --> 48182\n" + used(48182) +
                            used(48181) + nobs(n));

    // The stored entry is the cell of the day's map.
    const GDayMap& m = day(48182).map;
    const auto [d, i, j] = taken(48182).front();
    EXPECT_EQ(obs.iyrs(1), m.iyr(i, j));
    EXPECT_EQ(obs.doys8(1), m.doy(i, j));
    EXPECT_EQ(obs.dist(1), m.dist(i, j));
    EXPECT_EQ(obs.xls(1), m.xls(i, j));
    EXPECT_EQ(obs.xll(1), m.xll(i, j));
    EXPECT_EQ(obs.xdl(1), m.xdl(i, j));
    EXPECT_EQ(obs.xce(1), m.xce(i, j));
    EXPECT_EQ(obs.xe(1), m.xe(i, j));
    EXPECT_EQ(obs.xc(1), m.xc(i, j));
    EXPECT_EQ(obs.yl(1), m.yl(i, j));
    EXPECT_EQ(obs.vobs(1), 0.0f);
    EXPECT_FLOAT_EQ(obs.gobs(1), 1.2f);
}

TEST_F(Gips, AdjustsUpwardFromAnEarlyDay) {
    const int nl = run(48181.0);
    EXPECT_EQ(nl, static_cast<int>(taken(48182).size() + taken(48181).size()));
    const std::string start =
        day(48181).cstr + "\n" + day(48182).cstr + "; MJD upward adjusted: 48181 --> 48182\n" +
        day(48183).cstr + "; MJD upward adjusted: 48182 --> 48183\n" + day(48182).cstr +
        "; MJD downward adjusted: 48183 --> 48182\n" + used(48182) + used(48181);
    EXPECT_EQ(output().substr(0, start.size()), start);
}

// In forecast mode the day of XMJDMAX is the first day, without adjustment.
TEST_F(Gips, ForecastStartsAtItsDay) {
    run(48183.0, true);
    expect_stored({48183, 48182, 48181});
    EXPECT_EQ(output(), day(48183).cstr + "\n" + used(48183) + used(48182) + used(48181) +
                            nobs(taken(48183).size() + taken(48182).size() + taken(48181).size()));
}

TEST_F(Gips, SingleDayRange) {
    const int nl = run(48184.0, false, 48182, 48182);
    EXPECT_EQ(nl, static_cast<int>(taken(48182).size()));
    EXPECT_EQ(output(),
              day(48182).cstr + "\n" + used(48182)); // the first day ends it, without a count
}

TEST_F(Gips, NothingBeforeTheFirstDayAndUnreadableStart) {
    EXPECT_EQ(run(48100.0), 0);
    EXPECT_EQ(output(), "");
    std::filesystem::remove(dir / "e48184.dat");
    EXPECT_EQ(run(48184.0), 0);
    EXPECT_EQ(output(), said("ReadGIPS", "W", "RDERR", "error reading MJD 48184"));
}

TEST_F(Gips, FullArraysStopWithAMessage) {
    EXPECT_EQ(run(48184.0, false, 48180, 48184, 10), 10);
    const std::string text = output();
    const std::string full =
        said("ReadGIPS", "I", "NLmax", "Data arrays full: not all data processed");
    ASSERT_GE(text.size(), full.size());
    EXPECT_EQ(text.substr(text.size() - full.size()), full); // and no count after it
    expect_stored({48182});                                  // the first ten of them
}

struct MissingCase {
    const char* answer;
    bool cancel;
    bool counted; // the closing count is reported
};

class GipsMissing : public Gips, public ::testing::WithParamInterface<MissingCase> {};

// A missing day in the walk asks whether to cancel, skip it or plot the map.
TEST_P(GipsMissing, AsksWhatToDo) {
    std::filesystem::remove(dir / "e48181.dat");
    answers(std::string(GetParam().answer) + "\n");
    const int nl = run(48184.0);
    const std::size_t n = taken(48182).size();
    EXPECT_EQ(nl, GetParam().cancel ? 0 : static_cast<int>(n));
    const std::string text = output();
    const std::string asked =
        used(48182) + said("ReadGIPS", "W", "RDERR", "error reading MJD 48181") +
        hv::console::prompt_line_char("Cancel, Skip to next day, Plot map", " Skip to next day");
    ASSERT_NE(text.find(asked), std::string::npos);
    EXPECT_EQ(text.substr(text.find(asked) + asked.size()), GetParam().counted ? nobs(n) : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, GipsMissing,
                         ::testing::Values(MissingCase{"", false, true},
                                           MissingCase{"skip", false, true},
                                           MissingCase{"cancel", true, false},
                                           MissingCase{"plot", false, false}));
