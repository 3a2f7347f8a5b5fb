// New files written through the units: a product takes its name only when it
// is whole, a failed write (a full disk) stops the run and keeps nothing of
// the file, and a run that stops on an error drops what it was writing.
#include "util/say.h"
#include "util/test_support.h"
#include "util/units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

using namespace hv::util;
using hv::testing::read_file;
using hv::testing::ScopedCwd;
using hv::testing::TempDir;
namespace fs = std::filesystem;

namespace {

class ProductFiles : public ::testing::Test {
  protected:
    void SetUp() override { ifreealllun(); }
    void TearDown() override { ifreealllun(); }

    // The names in the test's directory.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir.path()))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    TempDir dir;
    // Products are written in the working directory, by names without one.
    ScopedCwd cwd{dir.path()};
};

// While it lives, files larger than LIMIT bytes cannot be written in this
// process: writes fail as on a full disk (EFBIG instead of a signal). Only the
// soft limit is lowered, so that it can be raised again.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{std::min(limit, saved_.rlim_max), saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*signal_)(int) = SIG_DFL;
};

void write_lines(int iu, int n) {
    const std::string row(99, 'x');
    for (int k = 0; k < n; ++k) lun_stream(iu) << row << '\n';
}

TEST_F(ProductFiles, ANewFileTakesItsNameOnlyWhenItIsWhole) {
    const auto name = dir / "Ea_1964.600";
    int iu = iopenfile(opn::kNew, name, 0);
    ASSERT_NE(iu, 0);
    EXPECT_EQ(lun_file(iu), name);
    lun_stream(iu) << "first\n";
    // While it is written the file has a hidden temporary name beside its own.
    const auto during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".Ea_1964.600.part", 0), 0u) << during[0];
    EXPECT_FALSE(fs::exists(name));
    iu = ifreelun(iu);
    EXPECT_EQ(read_file(name), "first\n");
    EXPECT_EQ(names(), std::vector<std::string>{"Ea_1964.600"});
}

TEST_F(ProductFiles, AFileMadeMeanwhileUnderTheNameIsKeptAndTheRunStops) {
    const std::string name = "nv3h1964.6000_00001";
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            const int iu = iopenfile(opn::kNew, name, 0);
            lun_stream(iu) << "ours\n";
            dir.write("nv3h1964.6000_00001", "theirs\n");
            ifreelun(iu);
        },
        2,
        "^%iFreeLun-E-WriteError, cannot write nv3h1964.6000_00001\n"
        "-iFreeLun-E-WriteError, File exists; the file is not kept\n$"));
    EXPECT_EQ(read_file(name), "theirs\n");
    EXPECT_EQ(names(), std::vector<std::string>{"nv3h1964.6000_00001"});
}

TEST_F(ProductFiles, AFailedWriteStopsTheRunAndLeavesNothing) {
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            const FileSizeLimit limit(4096);
            const int iu = iopenfile(opn::kNew, "er1_1964.6000_00001", 0);
            write_lines(iu, 100);
            ifreelun(iu);
        },
        2,
        "^%iFreeLun-E-WriteError, cannot write er1_1964.6000_00001\n"
        "-iFreeLun-E-WriteError, no space left or an I/O error; the file is not kept\n$"));
    EXPECT_TRUE(names().empty());
}

TEST_F(ProductFiles, AFailedAppendToAFileOfTheRunRemovesIt) {
    const std::string name = "nv3d1964.6000_00001";
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            int iu = iopenfile(opn::kNew, name, 0);
            write_lines(iu, 10);
            ifreelun(iu);
            const FileSizeLimit limit(4096);
            iu = iopenfile(opn::kAppend, name, 0);
            write_lines(iu, 100);
            ifreelun(iu);
        },
        2, "cannot write nv3d1964.6000_00001\n.*no space left"));
    EXPECT_TRUE(names().empty());

    // A file the run did not make is never removed, even when an append fails.
    dir.write("kept.txt", "someone's\n");
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            const FileSizeLimit limit(4096);
            const int iu = iopenfile(opn::kAppend, "kept.txt", 0);
            write_lines(iu, 100);
            ifreelun(iu);
        },
        2, "cannot write kept.txt\n.*no space left"));
    EXPECT_TRUE(fs::exists(dir / "kept.txt"));
}

TEST_F(ProductFiles, ARunStoppedOnAnErrorDropsWhatItWasWriting) {
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            const int iu = iopenfile(opn::kNew, "E3_1964.600", 0);
            lun_stream(iu) << "half a series\n";
            say("Extract", "E", "Stop", "something went wrong");
        },
        2, "^%Extract-E-Stop, something went wrong\n$"));
    EXPECT_TRUE(names().empty());

    // A successful end keeps what its units still hold.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] {
            const int iu = iopenfile(opn::kNew, "E3_1964.600", 0);
            lun_stream(iu) << "a whole series\n";
            say("HLVX2020", "S", "Stop", "program successfully completed");
        },
        1, "program successfully completed"));
    EXPECT_EQ(read_file(dir / "E3_1964.600"), "a whole series\n");
}

} // namespace
