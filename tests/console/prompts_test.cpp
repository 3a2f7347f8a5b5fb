// The prompt routines: exact prompt lines, defaults, ranges, option matching,
// keywords and re-asking, driven through a string dialogue.
#include "console/prompts.h"

#include "console/dialogue.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hv::console;
using hv::testing::blanks;
using Dialogue = hv::testing::Dialogue;

namespace {
// A prompt line built from its parts: one blank, F blanks, question, E
// blanks, "< ", default, " >".
std::string line(std::size_t f, const std::string& q, std::size_t e, const std::string& d) {
    return " " + blanks(f) + q + blanks(e) + "< " + d + " >";
}
const std::string kPlease = blanks(17) + "Please, answer YES or NO\n";
} // namespace

// ---- prompt-line layout ------------------------------------------------------

TEST(PromptLine, CharLayoutCentresQuestionAndEndsDefaultInColumn64) {
    // A = 23, L = 3: F 17, E 18; the default fills columns 62-64.
    const auto l = prompt_line_char("Forecast mode? (YES/NO)", " NO");
    EXPECT_EQ(l, line(17, "Forecast mode? (YES/NO)", 18, " NO"));
    EXPECT_EQ(l.find(" NO >"), 61u);
    // A long default shortens the field: A = 1, L = 40 gives F 10, E 10.
    const std::string d(40, 'd');
    EXPECT_EQ(prompt_line_char("Q", d), line(10, "Q", 10, d));
    // Question too long for the field: at least one blank on each side.
    const std::string q(64, 'q');
    EXPECT_EQ(prompt_line_char(q, "x"), line(1, q, 1, "x"));
    // An empty default is still shown with one character.
    EXPECT_EQ(prompt_line_char("Q", ""), line(28, "Q", 31, " "));
}

TEST(PromptLine, NumberLayoutPutsDefaultMarkInColumn60) {
    const auto l = prompt_line_number("Number of iterations?", "18");
    EXPECT_EQ(l, line(18, "Number of iterations?", 19, "18"));
    EXPECT_EQ(l.find('<'), 59u);
    const std::string q56(56, 'q'), q60(60, 'q');
    EXPECT_EQ(prompt_line_number(q56, "1").find('<'), 59u);
    EXPECT_EQ(prompt_line_number(q60, "1"), line(1, q60, 1, "1"));
}

// ---- askyn -------------------------------------------------------------------

struct YesNoCase {
    const char* input;
    bool expected;
    int prompts; // number of times the question is shown
};

