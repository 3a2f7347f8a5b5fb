// Fixed-column records: format text, the reading rules of numeric and text
// fields, positioning, repeat counts and groups, the output layouts (expected
// lines as gfortran 12 writes them), and formats derived from a line's numbers.
#include "util/records.h"

#include "util/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using hv::util::read_record;
using hv::util::ReadStatus;
using hv::util::RecordFormat;
using hv::util::str2flt_format;
using hv::util::write_record;

namespace {

// ---------------------------------------------------------------- format text

TEST(RecordFormat, BadTextThrowsNamingFormatAndColumn) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message quotes the format text and gives a 1-based column. For "(I4" the missing ')' is
    // reported at column 4, one past its last character. The nested repeat counts ask for a
    // million descriptors and are refused at the final ')', column 16.
    const Case cases[] = {
        {"I4", "record format \"I4\": '(' expected at column 1"},
        {"(I4", "record format \"(I4\": missing ')' at column 4"},
        {"(I4,Q2)", "record format \"(I4,Q2)\": unknown edit descriptor at column 5"},
        {"(F8)", "record format \"(F8)\": '.' and decimal count expected at column 4"},
        {"(I0)", "record format \"(I0)\": field width 0 at column 4"},
        {"(I3.4)", "record format \"(I3.4)\": least digit count larger than the width at column 6"},
        {"(0I2)", "record format \"(0I2)\": repeat count 0 at column 3"},
        {"(I2 I3)", "record format \"(I2 I3)\": ',' or ')' expected at column 5"},
        {"(I2,'ab)", "record format \"(I2,'ab)\": unterminated literal at column 9"},
        {"(3'ab')", "record format \"(3'ab')\": repeat count before a literal at column 3"},
        {"(I2))", "record format \"(I2))\": text after the closing ')' at column 5"},
        {"(T)", "record format \"(T)\": column count expected at column 3"},
        {"(1000(1000(I2)))",
         "record format \"(1000(1000(I2)))\": too many edit descriptors at column 16"},
    };
    // A format that constructs without throwing is itself a failure. A throw whose text differs
    // fails the message comparison.
    for (const auto& c : cases) {
        try {
            RecordFormat f(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Spaces and letter case are ignored. A slash needs no comma around it, and "2 /" is two record
// breaks.
TEST(RecordFormat, CaseBlanksLeadingZerosAndSlashesWithoutCommas) {
    // "(055F10.4)" is how a repeat count is spliced into a one-value format.
    const RecordFormat f(" ( 3 f5.1 , 1x , a , 2 / i2 )");
    EXPECT_EQ(f.data_fields(), 5u);
    // 1X puts one blank between "  3.0" and "ab", and an A with no width writes the text as it is.
    // The two breaks give the empty line before " 7".
    EXPECT_EQ(write_record(f, std::array{1.0, 2.0, 3.0}, "ab", 7), "  1.0  2.0  3.0 ab\n\n 7");
    // Leading zeros in a repeat count are dropped, so 055 is 55.
    EXPECT_EQ(RecordFormat("(055F10.4)").data_fields(), 55u);
    // One slash ends a record, and two in a row leave an empty record between.
    EXPECT_EQ(write_record(RecordFormat("(I2/I2//I2)"), 1, 2, 3), " 1\n 2\n\n 3");
}

// ------------------------------------------------------------------- reading

struct RealCase {
    const char* field;
    // Compared only when error is None.
    double value; // ignored when error
    // The status expected for the field.
    ReadStatus::Error error;
};

// Lets gtest name a failing parameter by its field text in brackets.
void PrintTo(const RealCase& c, std::ostream* os) { *os << "[" << c.field << "]"; }

class ReadF82 : public ::testing::TestWithParam<RealCase> {};

TEST_P(ReadF82, FieldValueOrError) {
    const auto& c = GetParam();
    static const RecordFormat f("(F8.2)");
    // The sentinel shows whether a failed read left the target as it was.
    double x = -777.0;
    // Worked example: "12345" has no point, so the .2 places one two digits from the right, giving
    // 123.45. In "     123" blanks are dropped, giving 1.23. In "15e1" the implied point gives
    // 0.15, and the exponent makes that 1.5.
    const ReadStatus st = read_record(c.field, f, x);
    EXPECT_EQ(st.error, c.error) << '"' << c.field << '"';
    if (c.error == ReadStatus::Error::None)
        EXPECT_EQ(x, c.value) << '"' << c.field << '"';
    else
        EXPECT_EQ(x, -777.0) << "a failed field keeps its value";
}

// Short names for the outcomes used in the case tables below.
constexpr auto kOk = ReadStatus::Error::None;
constexpr auto kBad = ReadStatus::Error::NoNumber;
// Expected for exponents beyond the double range, such as "1e400".
const double kInf = std::numeric_limits<double>::infinity();

// Values as gfortran reads them with F8.2, except where gfortran takes a field
// without digits ("-", ".", "e5", "--1") as 0 or reads NaN and Inf: those hold
// no number here.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadF82,
    ::testing::Values(
        RealCase{"12345", 123.45, kOk}, RealCase{"123.45", 123.45, kOk},
        RealCase{"     123", 1.23, kOk}, RealCase{" 1 2 3", 1.23, kOk},
        RealCase{"-12345", -123.45, kOk}, RealCase{"+1.5", 1.5, kOk}, RealCase{"  -.5", -0.5, kOk},
        RealCase{"1.5+3", 1500.0, kOk}, RealCase{"1.5-3", 0.0015, kOk},
        RealCase{"1.5e3", 1500.0, kOk}, RealCase{"1.5E+03", 1500.0, kOk},
        RealCase{"15e1", 1.5, kOk}, RealCase{"15d1", 1.5, kOk}, RealCase{"1.5D-3", 0.0015, kOk},
        RealCase{" - 1 . 5", -1.5, kOk}, RealCase{"1.5e 3", 1500.0, kOk}, RealCase{"", 0.0, kOk},
        RealCase{"        ", 0.0, kOk}, RealCase{"1e400", kInf, kOk},
        RealCase{"-1e400", -kInf, kOk}, RealCase{"1e-400", 0.0, kOk}, RealCase{"1.5e", 0, kBad},
        RealCase{"1.5E+", 0, kBad}, RealCase{"1..5", 0, kBad}, RealCase{"--1", 0, kBad},
        RealCase{"+-1", 0, kBad}, RealCase{"1a", 0, kBad}, RealCase{"-", 0, kBad},
        RealCase{".", 0, kBad}, RealCase{"e5", 0, kBad}, RealCase{"1,5", 0, kBad},
        RealCase{"1.5e3e1", 0, kBad}, RealCase{"1.5e3-1", 0, kBad}, RealCase{"NaN", 0, kBad},
        RealCase{"Infinity", 0, kBad}));

TEST(ReadRecord, FloatTargetsAreRoundedOnceFromTheDecimalText) {
    // Just above the midpoint between 1 and the next float: through double it
    // would land on the midpoint and tie down to 1.
    float a = 0;
    // The text lies just above the midpoint between 1 and the next float. One rounding from the
    // decimal text lands on the upper float, and a passage through double would round it down to
    // 1.
    ASSERT_TRUE(read_record("1.000000059604644775390625000001", RecordFormat("(F32.0)"), a));
    EXPECT_EQ(a, std::nextafter(1.0f, 2.0f));
    float c = 0;
    // 1e39 is above the largest float, so the read succeeds and gives infinity, not an error.
    ASSERT_TRUE(read_record("1e39", RecordFormat("(E4.0)"), c));
    EXPECT_EQ(c, std::numeric_limits<float>::infinity());
}

TEST(ReadRecord, IntegerFields) {
    struct Case {
        const char* field;
        std::int32_t value;
        ReadStatus::Error error;
    };
    const auto range = ReadStatus::Error::OutOfRange;
    // Blanks inside a field are ignored (" -1 2" is -12), and an empty field is 0. The int32 ends
    // are accepted, and one past them is OutOfRange. A point, an exponent or a trailing sign holds
    // no number.
    const Case cases[] = {{"  12", 12, kOk},
                          {" -1 2", -12, kOk},
                          {"", 0, kOk},
                          {"-2147483648", INT32_MIN, kOk},
                          {"2147483647", INT32_MAX, kOk},
                          {"2147483648", 0, range},
                          {"99999999999", 0, range},
                          {"-", 0, kBad},
                          {"1.", 0, kBad},
                          {"1e3", 0, kBad},
                          {"12-", 0, kBad}};
    const RecordFormat f("(I12)");
    for (const auto& c : cases) {
        std::int32_t i = -5;
        EXPECT_EQ(read_record(c.field, f, i).error, c.error) << c.field;
        // A failed field leaves the target at its -5 sentinel.
        EXPECT_EQ(i, c.error == kOk ? c.value : -5) << c.field;
    }
    // An I field may fill a real; hexadecimal fields fill integers.
    double x = 0;
    std::array<std::int32_t, 3> z{};
    ASSERT_TRUE(read_record("  -42", RecordFormat("(I5)"), x));
    EXPECT_EQ(x, -42.0);
    // Z2.0 reads hexadecimal in either case: "FF" is 255, "0a" is 10, and the blank third field is
    // 0.
    ASSERT_TRUE(read_record("FF0a  ", RecordFormat("(3Z2.0)"), z));
    EXPECT_EQ(z, (std::array<std::int32_t, 3>{255, 10, 0}));
    // 'g' is not a hexadecimal digit.
    EXPECT_EQ(read_record("g1", RecordFormat("(Z2)"), z[0]).error, kBad);
}

TEST(ReadRecord, FailingFieldIsNamedAndEarlierFieldsAreStored) {
    // Columns: I4 takes 1-4, 2X 5-6, the two F6.2 fields 7-12 and 13-18, and A3 19-21. X takes no
    // field number, so the second F6.2 is field 3.
    const RecordFormat f("(I4,2X,F6.2,F6.2,A3)");
    std::int32_t i = 0;
    std::array<float, 2> v{-1.0f, -1.0f};
    std::string s = "keep";
    // Columns 13-18 hold " 1x.00", whose 'x' stops the read.
    const ReadStatus st = read_record("  17  1234.5 1x.00abc", f, i, v, s);
    // A ReadStatus tests false when a field failed.
    EXPECT_FALSE(st);
    EXPECT_EQ(st.field, 3);
    EXPECT_EQ(st.first_column, 13);
    EXPECT_EQ(st.last_column, 18);
    EXPECT_EQ(st.text(), "field 3 (columns 13-18) holds no number");
    EXPECT_EQ(i, 17);
    EXPECT_EQ(v[0], 1234.5f);
    // The failing field and the fields after it keep their values. s stays "keep" even though
    // "abc" would be readable.
    EXPECT_EQ(v[1], -1.0f);
    EXPECT_EQ(s, "keep");

    std::int32_t a = 0, b = 0;
    const ReadStatus range = read_record("1 99999999999", RecordFormat("(I1,I12)"), a, b);
    // I1 takes column 1 and I12 columns 2-13.
    EXPECT_EQ(range.text(), "field 2 (columns 2-13) is out of range");
    const ReadStatus one = read_record("x", RecordFormat("(I1)"), a);
    // A one-column field is reported as a single column, not a range.
    EXPECT_EQ(one.text(), "field 1 (column 1) holds no number");
}

TEST(ReadRecord, ShortLinesAreBlankPaddedAndTextFieldsKeepTheirWidth) {
    // A Nagoya-layout line cut after the velocity: the two last fields lie
    // past the end and read as 0; the name keeps its 9 columns.
    const RecordFormat f("(A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5)");
    std::string name;
    std::array<std::int32_t, 3> ymd{};
    float ut = 0, dp = 0, g = -1;
    std::array<std::int32_t, 7> ints{};
    // The line is 54 columns long. The final I4 (55-58) and F8.5 (59-66) lie past its end and read
    // as blanks, so they give 0.
    const std::string line = std::string("1148-001 ") + "030115" + "  3.25" + " 0.52" + "  12" +
                             "  -45" + "   3" + "  270" + " 2001" + "  450";
    ASSERT_TRUE(read_record(line, f, name, ymd, ut, dp, ints, g));
    EXPECT_EQ(name, "1148-001 ");
    // "030115" read by 3I2 gives 3, 1, 15; leading zeros are accepted.
    EXPECT_EQ(ymd, (std::array<std::int32_t, 3>{3, 1, 15}));
    EXPECT_EQ(ut, 3.25f);
    EXPECT_EQ(dp, 0.52f);
    EXPECT_EQ(ints, (std::array<std::int32_t, 7>{12, -45, 3, 270, 2001, 450, 0}));
    EXPECT_EQ(g, 0.0f);

    std::string a, b = "x";
    // A4 pads "ab" with blanks to its width. A3 lies wholly past the end, so it yields three
    // blanks and replaces "x".
    ASSERT_TRUE(read_record("ab", RecordFormat("(A4,A3)"), a, b));
    EXPECT_EQ(a, "ab  ");
    EXPECT_EQ(b, "   ");
    // 5X skips "key: ", and A with no width takes the rest of the line.
    ASSERT_TRUE(read_record("key: rest of it", RecordFormat("(5X,A)"), a));
    EXPECT_EQ(a, "rest of it");
}

TEST(ReadRecord, PositioningRepeatCountsAndGroups) {
    // Ooty layout: two groups of a blank and six I3 (1950 and date positions).
    const RecordFormat ooty("(2X,3I2,F8.3,2X,A8,1X,2(1X,6I3),F7.2,F7.3,I6,F6.1,2F7.3)");
    const std::string line = std::string("  ") + " 3 412" + "  12.345" + "  " + "0531+21 " + " " +
                             " " + "  5 31 12 21 10 30" + " " + "  5 33 40-10-30  0" + "  45.67" +
                             "  0.123" + "   432" + "  12.5" + "  0.456" + "  1.234";
    // Guards the hand-built line against a miscount of its pieces.
    ASSERT_EQ(line.size(), 105u);
    std::array<std::int32_t, 3> date{};
    double ut = 0;
    std::string name;
    std::array<std::int32_t, 12> pos50{}, pos{};
    std::array<float, 2> elo_size{};
    std::int32_t vel = 0;
    std::array<float, 3> rest{};
    // Each span's first(6) lets one group of six I3 fill the front of a larger array; each group
    // begins with its own 1X.
    ASSERT_TRUE(read_record(line, ooty, date, ut, name, std::span(pos50).first(6),
                            std::span(pos).first(6), elo_size, vel, rest));
    EXPECT_EQ(date, (std::array<std::int32_t, 3>{3, 4, 12}));
    EXPECT_EQ(ut, 12.345);
    EXPECT_EQ(name, "0531+21 ");
    EXPECT_EQ((std::vector<std::int32_t>(pos50.begin(), pos50.begin() + 6)),
              (std::vector<std::int32_t>{5, 31, 12, 21, 10, 30}));
    EXPECT_EQ((std::vector<std::int32_t>(pos.begin(), pos.begin() + 6)),
              (std::vector<std::int32_t>{5, 33, 40, -10, -30, 0}));
    EXPECT_EQ(elo_size, (std::array<float, 2>{45.67f, 0.123f}));
    EXPECT_EQ(vel, 432);
    EXPECT_EQ(rest, (std::array<float, 3>{12.5f, 0.456f, 1.234f}));
    // Writing the fields back with the same format gives the line again (the
    // line is in the layout the format writes: " 3", not "03").
    EXPECT_EQ(write_record(ooty, date, ut, name, std::span(pos50).first(6), std::span(pos).first(6),
                           elo_size, vel, rest),
              line);

    std::int32_t a = 0, b = 0, c = 0, d = 0;
    // T7 jumps to column 7 and I2 reads "78", ending at column 9. TL5 moves back to column 4, so
    // I1 reads "4". 1X skips column 5 and I1 reads "6". TR2 skips columns 7-8 and I1 reads "9".
    ASSERT_TRUE(read_record("123456789", RecordFormat("(T7,I2,TL5,I1,1X,I1,TR2,I1)"), a, b, c, d));
    EXPECT_EQ(a, 78);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(d, 9);
}

TEST(ReadRecord, RecordBreaksAndReversionTakeTheNextLine) {
    // The first record gives four values. When the list runs on, reading restarts at the 2(I3,1X)
    // group on a new record, so later records hold I3, I3, I4.
    const RecordFormat f("(I2,2(I3,1X),I4)");
    std::array<std::int32_t, 8> v{};
    // Record 2 gives 5, 6, 7 through the group and I4, and record 3 gives 8 through the first I3.
    ASSERT_TRUE(read_record(" 1  2   3    4\n  5   6    7\n  8", f, v));
    EXPECT_EQ(v, (std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    const ReadStatus missing = read_record(" 1  2   3    4\n  5   6    7", f, v);
    EXPECT_EQ(missing.error, ReadStatus::Error::MissingRecord);
    // The eighth value needs a third record, and the text is missing.
    EXPECT_EQ(missing.text(), "field 8 lies in record 3, which is missing");
    const ReadStatus bad = read_record(" 1  2   3    4\n  x", f, v);
    // Field 5 is the first I3 of record 2, which shows that reversion starts at the group and not
    // at I2.
    EXPECT_EQ(bad.text(), "field 5 (record 2, columns 1-3) holds no number");

    std::int32_t a = 0, b = 0;
    // The two slashes skip the empty second record, so b is read from " 9".
    ASSERT_TRUE(read_record("7\n\n 9", RecordFormat("(I1//I2)"), a, b));
    EXPECT_EQ(b, 9);
}

TEST(ReadRecord, ProgrammingErrorsThrow) {
    std::int32_t i = 0;
    float x = 0;
    std::string s;
    EXPECT_THROW(read_record("1.5", RecordFormat("(F3.1)"), i), std::invalid_argument);
    EXPECT_THROW(read_record("ab", RecordFormat("(A2)"), x), std::invalid_argument);
    EXPECT_THROW(read_record("12", RecordFormat("(I2)"), s), std::invalid_argument);
    EXPECT_THROW(read_record("12", RecordFormat("(Z2)"), x), std::invalid_argument);
    EXPECT_THROW(read_record("x 1", RecordFormat("('x',I2)"), i), std::invalid_argument);
    EXPECT_THROW(read_record("1", RecordFormat("(1X)"), i), std::invalid_argument);
    std::string message;
    try {
        read_record("11.5", RecordFormat("(I1,F3.1)"), i, i);
    } catch (const std::invalid_argument& e) {
        message = e.what();
    }
    // The message gives the field's position among the data fields and its descriptor.
    EXPECT_EQ(message, "record format \"(I1,F3.1)\": field 2 (F3.1) cannot take an integer");
}

// ------------------------------------------------------------------- writing

struct WriteCase {
    const char* format;
    double value;
    const char* line;
};

// Names a failing parameter by its format and value.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.format << " " << c.value; }

class WriteReal : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteReal, MatchesGfortran) {
    const auto& c = GetParam();
    // Each line is compared whole, with no newline after the last record.
    EXPECT_EQ(write_record(RecordFormat(c.format), c.value), c.line) << c.format << " " << c.value;
}

// Used by the NaN cases below, next to kInf from the reading cases.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each expected line is what gfortran 12.2 writes for the same format and
// 8-byte value (ties of exactly representable values round to even).
INSTANTIATE_TEST_SUITE_P(
    Records, WriteReal,
    ::testing::Values(
        WriteCase{"(F4.2)", 0.5, "0.50"}, WriteCase{"(F3.2)", 0.5, ".50"},
        WriteCase{"(F4.2)", -0.5, "-.50"}, WriteCase{"(F5.2)", -0.5, "-0.50"},
        WriteCase{"(F5.2)", -0.0, "-0.00"}, WriteCase{"(F5.2)", -0.001, "-0.00"},
        WriteCase{"(F4.2)", -0.001, "-.00"}, WriteCase{"(F3.1)", 0.0, "0.0"},
        WriteCase{"(F2.1)", 0.0, ".0"}, WriteCase{"(F4.0)", 2.5, "  2."},
        WriteCase{"(F4.0)", 3.5, "  4."}, WriteCase{"(F5.2)", 0.125, " 0.12"},
        WriteCase{"(F5.2)", 0.375, " 0.38"}, WriteCase{"(F5.2)", 0.135, " 0.14"},
        WriteCase{"(F6.1)", 12345.6, "******"}, WriteCase{"(F6.1)", 1234.56, "1234.6"},
        WriteCase{"(F6.1)", -999.96, "******"}, WriteCase{"(F5.1)", 99.96, "100.0"},
        WriteCase{"(F10.4)", -9999.999, "-9999.9990"}, WriteCase{"(F9.3)", 1.0e10, "*********"},
        WriteCase{"(F2.0)", -0.4, "**"}, WriteCase{"(F1.0)", 0.4, "*"},
        WriteCase{"(F3.0)", 0.0, " 0."}, WriteCase{"(F9.3)", -1.7014117e38, "*********"},
        WriteCase{"(F8.3)", kInf, "Infinity"}, WriteCase{"(F9.0)", kInf, " Infinity"},
        WriteCase{"(F4.1)", kInf, " Inf"}, WriteCase{"(F3.1)", kInf, "Inf"},
        WriteCase{"(F2.1)", kInf, "**"}, WriteCase{"(F3.0)", -kInf, "***"},
        WriteCase{"(F4.0)", -kInf, "-Inf"}, WriteCase{"(F8.0)", -kInf, "    -Inf"},
        WriteCase{"(F9.0)", -kInf, "-Infinity"}, WriteCase{"(F8.3)", kNaN, "     NaN"},
        WriteCase{"(F2.1)", kNaN, "**"},
        WriteCase{"(F30.25)", 1.0 / 3.0, "   0.3333333333333333148296163"},
        WriteCase{"(F30.1)", 1e25, "  10000000000000000905969664.0"},
        WriteCase{"(E12.4)", 123.456, "  0.1235E+03"}, WriteCase{"(E10.4)", 123.456, "0.1235E+03"},
        WriteCase{"(E9.4)", 123.456, ".1235E+03"}, WriteCase{"(E10.4)", -123.456, "-.1235E+03"},
        WriteCase{"(E11.4)", -123.456, "-0.1235E+03"},
        WriteCase{"(E12.4)", 1.2345e100, "  0.1235+101"},
        WriteCase{"(E12.4)", 1.2345e-100, "  0.1234E-99"},
        WriteCase{"(E12.4)", 1.2345e300, "  0.1234+301"},
        WriteCase{"(E12.4E3)", 1.2345e5, " 0.1234E+006"},
        WriteCase{"(E12.4E1)", 1.2345e5, "   0.1234E+6"},
        WriteCase{"(E12.4E1)", 1.2345e15, "************"},
        WriteCase{"(E12.4)", 0.0, "  0.0000E+00"}, WriteCase{"(E12.4)", -0.0, " -0.0000E+00"},
        WriteCase{"(E12.4)", 9.99996, "  0.1000E+02"}, WriteCase{"(E7.1)", 0.96, "0.1E+01"},
        WriteCase{"(D12.4)", 123.456, "  0.1235D+03"},
        WriteCase{"(E14.6)", -1.7014117e38, " -0.170141E+39"},
        WriteCase{"(E14.7)", -1.7014117e38, "-0.1701412E+39"},
        WriteCase{"(E35.30)", 1.0 / 3.0, ".333333333333333314829616256247E+00"},
        WriteCase{"(E12.4)", kInf, "    Infinity"}, WriteCase{"(E12.4)", kNaN, "         NaN"},
        WriteCase{"(G14.6)", 0.0, "   0.00000    "}, WriteCase{"(G14.6)", 1.0, "   1.00000    "},
        WriteCase{"(G14.6)", 0.1, "  0.100000    "},
        WriteCase{"(G14.6)", 0.09999, "  0.999900E-01"},
        WriteCase{"(G14.6)", 123456.0, "   123456.    "},
        WriteCase{"(G14.6)", 999999.4, "   999999.    "},
        WriteCase{"(G14.6)", 999999.6, "  0.100000E+07"},
        WriteCase{"(G14.6)", 1234567.0, "  0.123457E+07"},
        WriteCase{"(G14.6)", -3.14159265, "  -3.14159    "},
        WriteCase{"(G10.3)", 9.9999, "  10.0    "}, WriteCase{"(G10.3)", 0.099996, " 0.100    "},
        WriteCase{"(G12.4E3)", 12.5, "  12.50     "},
        WriteCase{"(G12.4E3)", 12.5e5, " 0.1250E+007"}, WriteCase{"(G12.4E3)", 0.0, "  0.000     "},
        WriteCase{"(G6.3)", 12.5, "******"}, WriteCase{"(G7.1)", 0.96, " 1.    "},
        WriteCase{"(G14.6)", -0.0, "  -0.00000    "},
        WriteCase{"(G14.6)", kInf, "      Infinity"}));

TEST(WriteRecord, FourByteRealsAreWrittenFromTheirExactValue) {
    // The float nearest 0.1 is 0.100000001490116..., so nine decimals show its last digit. A round
    // trip through shorter decimal text would give 0.100000000.
    EXPECT_EQ(write_record(RecordFormat("(F12.9)"), 0.1f), " 0.100000001");
    EXPECT_EQ(write_record(RecordFormat("(F8.3)"), 1964.6f), "1964.600");
    // 2.5f is exact, so the tie rounds to the even 2.
    EXPECT_EQ(write_record(RecordFormat("(F4.0)"), 2.5f), "  2.");
    EXPECT_EQ(write_record(RecordFormat("(G14.6)"), 2.0f / 3.0f), "  0.666667    ");
    // The expected 1234 shows that the float nearest 0.00012345 lies below that decimal, so it
    // rounds down.
    EXPECT_EQ(write_record(RecordFormat("(E12.4)"), 0.00012345f), "  0.1234E-03");
}

TEST(WriteRecord, IntegersAndTexts) {
    struct Case {
        const char* format;
        std::int32_t value;
        const char* line;
    };
    // I5.3 zero-pads to three digits; -7 then needs four columns, so I3.3 overflows into
    // asterisks. I3.0 writes zero as blanks. Z writes the 32-bit pattern, so -1 takes eight digits
    // and fits Z9 but not Z6. G with an integer writes as I.
    const Case ints[] = {
        {"(I5)", 42, "   42"},     {"(I5.3)", 7, "  007"}, {"(I5.3)", -7, " -007"},
        {"(I4.3)", -7, "-007"},    {"(I3.3)", -7, "***"},  {"(I3.0)", 0, "   "},
        {"(I3)", 0, "  0"},        {"(I2)", 123, "**"},    {"(I11)", -2147483647, "-2147483647"},
        {"(Z4)", 255, "  FF"},     {"(Z4.3)", 10, " 00A"}, {"(Z2)", 256, "**"},
        {"(Z9)", -1, " FFFFFFFF"}, {"(Z6)", -2, "******"}, {"(G8.3)", 5, "       5"},
        {"(G3.1)", 1234, "***"}};
    for (const auto& c : ints)
        EXPECT_EQ(write_record(RecordFormat(c.format), c.value), c.line) << c.format;

    // A5 right-justifies a shorter text, and A2 keeps the first two characters of a longer one.
    EXPECT_EQ(write_record(RecordFormat("(A5)"), "ab"), "   ab");
    EXPECT_EQ(write_record(RecordFormat("(A2)"), "abcde"), "ab");
    EXPECT_EQ(write_record(RecordFormat("(A)"), std::string("ab  ")), "ab  ");
    EXPECT_EQ(write_record(RecordFormat("(G8.2)"), "abc"), "     abc");
    const std::vector<std::string_view> names{"x", "yz"};
    // A vector of string_view fills the repeated A3 fields in order.
    EXPECT_EQ(write_record(RecordFormat("(2A3)"), names), "  x yz");
}

TEST(WriteRecord, PositioningLiteralsRecordsAndTheEndOfOutput) {
    struct Case {
        const char* format;
        std::vector<std::int32_t> values;
        const char* text;
    };
    // T2 moves back to column 2, so in "(I4,T2,I2)" the 6 overwrites "23" of 1234, giving "1 64".
    // With 2I3 and five values the whole format repeats, and each repeat starts a new record.
    const Case cases[] = {
        {"(I2,3X)", {5}, " 5"}, // trailing blanks of nX are not written
        {"('[',I2,3X,']')", {5}, "[ 5   ]"},
        {"(I2,3X,I2)", {5, 6}, " 5    6"},
        {"(I2,T8,I2)", {5, 6}, " 5      6"},
        {"(I4,T2,I2)", {1234, 6}, "1 64"},
        {"(I4,TL2,I1)", {1234, 6}, "1264"},
        {"(I2,TR3,I2)", {5, 6}, " 5    6"},
        {"(I2,'x',I2,'y',I2)", {5}, " 5x"}, // output ends at the first field without a value
        {"(I2,2X,I2,/,I3)", {1, 2, 3}, " 1   2\n  3"},
        {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5"},
        {"(I2,2(I3,1X),I4)", {1, 2, 3, 4, 5, 6, 7, 8}, " 1  2   3    4\n  5   6    7\n  8"},
        {"('it''s',\"a \"\"q\"\"\")", {}, "it'sa \"q\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write_record(RecordFormat(c.format), c.values), c.text) << c.format;
}

TEST(WriteRecord, FixedRecordsOfTheReadersAndWriters) {
    // Source name of an in-situ hour and its record text in the columns of a
    // Nagoya line.
    EXPECT_EQ(write_record(RecordFormat("(A1,4I2)"), "A", 3, 1, 1, 12), "A 3 1 112");
    // The 28X and 4X leave fixed blank columns.
    const std::string rec = write_record(RecordFormat("(A9,3I2,F6.2,28X,I5,4X,F8.5)"), "A 3 1 112",
                                         3, 1, 1, 12.0f, 412, 5.25f);
    EXPECT_EQ(rec, "A 3 1 112 3 1 1 12.00" + std::string(28, ' ') + "  412" + std::string(4, ' ') +
                       " 5.25000");
    // 9 + 6 + 6 + 28 + 5 + 4 + 8 = 66 columns.
    EXPECT_EQ(rec.size(), 66u);
    // Window lines of the in-situ readers.
    EXPECT_EQ(write_record(RecordFormat("(A,F9.4,A,I5)"),
                           "In readace8_v. The in-situ analysis begins after Doy", 45.25, " of",
                           2003),
              "In readace8_v. The in-situ analysis begins after Doy  45.2500 of 2003");
    // A row of a 2D array file: the flag and ordinary values side by side.
    const std::array<float, 3> row{-9999.999f, 1.5f, -12.25f};
    // The repeat count with leading zeros is the spliced form "(055F10.4)" tested above.
    EXPECT_EQ(write_record(RecordFormat("(003F10.4)"), row), "-9999.9990    1.5000  -12.2500");
    // Name of a WSO map from a date-file line.
    EXPECT_EQ(write_record(RecordFormat("(A3,I4.4,A1,I3.3,A1,I1)"), "wso", 1964, "_", 90, "_", 1),
              "wso1964_090_1");
}

TEST(WriteRecord, ProgrammingErrorsThrow) {
    EXPECT_THROW(write_record(RecordFormat("(F5.1)"), 3), std::invalid_argument);
    EXPECT_THROW(write_record(RecordFormat("(I5)"), 3.0), std::invalid_argument);
    EXPECT_THROW(write_record(RecordFormat("(A5)"), 3.0f), std::invalid_argument);
    EXPECT_THROW(write_record(RecordFormat("(E10.0)"), 3.0), std::invalid_argument);
    EXPECT_THROW(write_record(RecordFormat("(G10.0)"), 3.0), std::invalid_argument);
    EXPECT_THROW(write_record(RecordFormat("('x')"), 3), std::invalid_argument);
}

// ------------------------------------------------------------ str2flt_format

TEST(Str2FltFormat, LayoutOfTheNumbersAndRoundTrip) {
    struct Case {
        const char* line;
        const char* format;
    };
    const Case cases[] = {
        {"  12  1.50  2.25", "(I4,2F6.2)"},
        {"    12   1.50  1.2345E+03", "(I6,F7.2,E12.4)"},
        {"-.5 7. 1e5 -2.5d-3", "(F3.1,F3.0,E4.0,E8.1)"},
        {" 12345.5   1   2   3   4  1964  90  1", "(F8.1,4I4,I6,I4,I3)"},
        {"no numbers here", "()"},
        {"", "()"},
    };
    for (const auto& c : cases) {
        // The derived format must read the line back to the same values that scan_numbers finds in
        // it.
        const std::string text = str2flt_format(c.line);
        EXPECT_EQ(text, c.format) << c.line;
        const auto found = hv::util::scan_numbers(c.line);
        // Sized to the count scan_numbers found; the -1 fill shows any element that no field
        // reached.
        std::vector<double> back(found.size(), -1.0);
        const RecordFormat f(text);
        ASSERT_TRUE(read_record(c.line, f, back)) << c.line;
        for (std::size_t k = 0; k < found.size(); ++k)
            EXPECT_EQ(back[k], found[k].value) << c.line << " #" << k;
    }
}

} // namespace
