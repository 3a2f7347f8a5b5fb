// The golden-transcript comparison on a small transcript of every kind of
// line: which changes it lets pass and which it reports, and how.
#include "e2e_support.h"

namespace hv::e2e {
namespace {

// Lines as the program writes them: a prompt, a message, fixed-decimal
// records, free-format lines of 4-byte reals (one with the bad value), whole
// values among the general form, a count and a heading.
const std::string kGolden = "                   Number of iterations?                   < 18 >\n"
                            "%FixModeltdn-I-Info, V convergence =  0.110, from last = 89.002%\n"
                            "Doy8+DoypY, ObsTimN, dXC(1)     176.5000    176.5000     -0.0601\n"
                            "Doy8+DoypY, ObsTimN, dXC(1)     176.7500    176.7500     -0.0610\n"
                            "DF VF, ObsD ObsV 1.000534 0.9995089 18.05415 446.9069\n"
                            "DF VF, ObsD ObsV 0.9929553 1.007115 -1.701412e+38 -1.701412e+38\n"
                            "The VMAP 7  min and max is 510 510.0001\n"
                            "The VMAP 14  min and max is 379.9999 380\n"
                            "All bad values in VMAP nT = 22\n"
                            " XCbeV =\n";

std::string reasons(const std::vector<Difference>& diffs) {
    std::string s;
    for (const auto& d : diffs) s += "line " + std::to_string(d.line) + ": " + d.why + "\n";
    return s;
}

struct Case {
    const char* name;
    const char* from; // replaced in the golden text (first occurrence)
    const char* to;
    std::size_t line; // the one differing line; 0 when the transcripts agree
    const char* why;  // part of the reason given
};

TEST(Transcript, ReportsWhatMovesBeyondItsTolerance) {
    const Case cases[] = {
        {"equal text", "", "", 0, ""},
        // -0.0610 shows the fixed form of the column: one unit of 0.0001.
        {"fixed decimals, last digit", "-0.0601", "-0.0602", 0, ""},
        {"fixed decimals, two units", "-0.0601", "-0.0603", 3,
         "token 6: -0.0601 -> -0.0603, allowed 0.0001 (1 unit of the last digit)"},
        {"fixed field one digit wider", "176.5000    176.5000", "176.5000   176.50001", 3,
         "176.5000 -> 176.50001, 5 decimals where the golden value has 4"},
        // 446.9069 with rtol 1e-5: 0.00447.
        {"general form within rtol", "446.9069", "446.9102", 0, ""},
        {"general form beyond rtol", "446.9069", "446.9169", 5,
         "token 8: 446.9069 -> 446.9169, allowed 0.00447 (rtol 1e-05)"},
        {"whole value of a real column", "is 510 510.0001", "is 509.9999 510.0001", 0, ""},
        {"real of a whole golden value", "379.9999 380", "379.9999 380.0021", 0, ""},
        {"bad value filled", "-1.701412e+38 -1.701412e+38", "-1.701412e+38 118.5", 6,
         "-1.701412e+38 -> 118.5"},
        {"count moved", "nT = 22", "nT = 23", 9, "22 -> 23, integers are exact"},
        {"count with a point", "nT = 22", "nT = 22.0", 9, "integers are exact"},
        {"changed word", "ObsD ObsV 1.000534", "ObsG ObsV 1.000534", 5, "token 3: ObsD -> ObsG"},
        {"token added", "18.05415 446.9069", "18.05415 446.9069 0", 5,
         "9 tokens where the golden line has 8"},
        {"token lost", "dXC(1)     176.5000", "176.5000", 3,
         "5 tokens where the golden line has 6"},
        {"number for a word", "ObsD ObsV 1.000534", "1.5 ObsV 1.000534", 5,
         "token 3: the number 1.5 where the golden line has ObsD"},
        {"word for a number", "nT = 22", "nT = NaN", 9,
         "token 8: the word NaN where the golden line has 22"},
        {"blanks between tokens", "176.5000    176.5000", "176.5000 176.5000", 0, ""},
        {"message number", "89.002%", "89.003%", 2, "the message differs"},
        {"message blank", "=  0.110", "= 0.110", 2, "the message differs"},
        {"dialogue default", "< 18 >", "< 19 >", 1, "the dialogue differs"},
        {"heading", " XCbeV =", " XCbeG =", 10, "the text differs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string actual = kGolden;
        if (*c.from != '\0') {
            const auto at = actual.find(c.from);
            ASSERT_NE(at, std::string::npos);
            actual.replace(at, std::string(c.from).size(), c.to);
        }
        const auto diffs = transcript_differences(kGolden, actual);
        if (c.line == 0) {
            EXPECT_TRUE(diffs.empty()) << reasons(diffs);
            EXPECT_TRUE(agrees_with_golden(kGolden, actual));
            continue;
        }
        ASSERT_EQ(diffs.size(), 1u) << reasons(diffs);
        EXPECT_EQ(diffs[0].line, c.line);
        EXPECT_TRUE(contains(diffs[0].why, c.why)) << diffs[0].why;
        EXPECT_FALSE(agrees_with_golden(kGolden, actual));
    }
}

// A line lost shifts every later line: all of them are counted, and the
// first shows where.
TEST(Transcript, CountsLostAndAddedLinesAndShowsTheFirstDifferences) {
    const std::string lost = "DF VF, ObsD ObsV 1.000534 0.9995089 18.05415 446.9069\n";
    std::string actual = kGolden;
    actual.erase(actual.find(lost), lost.size());
    const auto diffs = transcript_differences(kGolden, actual);
    ASSERT_EQ(diffs.size(), 6u); // lines 5 to 10 of the golden, the last one missing
    EXPECT_EQ(diffs[0].line, 5u);
    EXPECT_EQ(diffs[5].why, "line missing");
    EXPECT_EQ(transcript_differences(actual, kGolden).back().why, "line added");

    const auto result = agrees_with_golden(kGolden, actual, {}, 2);
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              "6 of 10 lines differ from the golden transcript; the first 2:\n"
              "line 5: token 5: 1.000534 -> 0.9929553, allowed 1e-05 (rtol 1e-05)\n"
              "  golden: DF VF, ObsD ObsV 1.000534 0.9995089 18.05415 446.9069\n"
              "  actual: DF VF, ObsD ObsV 0.9929553 1.007115 -1.701412e+38 -1.701412e+38\n"
              "line 6: 9 tokens where the golden line has 8\n"
              "  golden: DF VF, ObsD ObsV 0.9929553 1.007115 -1.701412e+38 -1.701412e+38\n"
              "  actual: The VMAP 7  min and max is 510 510.0001\n");
}

// A wider tolerance, stated by the caller, lets more pass.
TEST(Transcript, TakesTheCallersTolerance) {
    std::string actual = kGolden;
    actual.replace(actual.find("-0.0601"), 7, "-0.0603");
    actual.replace(actual.find("446.9069"), 8, "446.9169");
    EXPECT_EQ(transcript_differences(kGolden, actual).size(), 2u);
    EXPECT_TRUE(agrees_with_golden(kGolden, actual, {.rtol = 1e-4, .last_digit_units = 2}));
}

} // namespace
} // namespace hv::e2e
