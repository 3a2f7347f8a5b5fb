// The unit table, iopenfile's status/access choices and its failure message,
// and the ".gz" copy made by iosgunzip.
#include "util/paths.h"
#include "util/say.h"
#include "util/units.h"
#include "util/test_support.h"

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
class Units : public ::testing::Test {
protected:
    void SetUp() override {
        ifreealllun();
        set_console_out(&out);
    }
    void TearDown() override {
        ifreealllun();
        set_console_out(nullptr);
    }
    bool no_unit_in_use() const {
        for (int iu = kFirstLun; iu <= kLastLun; ++iu)
            if (lun_in_use(iu)) return false;
        return true;
    }
    std::string failure(const std::string& file, int err) const {
        return "%iOpenFile-W-" + ihidelogical(file) + ", error status " + std::to_string(err) + "\n";
    }
    TempDir dir;
    std::ostringstream out;
};

void write_gz(const std::string& name, const std::string& text) {
    gzFile gz = gzopen(name.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
}
} // namespace

TEST_F(Units, TwelfthUnitIsRefusedAndFreedNumberReused) {
    for (int k = 0; k < 11; ++k) EXPECT_EQ(igetlun("u"), kFirstLun + k);
    EXPECT_EQ(igetlun("twelfth"), 0);
    EXPECT_EQ(ifreelun(33), 0);
    EXPECT_EQ(igetlun("again"), 33);
    EXPECT_EQ(lun_name(33), "again");
    EXPECT_EQ(igetlun("full"), 0);
}

TEST_F(Units, FreeingDeletesOnlyNegativeOrScratchUnits) {
    struct Case { const char* file; int action; bool mark_scratch; bool negative; bool kept; };
    const Case cases[] = {
        {"plain", opn::kNew, false, false, true},
        {"negative", opn::kNew, false, true, false},
        {"marked", opn::kNew, true, false, false},
        {"scratch", opn::kScratch, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto name = dir / c.file;
        int iu = iopenfile(c.action, name, 0);
        ASSERT_NE(iu, 0);
        lun_stream(iu) << "x\n";
        if (c.mark_scratch) {
            EXPECT_EQ(iscratchlun(iu), iu);
        }
        iu = ifreelun(c.negative ? -iu : iu);
        EXPECT_EQ(iu, 0);
        EXPECT_EQ(fs::exists(name), c.kept);
        EXPECT_TRUE(no_unit_in_use());
    }
}

TEST_F(Units, OpensOldNewUnknownAndAppend) {
    const auto name = dir / "data.txt";
    int iu = iopenfile(opn::kNew, name, 0);
    ASSERT_EQ(iu, kFirstLun);
    EXPECT_EQ(lun_file(iu), name);
    lun_stream(iu) << "first\n";
    iu = ifreelun(iu);

    iu = iopenfile(opn::kOld | opn::kAppend, name, 0);
    ASSERT_NE(iu, 0);
    lun_stream(iu) << "second\n";
    iu = ifreelun(iu);

    iu = iopenfile(opn::kUnknown, name, 0); // existing: opened as it is, not emptied
    ASSERT_NE(iu, 0);
    std::string line1, line2;
    std::getline(lun_stream(iu), line1);
    std::getline(lun_stream(iu), line2);
    EXPECT_EQ(line1, "first");
    EXPECT_EQ(line2, "second");
    iu = ifreelun(iu);

    const auto fresh = dir / "fresh.txt";
    iu = iopenfile(opn::kUnknown, fresh, 0); // missing: created
    ASSERT_NE(iu, 0);
    EXPECT_TRUE(fs::exists(fresh));
    iu = ifreelun(iu);
    EXPECT_EQ(out.str(), "");
}

TEST_F(Units, FailedOpenReportsErrnoAndFreesTheUnit) {
    const auto existing = dir.write("keep.txt", "precious\n");
    const auto missing = dir / "missing.txt";
    struct Case { int action; std::string file; int err; };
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
        EXPECT_EQ(iopenfile(c.action, c.file, 0), 0);
        EXPECT_EQ(out.str(), failure(c.file, c.err));
        EXPECT_TRUE(no_unit_in_use());
    }
    EXPECT_EQ(read_file(existing), "precious\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Units, DirectAccessRecordLength) {
    struct Case { int action; int irecl; int bytes; };
    const Case cases[] = {
        {opn::kDirect | opn::kUnformatted, 10, 40},
        {opn::kDirect | opn::kReclBytes, 10, 10},
        {opn::kDirect, 0, 0},
        {opn::kUnformatted, 10, 0},
    };
    char name[] = "d0";
    for (const auto& c : cases) {
        ++name[1];
        const int iu = iopenfile(opn::kNew | c.action, dir / name, c.irecl);
        ASSERT_NE(iu, 0);
        EXPECT_EQ(lun_record_length(iu), c.bytes);
        ifreelun(iu);
    }
}

TEST_F(Units, GzCopyIsReadAndRemovedWithItsUnit) {
    ScopedEnv env;
    const auto temp = dir.mkdir("temp");
    env.set("TEMP", temp);
    const auto gz = dir.mkdir("data") + "/obs.2003.gz";
    write_gz(gz, "line one\nline two\n");
    const auto gz_bytes = read_file(gz);

    std::string copy;
    EXPECT_EQ(iosgunzip(gz, copy), 1);
    EXPECT_EQ(copy, temp + "/_tmp_obs.2003");
    int iu = iopenfile(opn::kOld, copy, 0);
    ASSERT_NE(iu, 0);
    iscratchlun(iu);
    std::string text((std::istreambuf_iterator<char>(lun_stream(iu))), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "line one\nline two\n");
    iu = ifreelun(iu);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(read_file(gz), gz_bytes);
    EXPECT_TRUE(fs::is_empty(temp));

    std::string same;
    EXPECT_EQ(iosgunzip(dir / "plain.txt", same), 0);
    EXPECT_EQ(same, dir / "plain.txt");
}

TEST_F(Units, FailedDecompressionLeavesNoCopy) {
    ScopedEnv env;
    const auto temp = dir.mkdir("temp");
    env.set("TEMP", temp);
    const auto whole = dir / "whole.gz";
    write_gz(whole, std::string(5000, 'a') + "end\n");
    const auto bytes = read_file(whole);
    const auto cut = dir.write("cut.dat.gz", bytes.substr(0, bytes.size() - 12));
    const auto plain = dir.write("plain.dat.gz", "not compressed\n");
    const auto missing = dir / "missing.dat.gz";
    dir.write("temp/_tmp_cut.dat", "stale copy of an earlier run\n");

    for (const auto& gz : {cut, plain, missing}) {
        SCOPED_TRACE(gz);
        std::string copy;
        EXPECT_EQ(iosgunzip(gz, copy), 1);
        EXPECT_FALSE(fs::exists(copy));
        out.str("");
        EXPECT_EQ(iopenfile(opn::kOld, copy, 0), 0);
        EXPECT_EQ(out.str(), failure(copy, ENOENT));
    }
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(Units, GzCopyGoesToTmpWithoutTemp) {
    ScopedEnv env;
    env.set("TEMP", nullptr);
    const auto base = fs::path(dir.path()).filename().string() + ".txt";
    const auto gz = dir / (base + ".gz");
    write_gz(gz, "x\n");
    std::string copy;
    EXPECT_EQ(iosgunzip(gz, copy), 1);
    EXPECT_EQ(copy, "/tmp/_tmp_" + base);
    EXPECT_EQ(read_file(copy), "x\n");
    fs::remove(copy);
}
