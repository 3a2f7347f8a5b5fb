// setlog2dir: probing the logical's translation and the default directory,
// its reports, and asking for the directory.
#include "console/logdir.h"

#include "console/dialogue.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

using hv::console::LogDirMode;
using hv::console::setlog2dir;

namespace {
// Matches names made of a "g", five characters and a dot, such as the "g48180." files written
// below.
constexpr const char* kPattern = "g?????.";

// The logical $HVCAM points at one directory, the working directory is
// another; either may be given Cambridge map files.
class LogDir : public hv::testing::Dialogue {
  protected:
    void SetUp() override {
        Dialogue::SetUp();
        env.set("HVCAM", logical_dir.path());
    }
    hv::testing::TempDir logical_dir;
    hv::testing::TempDir work_dir;
    hv::testing::ScopedEnv env;
    // Declared after work_dir so it is built once that directory exists; it makes work_dir the
    // default directory in every test here.
    hv::testing::ScopedCwd cwd{work_dir.path()};
};
} // namespace

TEST_F(LogDir, QuietProbeFindsNothing) {
    std::string dir = "unchanged";
    // A quiet probe that finds nothing returns false, leaves DIR untouched and prints nothing.
    EXPECT_FALSE(setlog2dir(LogDirMode::probe_quietly, "$HVCAM", kPattern, dir));
    EXPECT_EQ(dir, "unchanged");
    EXPECT_EQ(output(), "");
    logical_dir.write("g48180.", "map");
    EXPECT_TRUE(setlog2dir(LogDirMode::probe_quietly, "$HVCAM", kPattern, dir));
    EXPECT_EQ(dir, logical_dir.path());
    EXPECT_EQ(output(), "");
}

TEST_F(LogDir, ProbeWarnsWhenTheTranslationHoldsNoMatchingFile) {
    logical_dir.write("g48180.", "unedited map");
    std::string dir;
    // The translation exists and holds a file, yet with no name matching the pattern it is
    // reported as no translation.
    EXPECT_FALSE(setlog2dir(LogDirMode::probe_and_warn, "$HVCAM", "e?????.dat", dir));
    EXPECT_EQ(output(), "%SetLog2Dir-W-NoTrans, no translation for logical name $HVCAM\n");

    clear_output();
    EXPECT_TRUE(setlog2dir(LogDirMode::probe_and_warn, "$HVCAM", kPattern, dir));
    EXPECT_EQ(dir, logical_dir.path());
    EXPECT_EQ(output(), "%SetLog2Dir-I-Found, $HVCAM contains files matching g?????.\n");
}

TEST_F(LogDir, BothDirectoriesHoldFilesTheLogicalWins) {
    logical_dir.write("g48180.", "1");
    work_dir.write("g48181.", "2");
    std::string dir;
    EXPECT_TRUE(setlog2dir(LogDirMode::probe_and_warn, "$HVCAM", kPattern, dir));
    EXPECT_EQ(dir, logical_dir.path());
    // With both directories holding files, the logical wins and the report takes two lines, the
    // second marked by a leading "-".
    EXPECT_EQ(output(), "%SetLog2Dir-I-Found, $HVCAM and default directory\n"
                        "-SetLog2Dir-I-Found, both contain files matching g?????.\n");
}

TEST_F(LogDir, OnlyTheDefaultDirectoryHoldsFiles) {
    work_dir.write("g48181.", "2");
    std::string dir;
    EXPECT_TRUE(setlog2dir(LogDirMode::probe_and_warn, "$HVCAM", kPattern, dir));
    // With only the working directory matching, the logical is reported undefined and DIR becomes
    // "./" rather than an absolute path.
    EXPECT_EQ(dir, "./");
    EXPECT_EQ(output(), "%SetLog2Dir-W-NoTrans, no translation for logical name $HVCAM\n"
                        "%SetLog2Dir-W-Undef, $HVCAM: logical has been undefined\n"
                        "%SetLog2Dir-I-Found, ./ contains files matching g?????.\n");
}

TEST_F(LogDir, AsksUntilTheDirectoryGivenHoldsFiles) {
    hv::testing::TempDir maps;
    maps.write("g48180.", "map");
    // The first answer holds no map files, so the question is asked again with that answer as the
    // default. The first default is the logical directory, and the directories shown and returned
    // carry a trailing "/".
    answers(work_dir.path() + "\n" + maps.path() + "\n");
    std::string dir;
    EXPECT_TRUE(setlog2dir(LogDirMode::ask_until_found, "$HVCAM", kPattern, dir));
    EXPECT_EQ(dir, maps.path() + "/");
    const std::string q = "Set $HVCAM directory (0=Exit)";
    EXPECT_EQ(output(), hv::console::prompt_line_char(q, logical_dir.path() + "/") +
                            hv::console::prompt_line_char(q, work_dir.path() + "/") +
                            "%SetLog2Dir-I-Found, " + maps.path() +
                            "/ contains files matching g?????.\n");
}

// Answering 0 ends the run with a StopPlay message; the empty working directory is offered as the
// default, as "./".
TEST(LogDirStop, AnswerZeroEndsTheRun) {
    hv::testing::TempDir empty;
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            hv::testing::ScopedCwd cwd(empty.path());
            std::istringstream in("0\n");
            const hv::testing::ScopedAnswers answers(in);
            std::string dir;
            setlog2dir(LogDirMode::ask_until_found, "$HVCAM_UNDEFINED", kPattern, dir);
        },
        3,
        "Set \\$HVCAM_UNDEFINED directory \\(0=Exit\\) +<  \\./ >%SetLog2Dir-I-StopPlay, Exit\n$"));
}
