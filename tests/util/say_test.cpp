// Message line layout, continuation lines, records, stop rules and statuses.
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <stdexcept>

using hv::util::say;
using hv::util::say_lines;

namespace {
// True when LINE has the layout of PATTERN, where "9" stands for any digit.
bool same_layout(const std::string& line, const std::string& pattern) {
    // Lengths are compared first, so the loop below never indexes past the end of either string.
    if (line.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The char is cast to unsigned char because std::isdigit is undefined for negative values
        // other than EOF. A '9' in the pattern accepts any digit, so "2024" matches "9999", but a
        // pattern can never demand a literal 9.
        if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i]))
                              : line[i] != pattern[i])
            return false;
    }
    return true;
}
} // namespace

// One row per stop check. tag, severity, code and text go to say unchanged. status is the exit
// status the stop must carry, and line is the exact console line without its newline.
struct StopCase {
    const char* tag;
    const char* severity;
    const char* code;
    const char* text;
    int status;
    const char* line;
};

class SayStop : public ::testing::TestWithParam<StopCase> {};

// The expected line is wrapped in ^ and \n$, so any extra output before or after it makes the
// check fail.
TEST_P(SayStop, WritesLineAndExitsWithSeverityStatus) {
    const auto& c = GetParam();
    EXPECT_TRUE(hv::testing::stops_with([&] { say(c.tag, c.severity, c.code, c.text); }, c.status,
                                        std::string("^") + c.line + "\n$"));
}

INSTANTIATE_TEST_SUITE_P(
    Say, SayStop,
    ::testing::Values(StopCase{"HLVX2020", "S", "Stop", "program successfully completed", 1,
                               "%HLVX2020-S-Stop, program successfully completed"},
                      StopCase{"HLVX2020", "I", "StopPlay", "StopPlay", 3,
                               "%HLVX2020-I-StopPlay, StopPlay"},
                      StopCase{"HLVX2020", "E", "NoV", "no velocity IPS data", 2,
                               "%HLVX2020-E-NoV, no velocity IPS data"},
                      StopCase{"T", "F", "Bad", "fatal", 4, "%T-F-Bad, fatal"},
                      StopCase{"T", "W", "STOPNOW", "warned stop", 0, "%T-W-STOPNOW, warned stop"},
                      StopCase{"T", "w", "stop", "lower case", 0, "%T-w-stop, lower case"},
                      StopCase{"T", "e", "x", "lower-case error", 2, "%T-e-x, lower-case error"},
                      StopCase{"T", "X", "Stop", "unknown severity counts as S", 1,
                               "%T-X-Stop, unknown severity counts as S"},
                      StopCase{"T", "", "Stop", "blank severity counts as S", 1,
                               "%T-Stop, blank severity counts as S"}));

// Output goes to out instead of the console. The stream is unset again before out is read, so the
// redirection ends with this test. The expected text shows an empty code still leaves "%T- " as
// the prefix, and an empty tag, severity and code leave the text alone.
TEST(Say, NonStoppingSeveritiesReturn) {
    std::ostringstream out;
    hv::util::set_console_out(&out);
    say("T", "W", "Warn", "a warning");
    say("T", "I", "Info", "information");
    say("T", "X", "Odd", "unknown severity");
    say("T", "", "", "no severity");
    say("", "", "", "plain line");
    hv::util::set_console_out(nullptr);
    EXPECT_EQ(out.str(),
              "%T-W-Warn, a warning\n%T-I-Info, information\n%T-X-Odd, unknown severity\n"
              "%T- no severity\nplain line\n");
}

// The text is split at '#'. The part before it, a single blank, stays on the first line after ",
// ". The part after it becomes a continuation line, which starts with '-' where the first line has
// '%'.
TEST(Say, ContinuationLinesAfterHash) {
    const auto lines =
        say_lines("helvox_20n_inp", "I", "Info", " # good V observations         1234");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "%helvox_20n_inp-I-Info,  ");
    EXPECT_EQ(lines[1], "-helvox_20n_inp-I-Info,  good V observations         1234");
}

// An empty part before a leading '#' or between "##" writes no line. Here every line written is
// therefore a continuation line.
TEST(Say, LeadingHashGivesDashInColumnOne) {
    const auto lines = say_lines("T", "W", "C", "#second##third");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "-T-W-C, second");
    EXPECT_EQ(lines[1], "-T-W-C, third");
}

