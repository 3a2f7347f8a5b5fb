// The unit table, iopenfile's status/access choices and its failure message,
// and the ".gz" copy made by iosgunzip.
#include "util/paths.h"
#include "util/say.h"
#include "util/test_support.h"
#include "util/units.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

using namespace hv::util;
using hv::testing::read_file;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;
namespace fs = std::filesystem;

namespace {
// Each test gets its own directory and unit table, and console output is routed into out. TearDown
// sets the console back to nullptr, so later tests no longer write into this stream.
class UnitTable : public ::testing::Test {
  protected:
    void SetUp() override { set_console_out(&out); }
    void TearDown() override { set_console_out(nullptr); }
    // Scans every number from kFirstLun to kLastLun. The tests use it after a free or a refused
    // open to show that no number was left taken.
    bool no_unit_in_use() const {
        for (int iu = kFirstLun; iu <= kLastLun; ++iu)
            if (units.lun_in_use(iu)) return false;
        return true;
    }
    // The exact text iopenfile writes when an open fails, with the file name as ihidelogical shows
    // it, so the expected text matches whatever the environment makes of the path.
    std::string failure(const std::string& file, int err) const {
        return "%iOpenFile-W-" + ihidelogical(file) + ", error status " + std::to_string(err) +
               "\n";
    }
    TempDir dir;
    std::ostringstream out;
    Units units;
};

// True when COPY is a decompressed copy of the file NAME in the directory
// TEMP: "_tmp_", six characters that make it unique, "_" and NAME.
bool copy_name(const std::string& copy, const std::string& temp, const std::string& name) {
    // Length check: "_tmp_" plus six characters plus "_" plus NAME. For example, temp "/t" and
    // name "a" give the head "/t/_tmp_" (8 characters) and a copy of 8 + 7 + 1 = 16 characters.
    // The '/' test keeps the six characters inside one path component.
    const std::string head = temp + "/_tmp_";
    return copy.size() == head.size() + 7 + name.size() && copy.starts_with(head) &&
           copy.ends_with("_" + name) && copy.substr(head.size(), 6).find('/') == std::string::npos;
}

// ASSERT_* in a void helper only returns from write_gz on failure, so the calling test goes on
// with a missing or partial file.
void write_gz(const std::string& name, const std::string& text) {
    gzFile gz = gzopen(name.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
}
} // namespace

// Eleven units starting at kFirstLun fill the table, and the twelfth request gets 0. Unit 33 is
// one of those eleven; once freed, it is the only free number, so the next request gets it and
// carries the new name.
TEST_F(UnitTable, TwelfthUnitIsRefusedAndFreedNumberReused) {
    for (int k = 0; k < 11; ++k) EXPECT_EQ(units.igetlun("u"), kFirstLun + k);
    EXPECT_EQ(units.igetlun("twelfth"), 0);
    EXPECT_EQ(units.ifreelun(33), 0);
    EXPECT_EQ(units.igetlun("again"), 33);
    EXPECT_EQ(units.lun_name(33), "again");
    EXPECT_EQ(units.igetlun("full"), 0);
}

TEST_F(UnitTable, FreeingDeletesOnlyNegativeOrScratchUnits) {
    struct Case {
        const char* file;
        int action;
        bool mark_scratch;
        bool negative;
        bool kept;
    };
    // A freed file is deleted when it was freed with a negative unit, marked by iscratchlun, or
    // opened with kScratch. Only the plain case survives its free.
    const Case cases[] = {
        {"plain", opn::kNew, false, false, true},
        {"negative", opn::kNew, false, true, false},
        {"marked", opn::kNew, true, false, false},
        {"scratch", opn::kScratch, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto name = dir / c.file;
        int iu = units.iopenfile(c.action, name, 0);
        ASSERT_NE(iu, 0);
        units.lun_stream(iu) << "x\n";
        if (c.mark_scratch) {
            // iscratchlun answers with the unit it marked.
            EXPECT_EQ(units.iscratchlun(iu), iu);
        }
        // ifreelun answers 0, and assigning that back leaves iu naming no unit.
        iu = units.ifreelun(c.negative ? -iu : iu);
        EXPECT_EQ(iu, 0);
        EXPECT_EQ(fs::exists(name), c.kept);
        EXPECT_TRUE(no_unit_in_use());
    }
}

TEST_F(UnitTable, OpensOldNewUnknownAndAppend) {
    const auto name = dir / "data.txt";
    int iu = units.iopenfile(opn::kNew, name, 0);
    ASSERT_EQ(iu, kFirstLun);
    EXPECT_EQ(units.lun_file(iu), name);
    units.lun_stream(iu) << "first\n";
    iu = units.ifreelun(iu);

    // Append writes after "first" instead of replacing it, as the two lines read back below show.
    iu = units.iopenfile(opn::kOld | opn::kAppend, name, 0);
    ASSERT_NE(iu, 0);
    units.lun_stream(iu) << "second\n";
    iu = units.ifreelun(iu);

    iu = units.iopenfile(opn::kUnknown, name, 0); // existing: opened as it is, not emptied
    ASSERT_NE(iu, 0);
    std::string line1, line2;
    std::getline(units.lun_stream(iu), line1);
    std::getline(units.lun_stream(iu), line2);
    EXPECT_EQ(line1, "first");
    EXPECT_EQ(line2, "second");
    iu = units.ifreelun(iu);

    const auto fresh = dir / "fresh.txt";
    iu = units.iopenfile(opn::kUnknown, fresh, 0); // missing: created
    ASSERT_NE(iu, 0);
    EXPECT_TRUE(fs::exists(fresh));
    iu = units.ifreelun(iu);
    // None of the successful opens or frees writes a message.
    EXPECT_EQ(out.str(), "");
}

TEST_F(UnitTable, FailedOpenReportsErrnoAndFreesTheUnit) {
    const auto existing = dir.write("keep.txt", "precious\n");
    const auto missing = dir / "missing.txt";
    struct Case {
        int action;
        std::string file;
        int err;
    };
    // Each case pairs an action with its expected errno. kNew and kScratch refuse an existing
    // file, kOld needs the file and a regular file, and a missing parent directory gives ENOENT.
    const Case cases[] = {
        {opn::kNew, existing, EEXIST},
        {opn::kScratch, existing, EEXIST},
        {opn::kOld, missing, ENOENT},
        {opn::kOld, dir.path(), EISDIR},
        {opn::kNew, dir / "no/such/dir.txt", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        out.str("");
        EXPECT_EQ(units.iopenfile(c.action, c.file, 0), 0);
        EXPECT_EQ(out.str(), failure(c.file, c.err));
        // A refused open gives back the unit it had taken.
        EXPECT_TRUE(no_unit_in_use());
    }
    // The refused kNew and kScratch opens neither emptied nor replaced the file, and the refused
    // kOld open created nothing.
    EXPECT_EQ(read_file(existing), "precious\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(UnitTable, DirectAccessRecordLength) {
    struct Case {
        int action;
        int irecl;
        int bytes;
    };
    // With kDirect and kUnformatted, irecl is multiplied by four (10 gives 40). kReclBytes takes
    // irecl as bytes. A zero irecl, or any open without kDirect, gives length 0.
    const Case cases[] = {
        {opn::kDirect | opn::kUnformatted, 10, 40},
        {opn::kDirect | opn::kReclBytes, 10, 10},
        {opn::kDirect, 0, 0},
        {opn::kUnformatted, 10, 0},
    };
    char name[] = "d0";
    for (const auto& c : cases) {
        // Turns "d0" into "d1".."d4", so each kNew open gets a file that does not exist yet.
        ++name[1];
        const int iu = units.iopenfile(opn::kNew | c.action, dir / name, c.irecl);
        ASSERT_NE(iu, 0);
        EXPECT_EQ(units.lun_record_length(iu), c.bytes);
        units.ifreelun(iu);
    }
}

// iosgunzip answers 1 after writing a decompressed copy into TEMP. Opened kOld and marked scratch,
// the copy is deleted when its unit is freed, while the .gz stays byte for byte the same and TEMP
// ends empty.
TEST_F(UnitTable, GzCopyIsReadAndRemovedWithItsUnit) {
    ScopedEnv env;
    const auto temp = dir.mkdir("temp");
    env.set("TEMP", temp);
    const auto gz = dir.mkdir("data") + "/obs.2003.gz";
    write_gz(gz, "line one\nline two\n");
    const auto gz_bytes = read_file(gz);

    std::string copy;
    EXPECT_EQ(iosgunzip(gz, copy), 1);
    EXPECT_TRUE(copy_name(copy, temp, "obs.2003")) << copy;
    int iu = units.iopenfile(opn::kOld, copy, 0);
    ASSERT_NE(iu, 0);
    units.iscratchlun(iu);
    std::string text((std::istreambuf_iterator<char>(units.lun_stream(iu))),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "line one\nline two\n");
    iu = units.ifreelun(iu);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(read_file(gz), gz_bytes);
    EXPECT_TRUE(fs::is_empty(temp));

    std::string same;
    // A name without ".gz" gives 0 and is handed back unchanged; the file does not even have to
    // exist.
    EXPECT_EQ(iosgunzip(dir / "plain.txt", same), 0);
    EXPECT_EQ(same, dir / "plain.txt");
}

TEST_F(UnitTable, FailedDecompressionLeavesNoCopyAndSaysWhy) {
    ScopedEnv env;
    // HVD set to the test directory makes the message show each file as "$HVD/name", as checked
    // below.
    env.set("HVD", dir.path());
    const auto temp = dir.mkdir("temp");
    env.set("TEMP", temp);
    const auto whole = dir / "whole.gz";
    write_gz(whole, std::string(5000, 'a') + "end\n");
    const auto bytes = read_file(whole);
    struct Case {
        std::string gz;
        std::string why;
    };
    // Dropping the last 12 bytes cuts off the gzip trailer and part of the data. An empty file and
    // plain text are both refused as not gzip.
    const Case cases[] = {
        {dir.write("cut.dat.gz", bytes.substr(0, bytes.size() - 12)), "gzip data cut short"},
        {dir.write("plain.dat.gz", "not compressed\n"), "not gzip data"},
        {dir.write("empty.dat.gz", ""), "not gzip data"},
        {dir / "missing.dat.gz", "cannot open it: No such file or directory"},
    };
    // A file of another run under the old fixed name of a copy is not touched.
    const auto other = dir.write("temp/_tmp_cut.dat", "copy of another run\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gz);
        out.str("");
        // The non-empty start value shows that a failure clears the output name.
        std::string copy = "old";
        EXPECT_EQ(iosgunzip(c.gz, copy), 1);
        EXPECT_EQ(copy, "");
        std::string said;
        // The expected text is built with say_lines, so its line breaks match what iosgunzip
        // writes.
        for (const auto& record :
             say_lines("iOSGunzip", "W", "#" + c.gz, "decompression failed: " + c.why))
            said += record + "\n";
        EXPECT_EQ(out.str(), said);
        EXPECT_TRUE(
            said.starts_with("%iOSGunzip-W-$HVD/" + fs::path(c.gz).filename().string() + ", "));
    }
    EXPECT_EQ(read_file(other), "copy of another run\n");
    // Only the planted file remains in TEMP, so no failed case leaves a partial copy behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
}

// TEMP may be shared by several runs and users: each copy gets a new name
// nobody could know beforehand, readable by its owner only, and a link
// planted under the old fixed name is never written through.
TEST_F(UnitTable, GzCopiesHaveUnpredictableExclusiveNames) {
    ScopedEnv env;
    const auto temp = dir.mkdir("temp");
    env.set("TEMP", temp);
    const auto gz = dir / "obs.2003.gz";
    write_gz(gz, "data\n");
    const auto victim = dir.write("victim.txt", "keep me\n");
    // A link at the fixed name would send a write through it into victim.txt.
    fs::create_symlink(victim, temp + "/_tmp_obs.2003");

    std::string first, second;
    ASSERT_EQ(iosgunzip(gz, first), 1);
    ASSERT_EQ(iosgunzip(gz, second), 1);
    // Two copies of the same file get different names.
    EXPECT_NE(first, second);
    for (const auto& copy : {first, second}) {
        EXPECT_TRUE(copy_name(copy, temp, "obs.2003")) << copy;
        EXPECT_FALSE(fs::is_symlink(copy));
        EXPECT_EQ(read_file(copy), "data\n");
        // The mode bits of each copy are owner read and write only, that is, 0600.
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(read_file(victim), "keep me\n");
    fs::remove(first);
    fs::remove(second);
}

// With TEMP unset, copies go to /tmp. The base name comes from the test's unique directory, so it
// does not clash with other files there. Since no unit owns the copy, the test removes it itself.
TEST_F(UnitTable, GzCopyGoesToTmpWithoutTemp) {
    ScopedEnv env;
    env.set("TEMP", nullptr);
    const auto base = fs::path(dir.path()).filename().string() + ".txt";
    const auto gz = dir / (base + ".gz");
    write_gz(gz, "x\n");
    std::string copy;
    EXPECT_EQ(iosgunzip(gz, copy), 1);
    EXPECT_TRUE(copy_name(copy, "/tmp", base)) << copy;
    EXPECT_EQ(read_file(copy), "x\n");
    fs::remove(copy);
}
