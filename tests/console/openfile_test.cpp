// bopenfile: the file prompt, giving up with "0", wildcard resolution, the
// scratch copy of ".gz" input, and the end of the dialogue.
#include "console/openfile.h"

#include "console/dialogue.h"
#include "util/test_support.h"
#include "util/units.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

using hv::console::bopenfile;
using hv::testing::blanks;
namespace opn = hv::util::opn;

namespace {
// "OLD data file (0=STOP)" (22 characters) with "no default" (10): F 18, E 11,
// the default ending in column 64.
std::string file_prompt(const std::string& word) {
    // 1 + 18 + 22 + 11 + 2 = 54 columns come before "no default", so its 10 characters end in
    // column 64.
    return " " + blanks(18) + word + " data file (0=STOP)" + blanks(11) + "< no default >";
}

class OpenFile : public hv::testing::Dialogue {
  protected:
    // Scans every unit number from kFirstLun to kLastLun, so a failed open can be shown to leave
    // no unit allocated.
    bool any_unit_in_use() const {
        for (int iu = hv::util::kFirstLun; iu <= hv::util::kLastLun; ++iu)
            if (units.lun_in_use(iu)) return true;
        return false;
    }
    hv::testing::TempDir dir;
    hv::util::Units units;
};
} // namespace

struct WordCase {
    int iaction;
    const char* word;
};

class OpenFileWord : public OpenFile, public ::testing::WithParamInterface<WordCase> {};

// Answering "0" makes bopenfile return false and reset IU from 99 to 0, after one prompt naming
// the status word.
TEST_P(OpenFileWord, AnswerZeroGivesUp) {
    answers("0\n");
    int iu = 99;
    std::string cfile;
    EXPECT_FALSE(bopenfile(units, GetParam().iaction, iu, cfile, 0));
    EXPECT_EQ(iu, 0);
    EXPECT_FALSE(any_unit_in_use());
    EXPECT_EQ(output(), file_prompt(GetParam().word));
}

INSTANTIATE_TEST_SUITE_P(Status, OpenFileWord,
                         ::testing::Values(WordCase{opn::kOld, "OLD"}, WordCase{opn::kNew, "NEW"},
                                           WordCase{opn::kUnknown, "???"}));

