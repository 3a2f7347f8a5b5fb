// readvipsn8: which yearly files are read, where reading stops, which lines
// are selected and stored, and the messages of the reader.
#include "reader_support.h"
#include "readers/ips.h"
#include "readers/nagoya.h"

#include "../util/test_support.h"
#include "util/say.h"
#include "util/units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace hv::readers;
using hv::testing::jdcar_1985;
using hv::testing::kIcar;
using hv::testing::kTableSize;
using hv::tomography::ObsSet;
using ::testing::HasSubstr;

namespace {

// A station whose lines state the record directly:
// "name year doy xce xc xe dra"; a line starting with "!" cannot be read.
class FakeReader final : public IpsLineReader {
  public:
    int iread(hv::util::Units& units, int iu, int ifirst, std::string& why) override {
        if (!std::getline(units.lun_stream(iu), line_)) return ips_read::kEnd;
        irec_ = ifirst == 1 ? 1 : irec_ + 1;
        if (line_.starts_with("!")) {
            why = "it is damaged";
            return ips_read::kBad;
        }
        return ips_read::kOk;
    }
    int iprocess(int, const double*, int, float xcend, float, IpsSource& out) const override {
        std::istringstream in(line_);
        in >> out.name >> out.iyr >> out.doy >> out.xce >> out.xc >> out.xe >> out.dra;
        out.irec = irec_;
        out.text = line_;
        return out.xce > xcend ? ips_process::kStop : ips_process::kCandidate;
    }

