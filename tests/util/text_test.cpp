// Number writing and scanning in the program's own style.
#include "util/badvalue.h"
#include "util/say.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace hv::util;

TEST(Text, TrimAndCase) {
    EXPECT_EQ(itrim("    "), 0u);
    EXPECT_EQ(itrim(""), 0u);
    EXPECT_EQ(itrim(" ab  "), 3u);
    std::string s = "Nagoya-2000_x";
    uppercase(s);
    EXPECT_EQ(s, "NAGOYA-2000_X");
    lowercase(s);
    EXPECT_EQ(s, "nagoya-2000_x");
    EXPECT_EQ(locfirst('a', "banana"), 2);
    EXPECT_EQ(loclast('a', "banana"), 6);
    EXPECT_EQ(locfirst('z', "banana"), 0);
}

TEST(Text, Int2Str) {
    EXPECT_EQ(int2str(0), "0");
    EXPECT_EQ(int2str(-42), "-42");
    EXPECT_EQ(int2str(badi4()), "-2147483647"); // all 11 characters
    EXPECT_EQ(int2str(42, 5, 4), "0042");
    EXPECT_EQ(int2str(-7, 5, 4), "-007");
    EXPECT_EQ(int2str(42, 0, 4), "42");
}

struct FixedCase {
    double x;
    int nfig;
    const char* flt;
    const char* dbl;
};

TEST(Text, FixedPoint) {
    const FixedCase cases[] = {
        {2.5, 3, "2.5", "2.5"},      // a half writes one decimal
        {2.5, -3, "2.500", "2.500"}, // negative NFIG keeps the zeros
        {0.0, 3, "0", "0"},
        {180.0, 3, "180", "180"},
        {400.0, 8, "400", "400"},
        {1.7, 8, "1.7", "1.7"},
        {-999.0, 8, "-999", "-999"},
        {24.6224, 3, "24.622", "24.622"},
        {1940.5, 2, "1940.5", "1940.5"},
        {2446090.1234, 1, "2446090",
         "2446090.1"}, // 6 significant digits leave no decimal in 4 bytes
        {123456789.0, 3, "123456792", "123456789"}, // too large: all integer digits, no decimals
        {0.0001234, 8, "0.000123", "0.0001234"},
        {-0.0004, 3, "0", "0"},          // rounds to zero without a sign
        {1.23456789, 203, "1.2", "1.2"}, // hundreds digit: 2 significant digits
        {3.14159, 1, "3.1", "3.1"},
        {9.99999, 2, "10", "10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flt2str(static_cast<float>(c.x), c.nfig), c.flt) << c.x << " " << c.nfig;
        EXPECT_EQ(dbl2str(c.x, c.nfig), c.dbl) << c.x << " " << c.nfig;
    }
    EXPECT_EQ(flt2str(badr4(), 0), "-170141173319264429905852091742258462720");
}

TEST(Text, ScanNumbersSkipsOtherText) {
    float v[3] = {};
    EXPECT_EQ(str2flt("UTSTART 12.5 -3 4e2", v), 3);
    EXPECT_FLOAT_EQ(v[0], 12.5f);
    EXPECT_FLOAT_EQ(v[1], -3.0f);
    EXPECT_FLOAT_EQ(v[2], 400.0f);

    double d[5] = {};
    // A hyphen before a number reads as its sign; ":" and "/" separate numbers.
    EXPECT_EQ(str2dbl("16-OCT-1990 00:00:00", d), 5);
    EXPECT_EQ(d[0], 16.0);
    EXPECT_EQ(d[1], -1990.0);
    EXPECT_EQ(d[4], 0.0);
    EXPECT_EQ(str2dbl("$0$180$", std::span(d, 3)), 2);
    EXPECT_EQ(d[1], 180.0);
    EXPECT_EQ(str2dbl("1.5d3 .5 x. -.25 +7", d), 4);
    EXPECT_EQ(d[0], 1500.0);
    EXPECT_EQ(d[1], 0.5);
    EXPECT_EQ(d[2], -0.25);
    EXPECT_EQ(d[3], 7.0);
    EXPECT_EQ(str2dbl("Speed E e- . - +", d), 0);

    std::int32_t i[2] = {};
    EXPECT_EQ(str2int("wso1964_180.dat", i), 2);
    EXPECT_EQ(i[0], 1964);
    EXPECT_EQ(i[1], 180);
}

// A number beyond the integer range (a damaged header, an exponent where an
// integer was expected) gives the nearest integer there is, never a wrapped
// value of the other sign.
TEST(Text, Str2IntSaturatesNumbersBeyondTheIntegerRange) {
    std::int32_t i[5] = {};
    EXPECT_EQ(str2int("3e9 -1e12 1e999 2147483647.9 -2147483648", i), 5);
    EXPECT_EQ(i[0], 2147483647);
    EXPECT_EQ(i[1], -2147483647 - 1);
    EXPECT_EQ(i[2], 2147483647);
    EXPECT_EQ(i[3], 2147483647);
    EXPECT_EQ(i[4], -2147483647 - 1);
}

TEST(Text, ScanMaskAndCapacityMessages) {
    std::ostringstream out;
    set_console_out(&out);
    float v[2] = {};
    EXPECT_EQ(str2flt("1 2 3 4", v, "0101"), 2);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[1], 4.0f);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(str2flt("1 2 3", v), 2);
    EXPECT_EQ(out.str(), "%Str2Flt-W-Array, too small to contain all numbers\n");
    out.str("");
    EXPECT_EQ(str2flt("1", v, "11"), 1);
    EXPECT_EQ(out.str(), "%Str2Flt-W-Mask, not completely used\n");
    set_console_out(nullptr);
}

TEST(Text, ExactlyOneNumber) {
    float x = 0;
    double y = 0;
    EXPECT_TRUE(bstr2flt("  3.9 ", x));
    EXPECT_FLOAT_EQ(x, 3.9f);
    EXPECT_FALSE(bstr2flt("", x));
    EXPECT_FALSE(bstr2flt("1 2", x));
    EXPECT_FALSE(bstr2dbl("yes", y));
    EXPECT_TRUE(bstr2dbl("-999", y));
    EXPECT_EQ(y, -999.0);
}