// A blank name with kRequired warns first and then prompts; adding kNoPrompt keeps the warning but
// skips the prompt.
TEST_F(OpenFile, RequiredNameMissingIsReportedThenAsked) {
    answers("0\n");
    int iu = 0;
    std::string cfile = "   ";
    EXPECT_FALSE(bopenfile(units, opn::kRequired, iu, cfile, 0));
    EXPECT_EQ(output(),
              "%bOpenFile-W-Try, input requested, but no file specified\n" + file_prompt("OLD"));

    clear_output();
    EXPECT_FALSE(bopenfile(units, opn::kRequired | opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(output(), "%bOpenFile-W-Try, input requested, but no file specified\n");
}

// Only nagoya.2003 matches the wildcard, so it is opened, CFILE becomes its full path and nothing
// is printed.
TEST_F(OpenFile, WildcardNameOpensTheOneMatchingFile) {
    const auto file = dir.write("ips/nagoya.2003", "first line\n");
    dir.write("ips/ooty.2003", "other\n");
    int iu = 0;
    std::string cfile = dir.path() + "/ips/nagoya.????";
    ASSERT_TRUE(bopenfile(units, opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(cfile, file);
    std::string text;
    std::getline(units.lun_stream(iu), text);
    EXPECT_EQ(text, "first line");
    EXPECT_EQ(output(), "");
}

// Two matches count as no file. Without prompting the call fails; with prompting the wildcard is
// not offered as the default.
TEST_F(OpenFile, SeveralMatchesAreNoExistingFile) {
    dir.write("a1.dat", "1");
    dir.write("a2.dat", "2");
    int iu = 0;
    std::string cfile = dir.path() + "/a?.dat";
    EXPECT_FALSE(bopenfile(units, opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(iu, 0);
    // With prompting allowed the name is asked for instead.
    answers("0\n");
    EXPECT_FALSE(bopenfile(units, opn::kOld, iu, cfile, 0));
    EXPECT_EQ(output(), file_prompt("OLD"));
}

TEST_F(OpenFile, MissingFileIsAskedForAgain) {
    const auto file = dir.write("wind.dat", "w\n");
    // Three answers: an empty line, a file that does not exist, and the existing file, each after
    // its own prompt.
    answers("\n" + dir.path() + "/nope.dat\n" + file + "\n");
    int iu = 0;
    std::string cfile = dir.path() + "/missing.dat";
    ASSERT_TRUE(bopenfile(units, opn::kOld, iu, cfile, 0));
    EXPECT_EQ(cfile, file);
    EXPECT_TRUE(units.lun_in_use(iu));
    // The empty line takes "no default", which names no file.
    EXPECT_EQ(output(), file_prompt("OLD") + file_prompt("OLD") + file_prompt("OLD"));
}

TEST_F(OpenFile, NewFileIsCreated) {
    int iu = 0;
    std::string cfile = dir.path() + "/out/../model.txt";
    // kNew creates the file, and CFILE comes back with "out/.." folded away although no out
    // directory exists.
    ASSERT_TRUE(bopenfile(units, opn::kNew | opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(cfile, dir.path() + "/model.txt");
    units.lun_stream(iu) << "written\n";
    // IU takes ifreelun's return, and the file's content is checked only after the unit is
    // released.
    iu = units.ifreelun(iu);
    EXPECT_EQ(hv::testing::read_file(dir.path() + "/model.txt"), "written\n");

    // A new file needs a literal name; a wildcard matching the file above
    // must not reopen it, nor make a file named with the wildcard.
    cfile = dir.path() + "/model.*";
    EXPECT_FALSE(bopenfile(units, opn::kNew | opn::kNoPrompt, iu, cfile, 0));
    EXPECT_FALSE(
        bopenfile(units, opn::kUnknown | opn::kNoPrompt, iu, cfile = dir.path() + "/none*.txt", 0));
    EXPECT_EQ(iu, 0);
    // Neither refused call left a file behind: model.txt is still the only entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(OpenFile, GzipInputIsReadThroughAScratchCopy) {
    hv::testing::TempDir temp;
    hv::testing::ScopedEnv env;
    // TEMP points at a separate directory, where the scratch copy is expected.
    env.set("TEMP", temp.path());
    const auto gz = dir.mkdir("insitu") + "/ace.2003.gz";
    const std::string text = "1 2 3\n4 5 6\n";
    gzFile out = gzopen(gz.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
    // The compressed bytes are kept to show later that reading never altered the ".gz" file.
    const auto gz_bytes = hv::testing::read_file(gz);

    int iu = 0;
    std::string cfile = dir.path() + "/insitu/ace.*.gz";
    ASSERT_TRUE(bopenfile(units, opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(cfile, gz);
    // The unit's file is the scratch copy: it sits in TEMP, is prefixed "_tmp_" and ends in the
    // name without ".gz".
    const std::filesystem::path copy = units.lun_file(iu);
    EXPECT_TRUE(copy.filename().string().starts_with("_tmp_")) << copy;
    EXPECT_TRUE(copy.filename().string().ends_with("_ace.2003")) << copy;
    EXPECT_TRUE(std::filesystem::equivalent(copy.parent_path(), temp.path()));
    std::string line;
    std::getline(units.lun_stream(iu), line);
    EXPECT_EQ(line, "1 2 3");

    // Releasing the unit deletes the scratch copy.
    iu = units.ifreelun(iu);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(hv::testing::read_file(gz), gz_bytes);
}

// A ".gz" file that cannot be decompressed is not opened; the message names
// it, not a temporary copy.
TEST_F(OpenFile, DamagedGzipInputIsNotOpened) {
    hv::testing::TempDir temp;
    hv::testing::ScopedEnv env;
    env.set("TEMP", temp.path());
    // HVO points at DIR, so the message shows the path as "$HVO/ace.2003.gz".
    env.set("HVO", dir.path());
    dir.write("ace.2003.gz", "plain text\n");
    int iu = 0;
    std::string cfile = dir.path() + "/ace.2003.gz";
    EXPECT_FALSE(bopenfile(units, opn::kNoPrompt, iu, cfile, 0));
    EXPECT_EQ(iu, 0);
    EXPECT_EQ(output(), "%iOSGunzip-W-$HVO/ace.2003.gz, decompression failed: not gzip data\n");
    // No scratch copy is left in TEMP after the failed decompression.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(OpenFileEnd, EndOfInputAtThePromptStopsThePlay) {
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            std::istringstream empty;
            const hv::testing::ScopedAnswers answers(empty);
            hv::util::Units units;
            int iu = 0;
            std::string cfile;
            // Empty input at the prompt ends the run; the prompt line is closed by a newline
            // before the StopPlay message.
            bopenfile(units, opn::kOld, iu, cfile, 0);
        },
        3, "< no default >\n%bOpenFile-I-StopPlay, Exit\n$"));
}
