// Progress reports: their text, in-place rewriting and whole lines.
#include "util/progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using hv::util::progress;
using hv::util::progress_end;
using hv::util::progress_line;
using hv::util::set_progress_out;

// One expected rendering of progress_line: the label, the done count against the total, a bar and
// a percentage.
struct LineCase {
    int done;
    int total;
    const char* text;
};

class ProgressLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, ShowsCountBarAndPercentage) {
    const auto& c = GetParam();
    EXPECT_EQ(progress_line("passes", c.done, c.total), c.text);
}

// Bar and percentage are truncated, not rounded: 3 of 19 is 15.8%, so it shows 15%, and 20 * 3 /
// 19 = 3.16 gives three '#' marks.
INSTANTIATE_TEST_SUITE_P(
    Progress, ProgressLine,
    ::testing::Values(LineCase{0, 19, "passes 0 of 19 [....................]   0%"},
                      LineCase{3, 19, "passes 3 of 19 [###.................]  15%"},
                      LineCase{19, 19, "passes 19 of 19 [####################] 100%"},
                      // Counts outside 0..total are held at its ends.
                      LineCase{25, 4, "passes 4 of 4 [####################] 100%"},
                      LineCase{-2, 4, "passes 0 of 4 [....................]   0%"},
                      // No total: the count alone.
                      LineCase{7, 0, "passes 7"}));

class ProgressStream : public ::testing::Test {
  protected:
    // set_progress_out keeps a pointer that outlives the test, so it is reset here; otherwise a
    // later report would write into this fixture's stream after it is destroyed.
    void TearDown() override { set_progress_out(nullptr, false); }
    std::ostringstream out;
};

// With rewriting on, each report starts with a carriage return. A shorter text is padded with
// blanks over the rest of the previous one, and a report that reaches its total ends the line.
TEST_F(ProgressStream, RewritesInPlaceAndEndsTheLineAtTheTotal) {
    set_progress_out(&out, true);
    progress("helvox: a long label", 1, 2);
    progress("helvox: b", 1, 2); // shorter: the rest of the previous text is blanked
    progress("helvox: b", 2, 2);
    progress_end(); // the line is already ended: nothing more
    const std::string a1 = progress_line("helvox: a long label", 1, 2);
    const std::string b1 = progress_line("helvox: b", 1, 2);
    const std::string b2 = progress_line("helvox: b", 2, 2);
    // Shorter by a1.size() - b1.size() characters, so that many blanks clear the tail of the first
    // text.
    EXPECT_EQ(out.str(), std::string("\r") + a1 + "\r" + b1 +
                             std::string(a1.size() - b1.size(), ' ') + "\r" + b2 + "\n");
}

TEST_F(ProgressStream, EndClosesALineLeftOpenByWorkStoppedEarly) {
    set_progress_out(&out, true);
    progress("helvox: nv3h files, time steps", 5, 44);
    // Only one newline closes the open line; the second progress_end finds nothing open and writes
    // nothing.
    progress_end();
    progress_end();
    std::string expected = "\r";
    expected += progress_line("helvox: nv3h files, time steps", 5, 44);
    expected += '\n';
    EXPECT_EQ(out.str(), expected);
}

// With rewriting off, each report is written as its own line with no carriage return. progress_end
// then has no open line to close.
TEST_F(ProgressStream, SharedTerminalGetsWholeLines) {
    set_progress_out(&out, false);
    progress("helvox: iteration passes", 1, 3);
    progress("helvox: iteration passes", 2, 3);
    progress_end();
    EXPECT_EQ(out.str(), progress_line("helvox: iteration passes", 1, 3) + "\n" +
                             progress_line("helvox: iteration passes", 2, 3) + "\n");
}