class AskYn : public hv::testing::Dialogue, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(AskYn, ForecastMode) {
    const auto& c = GetParam();
    answers(c.input);
    bool answer = true; // the "$no" in the question overrides the caller's value
    askyn("Forecast mode?$no", answer);
    EXPECT_EQ(answer, c.expected);
    const auto prompt = line(17, "Forecast mode? (YES/NO)", 18, " NO");
    std::string expected = prompt;
    for (int k = 1; k < c.prompts; ++k) expected += kPlease + prompt;
    EXPECT_EQ(output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, AskYn,
                         ::testing::Values(YesNoCase{"\n", false, 1}, YesNoCase{"y\n", true, 1},
                                           YesNoCase{"Ye\n", true, 1}, YesNoCase{"YES\n", true, 1},
                                           YesNoCase{"yesterday\n", true, 1},
                                           YesNoCase{"n\n", false, 1}, YesNoCase{"No\n", false, 1},
                                           YesNoCase{"maybe\nyes\n", true, 2},
                                           YesNoCase{"nope\n\n", false, 2},
                                           // cut to three blanks, this names neither word
                                           YesNoCase{"   no\nn\n", false, 2},
                                           YesNoCase{"x\r\nY\r\n", true, 2}));

TEST_F(Dialogue, AskYnShowsYesAndTheCallersDefault) {
    answers("\n\n");
    bool answer = false;
    askyn("Output good source files$yes", answer);
    EXPECT_TRUE(answer);
    // Without "$" the caller's value is the default.
    askyn("Do you want to make a magnetic map?", answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(output(), line(12, "Output good source files (YES/NO)", 13, "YES") +
                            line(7, "Do you want to make a magnetic map? (YES/NO)", 7, "YES"));
}

TEST_F(Dialogue, AskYnLongQuestionStillAcceptsLowerCase) {
    // " (YES/NO)$u" runs past the 64 characters askchar keeps: the cut keyword
    // shows as a "$", yet the answer is still compared in capitals.
    answers("y\n");
    bool answer = false;
    askyn("Do you want the velocity error to limit HR velocities?$no", answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(output(), line(1, "Do you want the velocity error to limit HR velocities? (YES/NO)$",
                             1, " NO"));
}

// ---- askwhat -----------------------------------------------------------------

struct WhatCase {
    const char* question;
    int choice_in;
    const char* input;
    int expected;
};

class AskWhat : public Dialogue, public ::testing::WithParamInterface<WhatCase> {};

TEST_P(AskWhat, ChoosesOptionByName) {
    const auto& c = GetParam();
    answers(c.input);
    int choice = c.choice_in;
    askwhat(c.question, choice);
    EXPECT_EQ(choice, c.expected);
}

constexpr const char* kDeconvolve = "Deconvolve: velocity, G-level, both?$1$3";
constexpr const char* kEastWest = "All G-level data, East data, West data ?$0";
constexpr const char* kInsitu = "Use in-situ velocity from: ACE_L0, ACE_L2, Wind, CELIAS$1$1";

INSTANTIATE_TEST_SUITE_P(
    Options, AskWhat,
    ::testing::Values(WhatCase{kDeconvolve, 1, "\n", 3}, WhatCase{kDeconvolve, 1, "g\n", 2},
                      WhatCase{kDeconvolve, 1, "VEL\n", 1}, WhatCase{kDeconvolve, 1, "Both?\n", 3},
                      WhatCase{kEastWest, 0, "east\n", 1}, WhatCase{kEastWest, 2, "\n", 2},
                      WhatCase{kEastWest, 0, "\n", 0}, WhatCase{kEastWest, 7, "\n", 0},
                      WhatCase{kEastWest, 0, "all g\n", 0}, WhatCase{kInsitu, 2, "ACE\n", 1},
                      WhatCase{kInsitu, 1, "ace_l2\n", 2}, WhatCase{kInsitu, 1, "w\n", 3},
                      WhatCase{"Edited data, Unedited data$0$0", 5, "u\n", 1},
                      WhatCase{"Cancel, Skip to next day, Plot map$0", 0, "plot\n", 2},
                      WhatCase{"Red, green,blue", 1, "B\n", 3}));

TEST_F(Dialogue, AskWhatShowsDefaultOptionAndReasksWithLastAnswer) {
    answers("2\n\nboth\n");
    int choice = 1;
    askwhat(kDeconvolve, choice);
    EXPECT_EQ(choice, 3);
    const std::string q = "Deconvolve: velocity, G-level, both?";
    // A number names no option; it is offered back right-aligned in three.
    EXPECT_EQ(output(), line(11, q, 8, " both?") + line(11, q, 11, "  2") + line(11, q, 11, "  2"));
}

TEST(AskWhatPrompt, OptionListAndDefault) {
    AskWhatPrompt p;
    askwhatprmpt(kDeconvolve, 1, p);
    EXPECT_EQ(p.shown, "Deconvolve: velocity, G-level, both?");
    EXPECT_EQ(p.options, ", VELOCITY, G-LEVEL, BOTH?");
    EXPECT_EQ(p.base, 1);
    EXPECT_EQ(p.dflt, 3);
    EXPECT_EQ(p.dflt_text, " both?");
    // The option list is held to 60 characters, the default text to 18.
    askwhatprmpt("Pick: a very long first option name here, " + std::string(40, 'z') + "$1$1", 1,
                 p);
    EXPECT_EQ(p.options.size(), 60u);
    EXPECT_EQ(p.dflt_text, " a very long first");
    // Without "$": base 1, the caller's choice raised to it.
    askwhatprmpt("One, two", -4, p);
    EXPECT_EQ(p.base, 1);
    EXPECT_EQ(p.dflt, 1);
}

// ---- askr4, askr8, aski4 -----------------------------------------------------

TEST_F(Dialogue, RangeLineOnceThenOutOfRangeAnswerBecomesDefault) {
    answers("200\n-999\n");
    float v = 11.5f;
    askr4("Minimum elongation for V-data$0$180$", v);
    EXPECT_EQ(v, -999.0f); // the stop value is accepted outside the range
    const std::string q = "Minimum elongation for V-data";
    EXPECT_EQ(output(), blanks(11) + "Please, select from range [0,180]\n" +
                            line(14, q, 15, "11.5") + line(14, q, 15, "180"));
}

TEST_F(Dialogue, CarringtonRotationStopValueAndClampedDefault) {
    const std::string question = "Carrington rotation (0 = STOP)$1625.00$2300.00$0$";
    const std::string q = "Carrington rotation (0 = STOP)";
    answers("0\n");
    float v = 1964.6f;
    askr4(question, v);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(output(),
              blanks(9) + "Please, select from range [1625,2300]\n" + line(14, q, 14, "1964.6"));

    clear_output();
    answers("1500\n\n");
    v = 3000.0f; // the default is moved into the range first
    askr4(question, v);
    EXPECT_EQ(v, 1625.0f);
    EXPECT_EQ(output(), blanks(9) + "Please, select from range [1625,2300]\n" +
                            line(14, q, 14, "2300") + line(14, q, 14, "1625"));
}

TEST_F(Dialogue, NumericAnswersThatAreNotOneNumberAskAgain) {
    answers("abc\n1 2\n\n");
    float v = 0.65f;
    askr4(" G-level temporal filter?", v);
    EXPECT_EQ(v, 0.65f);
    const std::string q = " G-level temporal filter?"; // leading blank kept, no range line
    EXPECT_EQ(output(),
              line(16, q, 17, "0.65") + line(16, q, 17, "0.65") + line(16, q, 17, "0.65"));
}

TEST_F(Dialogue, NumericAnswerIsCutAt18Characters) {
    answers(blanks(17) + "12\n");
    float v = 0.0f;
    askr4("Speed?", v);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(Dialogue, AskR8KeepsDoublePrecision) {
    answers("51234.56789012\n");
    double v = 55000.0;
    askr8("Modified Julian Day (0 = STOP)$46100$60000.5$0$", v);
    EXPECT_EQ(v, 51234.56789012);
    EXPECT_NE(output().find("< 55000 >"), std::string::npos);
}

struct IntCase {
    const char* input;
    int expected;
};

class AskI4 : public Dialogue, public ::testing::WithParamInterface<IntCase> {};

TEST_P(AskI4, TruncatesTowardZero) {
    answers(GetParam().input);
    int n = 18;
    aski4("Number of iterations?", n);
    EXPECT_EQ(n, GetParam().expected);
    EXPECT_EQ(output().substr(0, line(18, "Number of iterations?", 19, "18").size()),
              line(18, "Number of iterations?", 19, "18"));
}

INSTANTIATE_TEST_SUITE_P(Answers, AskI4,
                         ::testing::Values(IntCase{"3.9\n", 3}, IntCase{"-2.7\n", -2},
                                           IntCase{"\n", 18}, IntCase{"20\n", 20},
                                           // beyond a 4-byte integer: asked again
                                           IntCase{"1e12\n7\n", 7}));

TEST_F(Dialogue, AskI4RangeAppliesBeforeTruncation) {
    answers("5.5\n\n");
    int n = 1;
    aski4("Count$0$5.2$", n);
    EXPECT_EQ(n,
              5); // 5.5 lies above 5.2: the bound becomes the default, then the empty line takes it
}

TEST(AskLimit, RangeAndStopValue) {
    std::size_t length = 0;
    double low = 0, high = 0, stop = 0;
    EXPECT_TRUE(asklimit("Maximum elongation for V-data$11.5$180$", length, low, high, stop));
    EXPECT_EQ(length, 29u);
    EXPECT_EQ(low, 11.5);
    EXPECT_EQ(high, 180.0);
    EXPECT_EQ(stop, -999.0);
    EXPECT_TRUE(asklimit("Anti-Earth maximum density at 1 AU$5$30.$7", length, low, high, stop));
    EXPECT_EQ(high, 30.0);
    EXPECT_EQ(stop, 7.0);
    EXPECT_FALSE(asklimit("Only one$5$", length, low, high, stop));
    EXPECT_EQ(length, 8u);
    EXPECT_FALSE(asklimit("No range at all?   ", length, low, high, stop));
    EXPECT_EQ(length, 16u);
}

// ---- askchar -----------------------------------------------------------------

TEST_F(Dialogue, AskCharPlainAnswersNeverReask) {
    answers("\nxyz\r\n" + std::string(70, 'a') + "\n");
    std::string answer = "ab";
    askchar("Name of the run", answer);
    EXPECT_EQ(answer, "ab");
    askchar("Name of the run", answer);
    EXPECT_EQ(answer, "xyz");
    askchar("Name of the run", answer);
    EXPECT_EQ(answer, std::string(64, 'a'));
    // A default shorter than three characters is right-aligned.
    EXPECT_EQ(output().substr(0, line(21, "Name of the run", 22, " ab").size()),
              line(21, "Name of the run", 22, " ab"));
}

TEST_F(Dialogue, AskCharUpperCasesDefaultAndAnswer) {
    answers("mixed Case\n");
    std::string answer = "abc";
    askchar("Mode$U", answer);
    EXPECT_EQ(answer, "MIXED CASE");
    EXPECT_EQ(output(), line(27, "Mode", 27, "ABC"));
}

TEST(AskCharKeywords, ParsedRightToLeftAndWithin64Characters) {
    AskCharKeys k;
    EXPECT_EQ(iaskchar("Text$U$PARSE$DIR$FILE$EXIT=q", k), 4u);
    EXPECT_TRUE(k.upper && k.parse && k.dir && k.file);
    EXPECT_EQ(k.exit, 'Q');
    EXPECT_EQ(k.shown, "Text (Q=Exit)");
    // A keyword out of order is not seen: "$U" right of "$dir" is text.
    EXPECT_EQ(iaskchar("Where$dir$U", k), 5u);
    EXPECT_TRUE(k.dir);
    EXPECT_FALSE(k.upper);
    // Mixed case is no keyword.
    iaskchar("Where$Dir", k);
    EXPECT_FALSE(k.dir);
    EXPECT_EQ(k.shown, "Where$Dir");
    // Cut at 64 characters: "$FILE" ending in column 64 counts, one column
    // later it is cut to "$FI" and shown as part of the question.
    iaskchar(std::string(59, 'A') + "$FILE", k);
    EXPECT_TRUE(k.file);
    EXPECT_EQ(k.shown, std::string(59, 'A'));
    iaskchar(std::string(61, 'A') + "$FILE", k);
    EXPECT_FALSE(k.file);
    EXPECT_EQ(k.shown, std::string(61, 'A') + "$FI");
}

class AskCharFiles : public Dialogue {
  protected:
    hv::testing::TempDir dir;
};

TEST_F(AskCharFiles, FileKeywordReasksWithRejectedLineUntilAFileMatches) {
    const auto file = dir.write("obs/a1.dat", "x");
    hv::testing::ScopedCwd cwd(dir.path());
    answers("nothing_here.dat\n\nobs/a?.dat\n");
    std::string answer = "obs/a1.dat";
    askchar("Data file$FILE", answer);
    EXPECT_EQ(answer, file);
    // The default is shown resolved; the rejected line is offered as the next
    // default, and an empty line takes it (and is rejected again).
    const auto resolved = std::filesystem::current_path().string() + "/obs/a1.dat";
    EXPECT_EQ(output(), prompt_line_char("Data file", resolved) +
                            prompt_line_char("Data file", "nothing_here.dat") +
                            prompt_line_char("Data file", "nothing_here.dat"));
}

TEST_F(AskCharFiles, DirKeywordGivesTheDirectoryItself) {
    const auto sub = dir.mkdir("maps");
    answers(dir.path() + "/missing\n" + sub + "\n");
    std::string answer = "";
    askchar("Map directory$dir", answer);
    EXPECT_EQ(answer, sub + "/");
    EXPECT_EQ(output(), prompt_line_char("Map directory", "   ") +
                            prompt_line_char("Map directory", dir.path() + "/missing"));
}

TEST_F(AskCharFiles, ExitCharacterEndsACheckedQuestion) {
    answers("qq\nq\n");
    std::string answer = dir.path();
    askchar("Set $CAM directory$dir$EXIT=Q", answer);
    EXPECT_EQ(answer, "Q");
    // "qq" is not the exit character: it fails the directory check.
    EXPECT_EQ(output(), prompt_line_char("Set $CAM directory (Q=Exit)", dir.path() + "/") +
                            prompt_line_char("Set $CAM directory (Q=Exit)", " qq"));
}

TEST_F(AskCharFiles, ParseKeywordResolvesAndRejectsInvalidNames) {
    hv::testing::ScopedCwd cwd(dir.path());
    hv::testing::ScopedEnv env;
    env.set("HV_NO_SUCH_LOGICAL", nullptr);
    // A name under an undefined logical name is refused and asked again.
    answers("$HV_NO_SUCH_LOGICAL/out.txt\nout/new_file.txt\n");
    std::string answer = "x.txt";
    askchar("Output file$PARSE", answer);
    const auto here = std::filesystem::current_path().string();
    EXPECT_EQ(answer, here + "/out/new_file.txt");
    EXPECT_EQ(output(), prompt_line_char("Output file", here + "/x.txt") +
                            prompt_line_char("Output file", "$HV_NO_SUCH_LOGICAL/out.txt"));
}

TEST_F(AskCharFiles, KeywordCutAt64IsShownAndNotApplied) {
    const std::string text(61, 'A');
    answers("no_such_file\n");
    std::string answer = "d";
    askchar(text + "$FILE", answer);
    EXPECT_EQ(answer, "no_such_file");
    EXPECT_EQ(output(), prompt_line_char(text + "$FI", "  d"));
}

// ---- end of input ------------------------------------------------------------

struct EofCase {
    const char* name;
    void (*ask)();
    const char* message;
};

void eof_askr4() {
    float v = 1.0f;
    askr4("Velocity time hole filter?", v);
}
void eof_aski4() {
    int n = 1;
    aski4("# Rotations averaged", n);
}
void eof_askyn() {
    bool b = false;
    askyn("Forecast mode?$no", b);
}
void eof_askwhat() {
    int n = 1;
    askwhat(kDeconvolve, n);
}
void eof_askr8() {
    double d = 1.0;
    askr8("Modified Julian Day (0 = STOP)$46100$60000$0$", d);
}

class EndOfInput : public ::testing::TestWithParam<EofCase> {};

TEST_P(EndOfInput, EndsTheRunNamingTheQuestion) {
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            std::istringstream empty;
            const hv::testing::ScopedAnswers answers(empty);
            GetParam().ask();
        },
        2, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, EndOfInput,
    ::testing::Values(
        EofCase{"askr4", eof_askr4,
                "\n%AskR4-E-EOF, input ended, no answer to \"Velocity time hole filter\\?\"\n$"},
        EofCase{"aski4", eof_aski4,
                "\n%AskI4-E-EOF, input ended, no answer to \"No. Rotations averaged\"\n$"},
        EofCase{"askyn", eof_askyn,
                "\n%AskChar-E-EOF, input ended, no answer to \"Forecast mode\\? \\(YES/NO\\)\"\n$"},
        EofCase{
            "askwhat", eof_askwhat,
            "%AskChar-E-EOF, input ended, no answer to \"Deconvolve: velocity, G-level, both\\?\""},
        EofCase{"askr8", eof_askr8,
                "%AskR8-E-EOF, input ended, no answer to \"Modified Julian Day \\(0 = STOP\\)\""}),
    [](const ::testing::TestParamInfo<EofCase>& p) { return std::string(p.param.name); });

TEST(EndOfInputAfterAnswers, ReaskingStopsAtTheEnd) {
    // An invalid answer followed by the end of the input must not spin.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            std::istringstream in("maybe\n");
            const hv::testing::ScopedAnswers answers(in);
            bool b = false;
            askyn("Forecast mode?$no", b);
        },
        2, "Please, answer YES or NO\n.*\n%AskChar-E-EOF, "));
}

TEST_F(Dialogue, AskCharOrEofReturnsFalseAndKeepsTheAnswer) {
    answers("");
    std::string answer = "kept";
    EXPECT_FALSE(askchar_or_eof("Name", answer));
    EXPECT_EQ(answer, "kept");
}
