// The 2D array text file: layout of create and append calls, the bad-value
// flag, values that do not fit the format, and files that are never
// overwritten.
#include "output/wr2darr.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace hv::output;
using hv::util::badr4;

namespace {

// Splits text into lines without their newlines; a trailing newline adds no empty line, and a last
// line without a newline is still kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Each test runs in a fresh temporary directory that is also the working directory, with console
// output captured. Bare file names given to wr2darr therefore land in dir_, and messages can be
// compared through cap_.text(). dir_ is declared before cwd_, so it already exists when cwd_ is
// built from its path.
class Wr2DArr : public ::testing::Test {
  protected:
    hv::testing::TempDir dir_;
    hv::testing::ScopedCwd cwd_{dir_.path()};
    hv::testing::Capture cap_;
    hv::util::Units units;

    std::vector<std::string> file_lines(const std::string& name) const {
        return lines_of(hv::testing::read_file(dir_ / name));
    }
};

// A format paired with the flag text and value that wr2darr_flag is expected to derive from it.
struct FlagCase {
    const char* fmt;
    const char* text;
    float value;
};

class Wr2DArrFlag : public ::testing::TestWithParam<FlagCase> {};

// The flag text fills the whole field width with its sign, digits and decimals (10 characters for
// F10.4, 6 for F6.3). The F12.2 case shows that the value, and so the text, need not be all nines.
TEST_P(Wr2DArrFlag, NinesThatFitTheField) {
    const auto& c = GetParam();
    const BadFlag f = wr2darr_flag(c.fmt);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Formats, Wr2DArrFlag,
                         ::testing::Values(FlagCase{"(F10.4)", "-9999.9990", -9999.999f},
                                           FlagCase{"(f8.2)", "-9999.99", -9999.99f},
                                           FlagCase{"(F12.2)", "-99999990.00", -99999990.0f},
                                           FlagCase{"(F6.3)", "-9.999", -9.999f}));

// A create call writes the creation line, the flag line, then each comment with trailing blanks
// removed and "; " in front, then the rows. Empty and all-blank comments are dropped. With two
// appends this gives 9 lines: 2 header lines, 2 comments, 2 rows, 1 appended comment, 2 rows.
TEST_F(Wr2DArr, CreateThenAppendLayout) {
    // Row 1 holds a bad value; the array is otherwise in range.
    std::vector<float> a = {1.5f, -2.25f, badr4(), 400.0f, 0.0001f, -9999.0f};
    const std::vector<float> before = a;
    const std::vector<std::string> hdr = {"First comment   ", "", "   ", "Second; comment"};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 3, 2, a.data(), "arr.txt", "(F10.4)",
            false, hdr);

    std::vector<float> b = {7.0f, 8.0f, 9.0f};
    const std::vector<std::string> one = {"appended"};
    // An append call writes no creation or flag line; its comment lines come before its rows.
    wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, 3, 1, b.data(), "arr.txt", "(F10.4)",
            false, one);
    // An append call without comment lines adds only the array lines.
    wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, 3, 1, b.data(), "arr.txt", "(F10.4)",
            false, {});

    const auto lines = file_lines("arr.txt");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(; arr\.txt created on \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")))
        << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{
                  "; Bad value flag: -9999.9990",
                  "; First comment",
                  "; Second; comment",
                  "    1.5000   -2.2500-9999.9990",
                  "  400.0000    0.0001-9999.0000",
                  "; appended",
                  "    7.0000    8.0000    9.0000",
                  "    7.0000    8.0000    9.0000",
              }));
    // Quiet calls: nothing reported; A comes back as it went in.
    EXPECT_EQ(cap_.text(), "");
    EXPECT_EQ(a, before);
}

// With every value bad, each of the 2 rows holds 3 flags after the 2 header lines, and the array
// comes back all bad.
TEST_F(Wr2DArr, AllBadArrayIsAllFlags) {
    std::vector<float> a(6, badr4());
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 3, 2, a.data(), "bad.txt", "(F10.4)",
            false, {});
    const auto lines = file_lines("bad.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "-9999.9990-9999.9990-9999.9990");
    EXPECT_EQ(lines[3], "-9999.9990-9999.9990-9999.9990");
    EXPECT_EQ(a, std::vector<float>(6, badr4()));
}