  private:
    std::string line_;
    int irec_ = 0;
};

std::unique_ptr<IpsLineReader> fake_reader() { return std::make_unique<FakeReader>(); }
constexpr IpsStation kFake{fake_reader};

// TEXT with the characters a regular expression gives meaning to escaped.
std::string regex_literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string line(const std::string& name, int iyr, double doy, float xce, float xc,
                 float xe = 30.0f, float dra = 0.0f) {
    std::ostringstream s;
    s << name << ' ' << iyr << ' ' << doy << ' ' << xce << ' ' << xc << ' ' << xe << ' ' << dra
      << '\n';
    return s.str();
}

// Table-relative windows of the 1985 table: 244.5..246.5 lies in 2003 from
// late March to late May (its start one rotation earlier, 243.5, is 2003 day
// 65); 241.5..242.5 begins on 2003 January 10 (243.5 - 2 = 240.5 is 2002
// December 15).
constexpr float kMidBeg = 244.5f, kMidEnd = 246.5f;
constexpr float kJanBeg = 241.5f, kJanEnd = 242.5f;

class ReadVipsn : public ::testing::Test {
  protected:
    int read(const IpsStation& st, const std::string& tmpl, float xcbeg, float xcend, ObsSet& obs,
             const IpsLimits& limits = {}, double xmjdmax = 0.0) {
        return readvipsn8(units, templates, st, tmpl, kTableSize, jdcar_1985().data(), xcbeg, xcend,
                          kIcar, xmjdmax, 0.07f, limits, obs);
    }
    std::vector<std::string> names(const ObsSet& obs, int nl) const {
        return {obs.src.begin(), obs.src.begin() + nl};
    }
    hv::testing::TempDir dir;
    hv::testing::ConsoleCapture console;
    hv::util::Units units;
    IpsTemplates templates; // the run's templates
};

TEST_F(ReadVipsn, WindowWithinOneYearStopsPastTheWindow) {
    dir.write("ips.2002", line("early", 2002, 300, 238.0f, 245.0f));
    dir.write("ips.2003",
              line("before", 2003, 50, 243.0f, 243.9f) +      // traced back before the window
                  line("beyond", 2003, 110, 245.0f, 246.8f) + // traced back past its end
                  line("inside", 2003, 120, 245.5f, 245.6f) +
                  line("later", 2003, 160, 247.0f, 246.0f) + // observed past the window: stop
                  line("after", 2003, 170, 246.0f, 246.0f));
    dir.write("ips.2004", line("next", 2004, 10, 245.0f, 245.0f));
    ObsSet obs(10);
    const int nl = read(kFake, dir / "ips.????", kMidBeg, kMidEnd, obs);
    ASSERT_EQ(nl, 1);
    EXPECT_EQ(obs.src(1), "inside");
    EXPECT_EQ(obs.cfiles(1), "ips.2003");
    EXPECT_EQ(obs.iyrf(1), 2003);
    EXPECT_EQ(obs.irec(1), 3);
    EXPECT_EQ(obs.srcrec(1),
              std::string("inside 2003 120 245.5 245.6 30 0") + std::string(83, ' '));
    EXPECT_EQ(obs.iyrs(1), 2003);
    EXPECT_DOUBLE_EQ(obs.doys8(1), 120.0);
    EXPECT_FLOAT_EQ(obs.xce(1), 245.5f);
    EXPECT_FLOAT_EQ(obs.xc(1), 245.6f);
    EXPECT_FLOAT_EQ(obs.xe(1), 30.0f);
    // The code "# obs" is shown as a file-name code: "#" dropped, " obs" kept.
    EXPECT_EQ(console.text(), "%ReadVIPSn-I-Reading, " + (dir / "ips.2003") +
                                  "\n%ReadVIPSn-I- obs, 1 sources in 2001.5-2003.5\n");
}

TEST_F(ReadVipsn, WindowInEarlyJanuaryStartsWithThePreviousYear) {
    dir.write("ips.2001", line("old", 2001, 300, 241.6f, 241.6f));
    dir.write("ips.2002", line("december", 2002, 364, 241.1f, 241.6f));
    dir.write("ips.2003", line("january", 2003, 15, 241.7f, 242.0f));
    ObsSet obs(10); // no 2004 file: reading ends after 2003
    const int nl = read(kFake, dir / "ips.????", kJanBeg, kJanEnd, obs);
    ASSERT_EQ(nl, 2);
    EXPECT_EQ(names(obs, nl), (std::vector<std::string>{"december", "january"}));
    EXPECT_EQ(obs.iyrf(1), 2002);
    EXPECT_EQ(obs.iyrf(2), 2003);
    EXPECT_EQ(console.text(), "%ReadVIPSn-I-Reading, " + (dir / "ips.2002") +
                                  "\n%ReadVIPSn-I- obs, 2 sources in 1998.5-1999.5\n");
}

struct SelectCase {
    int ieorw;
    double xmjdmax;
    std::vector<std::string> stored;
};

class ReadVipsnSelect : public ReadVipsn, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(ReadVipsnSelect, ElongationSideRightAscensionAndCutOff) {
    dir.write("ips.2003",
              line("west", 2003, 120, 245.0f, 245.5f, -30.0f) +
                  line("east", 2003, 120, 245.0f, 245.5f, 30.0f) +
                  line("near", 2003, 120, 245.0f, 245.5f, 5.0f) +        // below 11.5 degrees
                  line("ra", 2003, 120, 245.0f, 245.5f, 30.0f, 100.0f) + // beyond 90 degrees in RA
                  line("may10", 2003, 130, 245.0f, 245.5f) +             // MJD 52769
                  line("may5", 2003, 125, 245.0f, 245.5f)); // MJD 52764, after it in the file
    ObsSet obs(10);
    IpsLimits limits;
    limits.ieorw = GetParam().ieorw;
    const int nl = read(kFake, dir / "ips.????", kMidBeg, kMidEnd, obs, limits, GetParam().xmjdmax);
    EXPECT_EQ(names(obs, nl), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReadVipsnSelect,
    ::testing::Values(SelectCase{0, 0.0, {"west", "east", "may10", "may5"}},
                      SelectCase{1, 0.0, {"east", "may10", "may5"}}, SelectCase{-1, 0.0, {"west"}},
                      // 2003 day 128 (MJD 52767): the later line is skipped, reading goes on.
                      SelectCase{0, 52767.0, {"west", "east", "may5"}}));

TEST_F(ReadVipsn, FullArraysEndTheReading) {
    dir.write("ips.2003", line("a", 2003, 120, 245.0f, 245.5f) +
                              line("b", 2003, 121, 245.0f, 245.5f) +
                              line("c", 2003, 122, 245.0f, 245.5f));
    ObsSet obs(2);
    const int nl = read(kFake, dir / "ips.????", kMidBeg, kMidEnd, obs);
    EXPECT_EQ(nl, 2);
    EXPECT_EQ(names(obs, nl), (std::vector<std::string>{"a", "b"}));
    EXPECT_THAT(console.text(),
                HasSubstr("\n%ReadVIPSn-I-NLmax, Data arrays full: not all data processed\n"
                          "%ReadVIPSn-I- obs, 2 sources in 2001.5-2003.5\n"));
}

TEST_F(ReadVipsn, EachTemplateKeepsItsOwnYearPosition) {
    dir.write("a/nagoya.-old", "not a year\n");
    dir.write("a/nagoya.2003", line("a2003", 2003, 120, 245.0f, 245.5f));
    dir.write("b/2003oo.dat",
              line("b2003", 2003, 20, 241.9f, 242.0f) + line("b2003x", 2003, 120, 245.0f, 245.5f));
    ObsSet obs(10);
    EXPECT_EQ(read(kFake, dir / "a/nagoya.????", kMidBeg, kMidEnd, obs), 1);
    EXPECT_EQ(obs.cfiles(1), "nagoya.2003");
    EXPECT_EQ(read(kFake, dir / "b/????oo.dat", kMidBeg, kMidEnd, obs), 1);
    EXPECT_EQ(obs.src(1), "b2003x");
    EXPECT_EQ(obs.cfiles(1), "2003oo.dat");
    // The first year of a template is found once: a file of an earlier year
    // that appears later is not read, even for a window that would start there.
    dir.write("b/2002oo.dat", line("b2002", 2002, 364, 241.1f, 241.6f));
    EXPECT_EQ(read(kFake, dir / "b/????oo.dat", kJanBeg, kJanEnd, obs), 1);
    EXPECT_EQ(obs.src(1), "b2003");
    EXPECT_EQ(read(kFake, dir / "a/nagoya.????", kMidBeg, kMidEnd, obs), 1);
    EXPECT_EQ(obs.src(1), "a2003");
    // A run of its own lists the template afresh and finds the earlier year.
    templates = {};
    EXPECT_EQ(read(kFake, dir / "b/????oo.dat", kJanBeg, kJanEnd, obs), 2);
    EXPECT_EQ(obs.src(1), "b2002");
    EXPECT_EQ(obs.src(2), "b2003");
}

// A Nagoya line of 1998 November 1 or 2, 12 UT, at rotation 1941 longitude 90.
std::string nagoya(const std::string& dd, const std::string& ivel) {
    return "1148-001 9811" + dd + " 12.00 0.50   0   90  20   90 1941" + ivel + "  50 1.20000\n";
}

TEST_F(ReadVipsn, UnreadableLineIsReportedAndSkipped) {
    dir.write("nagoya.1998", nagoya("01", "  400") + nagoya("02", "  4x0") + nagoya("02", "  410"));
    ObsSet obs(10);
    const int nl = read(kNagoya, dir / "nagoya.????", 184.5f, 186.0f, obs);
    ASSERT_EQ(nl, 2);
    EXPECT_EQ(obs.irec(1), 1);
    EXPECT_EQ(obs.irec(2), 3);
    EXPECT_FLOAT_EQ(obs.vobs(2), 410.0f);
    std::string text = console.text();
    std::erase(text, '\n'); // say cuts long messages into 80-character records
    EXPECT_THAT(
        text,
        HasSubstr("%ReadVIPSn-W-ReadError, line 2 of " + (dir / "nagoya.1998") +
                  " cannot be read: field 12 (columns 50-54) holds no number%ReadVIPSn-I- obs, "
                  "2 sources in 1941.5-1943"));
}

// Any name the file system accepts will do: blanks and non-ASCII letters in
// the directory and in the file names.
TEST_F(ReadVipsn, NamesWithBlanksAndNonAsciiLettersAreRead) {
    dir.write("IPS data/Nagoya \xc3\xa9t\xc3\xa9 2003", line("a", 2003, 120, 245.0f, 245.5f));
    ObsSet obs(10);
    ASSERT_EQ(read(kFake, dir / "IPS data/Nagoya \xc3\xa9t\xc3\xa9 ????", kMidBeg, kMidEnd, obs),
              1);
    EXPECT_EQ(obs.src(1), "a");
    EXPECT_EQ(obs.iyrf(1), 2003);
}

// A year file that is there but cannot be read ends the reading with a
// warning; a year without a file ends it quietly.
TEST_F(ReadVipsn, YearFileThatCannotBeReadIsSaid) {
    hv::testing::ScopedEnv env;
    env.set("HVI", dir.path());
    dir.write("ips.2002", line("december", 2002, 364, 241.1f, 241.6f));
    dir.mkdir("ips.2003");
    dir.write("ips.2004", line("later", 2004, 10, 241.7f, 242.0f));
    ObsSet obs(10);
    ASSERT_EQ(read(kFake, dir / "ips.????", kJanBeg, kJanEnd, obs), 1);
    EXPECT_EQ(obs.src(1), "december");
    EXPECT_EQ(console.text(),
              "%ReadVIPSn-I-Reading, " + (dir / "ips.2002") +
                  "\n%ReadVIPSn-W-$HVI/ips.2003, is a directory, not a file; reading ends here\n"
                  "%ReadVIPSn-I- obs, 1 sources in 1998.5-1999.5\n");
}

// Lines whose date does not exist are reported with their file and line and
// skipped; the lines after them are read.
TEST_F(ReadVipsn, NonexistentDateIsReportedAndSkipped) {
    const auto dated = [](const std::string& yymmdd) {
        std::string l = nagoya("01", "  400");
        return l.replace(9, 6, yymmdd);
    };
    dir.write("nagoya.1998",
              dated("981301") + nagoya("01", "  400") + dated("980231") + nagoya("02", "  410"));
    ObsSet obs(10);
    const int nl = read(kNagoya, dir / "nagoya.????", 184.5f, 186.0f, obs);
    ASSERT_EQ(nl, 2);
    EXPECT_EQ(obs.irec(1), 2);
    EXPECT_EQ(obs.irec(2), 4);
    std::string text = console.text();
    std::erase(text, '\n');
    const std::string file = dir / "nagoya.1998";
    EXPECT_THAT(text, HasSubstr("%ReadVIPSn-W-ReadError, line 1 of " + file +
                                " cannot be read: invalid month (year 1998, month 13, day 1)"));
    EXPECT_THAT(text, HasSubstr("%ReadVIPSn-W-ReadError, line 3 of " + file +
                                " cannot be read: invalid iDay (year 1998, month 2, day 31)"));
}

TEST_F(ReadVipsn, BadTemplatesAndWindowsStopTheRun) {
    dir.write("ips.2003", line("a", 2003, 120, 245.0f, 245.5f));
    const auto run = [&](const std::string& tmpl, float xcbeg) {
        ObsSet obs(10);
        read(kFake, tmpl, xcbeg, xcbeg + 2.0f, obs);
    };
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { run(dir / "ips.2003", kMidBeg); }, 2,
        "^%ReadVIPSn-E-INVTMPLTE, wildcard template must contain \\?\\?\\?\\?\n$"));
    // The template is named, and what went wrong where it can be told: a
    // match whose wildcard characters are no year is not a year file, a
    // directory is no file, an undefined logical name or a control character
    // makes the name unusable.
    dir.write("only.-old", "not a year\n");
    dir.mkdir("dirs/nag.2003");
    hv::testing::ScopedEnv env;
    env.set("HV_NO_SUCH_DIR", nullptr);
    const std::vector<std::pair<std::string, std::string>> missing = {
        {dir / "none.????", ""},
        {dir / "only.????", "no match has a four-digit year in place of ????"},
        {dir / "dirs/nag.????", dir / "dirs/nag.2003/ is a directory, not a file"},
        {"$HV_NO_SUCH_DIR/ips.????",
         "the name is refused: logical name $HV_NO_SUCH_DIR is not defined"},
        {dir / "ips.????\r", "the name is refused: the name holds a control character"},
    };
    for (const auto& [tmpl, why] : missing) {
        std::string expected;
        for (const auto& record : hv::util::say_lines("ReadVIPSn", "E", "FILNOTFOUND",
                                                      "no files matching wildcard found :#" + tmpl +
                                                          (why.empty() ? "" : "#" + why)))
            expected += record + "\n";
        EXPECT_TRUE(hv::testing::stops_with([&] { run(tmpl, kMidBeg); }, 2,
                                            "^" + regex_literal(expected) + "$"));
    }
    for (const float xcbeg : {1.5f, static_cast<float>(kTableSize) + 1.0f})
        EXPECT_TRUE(hv::testing::stops_with(
            [&] { run(dir / "ips.????", xcbeg); }, 2,
            "^%ReadVIPSn-E-InvXCtest1, start value outside range covered by JDCar\n$"));
}

} // namespace
