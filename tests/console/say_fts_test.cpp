// FITS library failures reported through the message routine.
#include "console/say_fts.h"
#include "util/say.h"
#include "util/test_support.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <sstream>

TEST(SayFts, WritesStatusEveryStackMessageAndClosingLine) {
    // Clears the library's message stack first, so messages left by earlier tests cannot add lines
    // to the expected six.
    fits_clear_errmsg();
    ffpmsg("first stacked message");
    ffpmsg("second stacked message");
    std::ostringstream out;
    hv::util::set_console_out(&out);
    hv::console::say_fts("BList_NSO_NOAA", "W", 104);
    hv::util::set_console_out(nullptr);

    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Six lines: the three status lines, the two stacked messages in push order, and the closing
    // line.
    ASSERT_EQ(lines.size(), 6u);
    // %say_fts-I-<clock>, .   three times, the third with the status
    EXPECT_EQ(lines[0].substr(0, 11), "%say_fts-I-");
    EXPECT_TRUE(lines[0].ends_with(", ."));
    EXPECT_EQ(lines[1].substr(0, 11), "-say_fts-I-");
    EXPECT_TRUE(lines[1].ends_with(", ."));
    EXPECT_TRUE(lines[2].ends_with(", error code 104"));
    EXPECT_EQ(lines[3], "%... fts, first stacked message");
    EXPECT_EQ(lines[4], "%... fts, second stacked message");
    EXPECT_EQ(lines[5], "%BList_NSO_NOAA-W-fts, end of error stack");
}

TEST(SayFts, ErrorSeverityEndsTheRun) {
    // Severity "E" must stop the run with status 2, and the closing line must end the output.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            fits_clear_errmsg();
            hv::console::say_fts("BRead_WSO", "E", 104);
        },
        2, "%BRead_WSO-E-fts, end of error stack\n$"));
}