// For F10.4 the range is the flag -9999.999 up to 9999.999. Values outside it are set bad in A and
// written as the flag. The warnings name the extreme values found: -20000 on the small side and
// 12345.6 on the large side.
TEST_F(Wr2DArr, ValuesOutsideTheFormatBecomeBadAndAreReported) {
    // Too large: 12345.6 and 10000.5; too small: -20000 and -10000.25;
    // the limits themselves (-9999.999 is the flag) are kept.
    std::vector<float> a = {12345.6f, -20000.0f, 9999.999f, 10000.5f, -10000.25f, 3.0f};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 3, 2, a.data(), "r.txt", "(F10.4)",
            false, {});
    // say() cuts its lines into records of 80 characters.
    EXPECT_EQ(cap_.text(),
              "%Wr2DArr-W-r.txt, Input modified ! Small values not fitting format flagged as ba\n"
              "d\n"
              "-Wr2DArr-W-r.txt, Smallest value is -20000\n"
              "%Wr2DArr-W-r.txt, Input modified ! Large values not fitting format flagged as ba\n"
              "d\n"
              "-Wr2DArr-W-r.txt, Largest values is 12345.6\n");
    const auto lines = file_lines("r.txt");
    // Row 1 holds 12345.6, -20000 and 9999.999: the first two print as the flag, while the upper
    // limit itself prints as 9999.9990.
    EXPECT_EQ(lines[2], "-9999.9990-9999.9990 9999.9990");
    EXPECT_EQ(lines[3], "-9999.9990-9999.9990    3.0000");
    EXPECT_EQ(a, (std::vector<float>{badr4(), badr4(), 9999.999f, badr4(), badr4(), 3.0f}));
}

// A value equal to the flag cannot be told apart from a bad value in the file. It is therefore
// warned about even in quiet mode, and it comes back bad.
TEST_F(Wr2DArr, FlagAlreadyInTheDataIsReportedAndComesBackBad) {
    std::vector<float> a = {1.0f, -9999.999f};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 2, 1, a.data(), "f.txt", "(F10.4)",
            false, {});
    EXPECT_EQ(cap_.text(), "%Wr2DArr-W-f.txt, Bad value flag -9999.9990 already present in file\n");
    EXPECT_EQ(file_lines("f.txt")[2], "    1.0000-9999.9990");
    EXPECT_EQ(a, (std::vector<float>{1.0f, badr4()}));
}

// Without quiet, a create call reports the file and the first comment with trailing blanks
// trimmed. The append call here has no comments, so only the file is reported.
TEST_F(Wr2DArr, VerboseModesReportFileAndFirstComment) {
    std::vector<float> a = {1.0f, 2.0f};
    const std::vector<std::string> hdr = {"Velocity  ", "more"};
    wr2darr(units, Wr2dArrMode::create, 2, 1, a.data(), "v.txt", "(F10.4)", false, hdr);
    wr2darr(units, Wr2dArrMode::append, 2, 1, a.data(), "v.txt", "(F10.4)", false, {});
    EXPECT_EQ(cap_.text(), "%Wr2DArr-I-writing, to v.txt\n"
                           "%Wr2DArr-I-Info, Velocity\n"
                           "%Wr2DArr-I-appending, to v.txt\n");
}

// With transpose, each line holds one column of the 3 x 2 array, which is stored with the first
// index fastest. Line i is a(i,1), a(i,2), for example 1 and 4 on the first line. The F6.1 flag is
// -999.9.
TEST_F(Wr2DArr, TransposedLinesHoldColumns) {
    std::vector<float> a = {1, 2, 3, 4, 5, 6}; // 3 x 2
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 3, 2, a.data(), "t.txt", "(F6.1)",
            true, {});
    const auto lines = file_lines("t.txt");
    EXPECT_EQ(lines[1], "; Bad value flag: -999.9");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"   1.0   4.0", "   2.0   5.0", "   3.0   6.0"}));
}

// Creating over an existing file stops with status 2 and leaves its text unchanged. Appending to a
// file that does not exist also stops with status 2.
TEST_F(Wr2DArr, NeverOverwritesAndNeverAppendsToAMissingFile) {
    dir_.write("old.txt", "keep\n");
    std::vector<float> a = {1.0f};
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 1, 1, a.data(), "old.txt",
                    "(F10.4)", false, {});
        },
        2, "%Wr2DArr-E-NoNew, file exists, not overwritten: old.txt\n"));
    EXPECT_EQ(hv::testing::read_file(dir_ / "old.txt"), "keep\n");

    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, 1, 1, a.data(), "missing.txt",
                    "(F10.4)", false, {});
        },
        2, "%Wr2DArr-E-NoAppend, cannot append to file missing.txt\n"));
}

} // namespace