// Text that is only blanks, or only '#' separators, yields no lines at all.
TEST(Say, BlankTextWritesNothing) {
    EXPECT_TRUE(say_lines("T", "W", "C", "   ").empty());
    EXPECT_TRUE(say_lines("T", "W", "C", "##").empty());
}

// Without a prefix, 200 characters split into records of 80: 80 + 80 + 40. With one, the
// 10-character prefix plus 300 characters gives 310. This is cut to 256, which is written as 80 +
// 80 + 80 + 16.
TEST(Say, LongLineIsWrittenInRecordsOf80) {
    const std::string text(200, 'x');
    const auto lines = say_lines("", "", "", text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 80u);
    EXPECT_EQ(lines[1].size(), 80u);
    EXPECT_EQ(lines[2].size(), 40u);
    // With a prefix the whole line, prefix included, is cut at 256 characters.
    const auto cut = say_lines("TAG", "W", "C", std::string(300, 'y'));
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].substr(0, 10), "%TAG-W-C, ");
    EXPECT_EQ(cut[3].size(), 256u - 240u);
}

TEST(Say, TimeCodeStampsTheClock) {
    // The "<time>" code is replaced by the clock. ".#.#error code 104" splits into ".", "." and
    // "error code 104", which gives three lines.
    const auto lines = say_lines("say_fts", "I", "<time>", ".#.#error code 104");
    ASSERT_EQ(lines.size(), 3u);
    // %say_fts-I-YYYY/MN/DD hh:mm:ss, .
    EXPECT_TRUE(same_layout(lines[0], "%say_fts-I-9999/99/99 99:99:99, .")) << lines[0];
    EXPECT_EQ(lines[1][0], '-');
    EXPECT_TRUE(lines[2].ends_with(", error code 104"));
    // A code such as "<YYYY_DOY>" sets its own clock layout: here a four-digit year and a
    // three-digit day number.
    const auto custom = say_lines("T", "I", "<YYYY_DOY>", "x");
    EXPECT_TRUE(same_layout(custom[0], "%T-I-9999_999, x")) << custom[0];
}

TEST(Say, HashCodeHidesLogicalName) {
    // A code starting with '#' is a path. The part equal to the variable's value is shown as
    // $NAME. The variable is unset straight after the call, so it does not leak into other tests.
    setenv("HELVOX_TEST_TOP", "/some/data/dir", 1);
    const auto lines = say_lines("BRead_WSO", "I", "#/some/data/dir/wso/cr1964.dat", "reading");
    unsetenv("HELVOX_TEST_TOP");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "%BRead_WSO-I-$HELVOX_TEST_TOP/wso/cr1964.dat, reading");
}

// A stop is thrown only once its line is written, and no handler for the
// failures of a library call (std::exception) can take it.
TEST(Say, StopIsThrownAfterItsLineAndPassesLibraryHandlers) {
    // Whatever say writes while capture lives can be read back through capture.text().
    hv::testing::Capture capture;
    int status = -1;
    try {
        // The inner catch of std::exception must not fire, so the stop has to reach the outer
        // handler for hv::util::Stop.
        try {
            say("T", "E", "Bad", "refused");
        } catch (const std::exception&) {
            ADD_FAILURE() << "the stop was caught as a library failure";
        }
    } catch (const hv::util::Stop& stop) {
        status = stop.status;
        EXPECT_EQ(capture.text(), "%T-E-Bad, refused\n");
    }
    EXPECT_EQ(status, 2);
}

// The helper every stop test relies on must fail on a wrong status, a text the
// pattern does not find, and a body that does not stop at all.
TEST(Say, StopsWithFailsOnWrongStatusTextOrNoStop) {
    // stops_with holds only when the body stops with the given status and the captured text
    // matches the pattern. All three parts are checked by the cases below.
    const auto stop = [] { say("T", "E", "Bad", "refused"); };
    EXPECT_TRUE(hv::testing::stops_with(stop, 2, "^%T-E-Bad, refused\n$"));
    EXPECT_FALSE(hv::testing::stops_with(stop, 1, "^%T-E-Bad, refused\n$"));
    EXPECT_FALSE(hv::testing::stops_with(stop, 2, "^%T-E-Bad, accepted\n$"));
    // A W severity with code "Warn" returns normally. With no stop the helper must answer false,
    // even though the text would match.
    EXPECT_FALSE(hv::testing::stops_with([] { say("T", "W", "Warn", "goes on"); }, 0, "goes on"));
}
