// Good-source files: names, record layouts and the markers of rejected
// observations.
#include "tomography/goodsource.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace hv::tomography;

// A 115-character record whose every column can be told apart.
std::string record(char fill) {
    std::string r;
    // Every tenth column, counting from the first, holds the fill character and the others hold
    // the digit c % 10. This tells the three records apart and makes each column recognisable.
    for (int c = 0; c < 115; ++c) r += c % 10 == 0 ? fill : static_cast<char>('0' + c % 10);
    return r;
}

// Record R with TEXT written into columns FIRST.., cut to LENGTH characters.
std::string marked(std::string r, int first, const std::string& text, std::size_t length) {
    // FIRST is a 1-based column. The text overwrites as many characters as it has, and the record
    // is then cut to the layout's length.
    r.replace(static_cast<std::size_t>(first - 1), text.size(), text);
    return r.substr(0, length);
}

class GoodSource : public ::testing::Test {
  protected:
    // Console output goes to console_ for the test, and the destructor detaches it again.
    GoodSource() { hv::util::set_console_out(&console_); }
    ~GoodSource() override { hv::util::set_console_out(nullptr); }

    hv::testing::TempDir dir_;
    // Members are built in declaration order, so the directory exists before it becomes the
    // working directory. They are destroyed in reverse, so the working directory is restored
    // before the directory is removed.
    hv::testing::ScopedCwd cwd_{dir_.path()};
    hv::util::Units units;
    std::ostringstream console_;
    // Observation 1 was read from a file whose name begins with x and n.
    const std::vector<std::string> files_ = {"xn98010.dat", "yn98011.dat", "zn98012.dat"};
    const std::vector<std::string> records_ = {record('a'), record('b'), record('c')};
};

struct MarkerCase {
    const char* routine; // "v" or "g"
    SourceLayout layout;
    std::size_t length;
    int first;          // first column of the marker
    const char* marker; // empty: the rejected record is copied unchanged
};

class GoodSourceMarkers : public GoodSource, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(GoodSourceMarkers, RejectedRecordsCarryTheMarkerAndAllRecordsAreWritten) {
    const auto& c = GetParam();
    // Only the second record has flag 0, so only it is rejected and marked. Every record is still
    // written.
    const std::vector<std::int32_t> flags = {1, 0, 1};
    const bool vel = std::string(c.routine) == "v";
    if (vel)
        writegoodsourcev(units, c.layout, files_, records_, flags, 2, 1);
    else
        writegoodsourceg(units, c.layout, files_, records_, flags, 2, 1);
    const std::string rejected = *c.marker ? marked(records_[1], c.first, c.marker, c.length)
                                           : records_[1].substr(0, c.length);
    EXPECT_EQ(hv::testing::read_file(dir_ / (vel ? "xv98010.dat" : "xg98010.dat")),
              records_[0].substr(0, c.length) + "\n" + rejected + "\n" +
                  records_[2].substr(0, c.length) + "\n");
    EXPECT_EQ(console_.str(), vel ? "Into write good sources V\n" : "Into write good sources g\n");
}

// Each layout puts its marker at its own column with its own text. The g routine with the
// 115-column layout copies rejected records unchanged.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GoodSourceMarkers,
    ::testing::Values(MarkerCase{"v", SourceLayout::records_115, 115, 23, "   -999.0"},
                      MarkerCase{"v", SourceLayout::nagoya_66, 66, 50, " -999"},
                      MarkerCase{"v", SourceLayout::ooty_105, 105, 81, "-9999"},
                      MarkerCase{"g", SourceLayout::records_115, 115, 0, ""},
                      MarkerCase{"g", SourceLayout::nagoya_66, 66, 59, " 0.00000"},
                      MarkerCase{"g", SourceLayout::ooty_105, 105, 99, "-99.999"}));

TEST_F(GoodSource, CombinedFileMarksBothValuesAndInSituDensitiesApart) {
    // Observation 1 lost both values, 2 only its velocity, 3 (in situ) only
    // its density.
    const std::vector<std::int32_t> nbsv = {0, 0, 1}, nbsg = {0, 1, 0};
    writegoodsourcegv(units, SourceLayout::nagoya_66, files_, records_, nbsv, nbsg, 2, 1);
    // The first record carries both markers. The in-situ third record gets -0.99999 in the density
    // columns in place of the " 0.00000" used for the others.
    EXPECT_EQ(hv::testing::read_file(dir_ / "xe98010.dat"),
              marked(marked(records_[0], 50, " -999", 66), 59, " 0.00000", 66) + "\n" +
                  marked(records_[1], 50, " -999", 66) + "\n" +
                  marked(records_[2], 59, "-0.99999", 66) + "\n");
    EXPECT_EQ(console_.str(), "Into write good sources gv\n");
}

TEST_F(GoodSource, ShortRecordsArePaddedAndEmptyListsWriteNoFile) {
    const std::vector<std::string> shorter = {"3C48  short"};
    const std::vector<std::int32_t> flags = {0};
    writegoodsourcegv(units, SourceLayout::ooty_105, files_, shorter, flags, flags, 1, 0);
    // A short record is padded with spaces to the 105 columns of the layout before its markers go
    // into columns 81 and 99, which are 0-based positions 80 and 98.
    std::string expected = "3C48  short" + std::string(94, ' ');
    expected.replace(80, 5, "-9999");
    expected.replace(98, 7, "-99.999");
    EXPECT_EQ(hv::testing::read_file(dir_ / "xe98010.dat"), expected + "\n");

    const std::vector<std::string> one_file = {"qn00000.dat"};
    // A record count of zero creates no output file, but the routine still reports itself on the
    // console.
    writegoodsourceg(units, SourceLayout::nagoya_66, one_file, shorter, flags, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "qg00000.dat"));
    EXPECT_EQ(console_.str(), "Into write good sources gv\nInto write good sources g\n");
}

TEST_F(GoodSource, ExistingFileIsNotOverwritten) {
    dir_.write("xv98010.dat", "kept\n");
    const std::vector<std::int32_t> flags = {1, 1, 1};
    // Finding the output file already there ends the run with this message and leaves the file's
    // content as it was.
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { writegoodsourcev(units, SourceLayout::records_115, files_, records_, flags, 3, 0); },
        2, "\n%WriteGoodSourceV-E-NoNew, file exists, not overwritten: xv98010.dat\n$"));
    EXPECT_EQ(hv::testing::read_file(dir_ / "xv98010.dat"), "kept\n");
}

} // namespace
