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
    Units units;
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

void write_lines(Units& units, int iu, int n) {
    const std::string row(99, 'x');
    for (int k = 0; k < n; ++k) units.lun_stream(iu) << row << '\n';
}

TEST_F(ProductFiles, ANewFileTakesItsNameOnlyWhenItIsWhole) {
    const auto name = dir / "Ea_1964.600";
    int iu = units.iopenfile(opn::kNew, name, 0);
    ASSERT_NE(iu, 0);
    EXPECT_EQ(units.lun_file(iu), name);
    units.lun_stream(iu) << "first\n";
    // While it is written the file has a hidden temporary name beside its own.
    const auto during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".Ea_1964.600.part", 0), 0u) << during[0];
    EXPECT_FALSE(fs::exists(name));
    iu = units.ifreelun(iu);
    EXPECT_EQ(read_file(name), "first\n");
    EXPECT_EQ(names(), std::vector<std::string>{"Ea_1964.600"});
}

TEST_F(ProductFiles, AFileMadeMeanwhileUnderTheNameIsKeptAndTheRunStops) {
    const std::string name = "nv3h1964.6000_00001";
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const int iu = units.iopenfile(opn::kNew, name, 0);
            units.lun_stream(iu) << "ours\n";
            dir.write("nv3h1964.6000_00001", "theirs\n");
            units.ifreelun(iu);
        },
        2,
        "^%iFreeLun-E-WriteError, cannot write nv3h1964.6000_00001\n"
        "-iFreeLun-E-WriteError, File exists; the file is not kept\n$"));
    EXPECT_EQ(read_file(name), "theirs\n");
    EXPECT_EQ(names(), std::vector<std::string>{"nv3h1964.6000_00001"});
}

TEST_F(ProductFiles, AFailedWriteStopsTheRunAndLeavesNothing) {
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const FileSizeLimit limit(4096);
            const int iu = units.iopenfile(opn::kNew, "er1_1964.6000_00001", 0);
            write_lines(units, iu, 100);
            units.ifreelun(iu);
        },
        2,
        "^%iFreeLun-E-WriteError, cannot write er1_1964.6000_00001\n"
        "-iFreeLun-E-WriteError, no space left or an I/O error; the file is not kept\n$"));
    EXPECT_TRUE(names().empty());
}

TEST_F(ProductFiles, AFailedAppendToAFileOfTheRunRemovesIt) {
    const std::string name = "nv3d1964.6000_00001";
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            int iu = units.iopenfile(opn::kNew, name, 0);
            write_lines(units, iu, 10);
            units.ifreelun(iu);
            const FileSizeLimit limit(4096);
            iu = units.iopenfile(opn::kAppend, name, 0);
            write_lines(units, iu, 100);
            units.ifreelun(iu);
        },
        2, "cannot write nv3d1964.6000_00001\n.*no space left"));
    EXPECT_TRUE(names().empty());

    // A file the run did not make is never removed, even when an append fails.
    dir.write("kept.txt", "someone's\n");
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const FileSizeLimit limit(4096);
            const int iu = units.iopenfile(opn::kAppend, "kept.txt", 0);
            write_lines(units, iu, 100);
            units.ifreelun(iu);
        },
        2, "cannot write kept.txt\n.*no space left"));
    EXPECT_TRUE(fs::exists(dir / "kept.txt"));
}

TEST_F(ProductFiles, ARunStoppedOnAnErrorDropsWhatItWasWriting) {
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const int iu = units.iopenfile(opn::kNew, "E3_1964.600", 0);
            units.lun_stream(iu) << "half a series\n";
            say("Extract", "E", "Stop", "something went wrong");
        },
        2, "^%Extract-E-Stop, something went wrong\n$"));
    EXPECT_TRUE(names().empty());

    // A successful end keeps what its units still hold.
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const int iu = units.iopenfile(opn::kNew, "E3_1964.600", 0);
            units.lun_stream(iu) << "a whole series\n";
            say("HLVX2020", "S", "Stop", "program successfully completed");
        },
        1, "program successfully completed"));
    EXPECT_EQ(read_file(dir / "E3_1964.600"), "a whole series\n");
}

TEST_F(ProductFiles, AProductThatCannotBeCompletedAtTheEndFailsTheRun) {
    // The run ends well, but one of the files still open cannot take its name:
    // the run ends on an error, and the other file still open is not kept either.
    EXPECT_TRUE(hv::testing::stops_with(
        units,
        [&] {
            const int first = units.iopenfile(opn::kNew, "E3_1964.600", 0);
            const int second = units.iopenfile(opn::kNew, "Ea_1964.600", 0);
            units.lun_stream(first) << "ours\n";
            units.lun_stream(second) << "ours too\n";
            dir.write("E3_1964.600", "theirs\n");
            say("HLVX2020", "S", "Stop", "program successfully completed");
        },
        2, "completed\n%iFreeLun-E-WriteError, cannot write E3_1964.600\n"));
    EXPECT_EQ(names(), std::vector<std::string>{"E3_1964.600"});
    EXPECT_EQ(read_file(dir / "E3_1964.600"), "theirs\n");
}

// Two runs in one process (or two tests) each have their own units: the
// numbers, the files open on them and the files each run made are its own.
TEST_F(ProductFiles, EachRunHasItsOwnUnits) {
    const std::string name = "nv3d1964.6000_00001";
    Units other;
    EXPECT_EQ(units.igetlun("ours"), kFirstLun);
    EXPECT_EQ(other.igetlun("theirs"), kFirstLun);
    EXPECT_EQ(units.lun_name(kFirstLun), "ours");
    units.ifreelun(kFirstLun);
    other.ifreelun(kFirstLun);

    int iu = units.iopenfile(opn::kNew, name, 0);
    write_lines(units, iu, 10);
    units.ifreelun(iu);
    // A failed append by the other run does not remove the file: it is not
    // one the other run made.
    EXPECT_TRUE(hv::testing::stops_with(
        other,
        [&] {
            const FileSizeLimit limit(4096);
            const int ou = other.iopenfile(opn::kAppend, name, 0);
            write_lines(other, ou, 100);
            other.ifreelun(ou);
        },
        2, "cannot write nv3d1964.6000_00001\n.*no space left"));
    EXPECT_TRUE(fs::exists(dir / name));

    // A run that ends without closing its units keeps nothing half-written.
    {
        Units abandoned;
        iu = abandoned.iopenfile(opn::kNew, "E3_1964.600", 0);
        abandoned.lun_stream(iu) << "half\n";
    }
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

} // namespace
