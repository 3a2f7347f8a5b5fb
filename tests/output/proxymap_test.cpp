// Proxy maps: the file of a Carrington time in $HOME/dat/proxy, comment lines,
// the no-data markers, and text arrays that are short, too wide or empty.
#include "output/proxymap.h"

#include "util/badvalue.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hv::output;
using hv::util::badr4;

namespace {

// Each test gets a fresh temporary home with HOME pointed at it, a capture of the reader's
// messages, and a 3x2 map pre-filled with 1.0.
class Proxy : public ::testing::Test {
  protected:
    hv::testing::TempDir home_;
    hv::testing::ScopedEnv env_;
    hv::testing::Capture cap_;
    hv::util::Units units;
    // Prefilled with 1.0 so that cells the reader never writes stay visible, as in the
    // CommentsOnly case, which expects all six unchanged.
    std::vector<float> map_ = std::vector<float>(6, 1.0f); // 3 x 2

    // HOME is set in the constructor, before any test body runs, because the proxy reader looks
    // for files under HOME's dat/proxy.
    Proxy() { env_.set("HOME", home_.path()); }
    // Writes the text under dat/proxy and returns the full path, which the tests splice into the
    // expected messages.
    std::string proxy(const std::string& name, const std::string& text) {
        return home_.write("dat/proxy/" + name, text);
    }
};

TEST_F(Proxy, VelocityMapWithCommentsAndTheNoDataMarker) {
    const std::string file = proxy("v1964.600", "; velocity proxy\n"
                                                "\n"
                                                ";   made by hand\n"
                                                "  400.000  -999.999  -999.998\n"
                                                "; between the rows\n"
                                                "  500.000   600.000   700.000\n");
    // Time 1964.6 selects the file v1964.600: the kind's letter, then the time with three
    // decimals. A nonzero result means the file was found.
    EXPECT_NE(ireadproxymapn(units, ProxyKind::velocity, 1964.6f, 3, 2, map_.data()), 0);
    EXPECT_EQ(map_, (std::vector<float>{400.0f, badr4(), -999.998f, 500.0f, 600.0f, 700.0f}));
    // The format comes from the first data line's field widths: "  400.000" is 9 characters (F9.3)
    // and each "  -999.999" is 10 (F10.3).
    EXPECT_EQ(cap_.text(), "%iFltArr-I-Format, (F9.3,2F10.3)\n"
                           "%iFltArr-I-Reading, ASCII array from " +
                               file +
                               "\n"
                               "%iFltArr-W-Stored, 3x2 file in 3x2 array\n");
}

// The density marker is -999999.0, so here -999.999 stays an ordinary value.
TEST_F(Proxy, DensityFileAndItsMarker) {
    proxy("d1964.600", "1.5 -999999.0\n2.5 3.5\n-999.999 4.5\n");
    proxy("v1964.600", "1 2 3\n4 5 6\n"); // the velocity file is not read for density
    EXPECT_NE(ireadproxymapn(units, ProxyKind::density, 1964.6f, 3, 2, map_.data()), 0);
    // Two numbers a line fill the map in storage order; only the density
    // marker becomes bad.
    EXPECT_EQ(map_, (std::vector<float>{1.5f, badr4(), 2.5f, 3.5f, -999.999f, 4.5f}));
    // A file of 2 columns by 3 rows still fills the 3x2 map cell by cell in storage order.
    EXPECT_NE(cap_.text().find("%iFltArr-W-Stored, 2x3 file in 3x2 array\n"), std::string::npos);
}

// Time 1964.7 names v1964.700, which does not exist. The result is 0, every cell is set bad, and
// no message is printed.
TEST_F(Proxy, NoFileForTheTimeLeavesTheMapBad) {
    proxy("v1964.600", "1 2 3\n4 5 6\n");
    EXPECT_EQ(ireadproxymapn(units, ProxyKind::velocity, 1964.7f, 3, 2, map_.data()), 0);
    EXPECT_EQ(map_, std::vector<float>(6, badr4()));
    EXPECT_EQ(cap_.text(), "");
}

// In messages, the word FILE stands for the path of the written file and is replaced before
// comparing.
struct ArrayCase {
    const char* name;
    const char* text;
    int result;
    std::vector<float> map;
    std::vector<std::string> messages; // after the Reading message, by code and text
};

class ProxyArrays : public Proxy, public ::testing::WithParamInterface<ArrayCase> {};

// Calls ifltarr on the path directly, skipping the lookup by kind and time.
TEST_P(ProxyArrays, ShortWideAndEmptyFiles) {
    const auto& c = GetParam();
    const std::string file = proxy("v1964.600", c.text);
    EXPECT_EQ(ifltarr(units, file, 3, 2, map_.data()), c.result);
    EXPECT_EQ(map_, c.map);
    std::string expect;
    for (const auto& m : c.messages) {
        const auto at = m.find("FILE");
        // Only the first FILE in a message is replaced; its four letters are cut out around the
        // path.
        expect += at == std::string::npos ? m : m.substr(0, at) + file + m.substr(at + 4);
        expect += "\n";
    }
    EXPECT_EQ(cap_.text(), expect);
}

const float B = badr4();

// Short: the second row's single value is read and the rest of the map is bad. TooWide: a 4-value
// row stops the read after the first row. CommentsOnly: result 0, map untouched. MoreThanNeeded:
// the extra row is ignored.
INSTANTIATE_TEST_SUITE_P(
    Text, ProxyArrays,
    ::testing::Values(
        ArrayCase{"Short",
                  "1 2 3\n4\n",
                  1,
                  {1, 2, 3, 4, B, B},
                  {"%iFltArr-I-Format, (I1,2I2)", "%iFltArr-I-Reading, ASCII array from FILE",
                   "%iFltArr-I-Format, (I1)", "%iFltArr-W-Incmplt, Incomplete array read from file",
                   "%iFltArr-W-Stored, 3x2 file in 3x2 array"}},
        ArrayCase{"TooWide",
                  "1 2 3\n4 5 6 7\n",
                  1,
                  {1, 2, 3, B, B, B},
                  {"%iFltArr-I-Format, (I1,2I2)", "%iFltArr-I-Reading, ASCII array from FILE",
                   "%iFltArr-I-Format, (I1,3I2)", "%iFltArr-W-NotAsc, Probably not an ASCII file",
                   "%iFltArr-W-Incmplt, Incomplete array read from file",
                   "%iFltArr-W-Stored, 3x1 file in 3x2 array"}},
        ArrayCase{"CommentsOnly",
                  "; nothing\n\n",
                  0,
                  {1, 1, 1, 1, 1, 1},
                  {"%iFltArr-W-ReadError, on file FILE"}},
        ArrayCase{"MoreThanNeeded",
                  "1 2 3\n4 5 6\n7 8 9\n",
                  1,
                  {1, 2, 3, 4, 5, 6},
                  {"%iFltArr-I-Format, (I1,2I2)", "%iFltArr-I-Reading, ASCII array from FILE",
                   "%iFltArr-W-Stored, 3x2 file in 3x2 array"}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
