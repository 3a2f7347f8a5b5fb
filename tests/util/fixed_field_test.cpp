// The fast Fw.d field of the output arrays: the same characters as the exact
// decimal expansion for every value tried, from random bit patterns to the
// values next to a rounding half, and the layouts of ties, carries, the
// dropped "0", fields too narrow and non-finite values.
#include "util/records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using hv::util::RecordFormat;
using hv::util::write_fixed_field;
using hv::util::write_record;
using hv::util::records_detail::fixed_field_exact;

namespace {

struct Field {
    int w, d;
};

// The formats of the product files and narrow ones where the "0" before the
// point and the stars come into play, and d = 0 with its trailing point.
const Field kFields[] = {{10, 4}, {8, 2}, {6, 3}, {12, 2}, {6, 1},  {5, 0},
                         {4, 1},  {3, 2}, {7, 5}, {20, 9}, {15, 8}, {2, 1}};

std::string fast(double x, int w, int d) {
    std::string field(static_cast<std::size_t>(w) + 2, '#');
    write_fixed_field(field.data(), x, w, d);
    // Exactly W characters are written: the guard characters are untouched.
    EXPECT_EQ(field.substr(static_cast<std::size_t>(w)), "##") << x;
    field.resize(static_cast<std::size_t>(w));
    return field;
}

// Counts the values of XS whose fast field differs from the exact one and
// reports the first few.
int mismatches(const std::vector<double>& xs, const Field& f) {
    int bad = 0;
    for (const double x : xs) {
        const std::string want = fixed_field_exact(x, f.w, f.d);
        const std::string got = fast(x, f.w, f.d);
        if (got != want && ++bad <= 5)
            ADD_FAILURE() << "F" << f.w << "." << f.d << " of " << std::hexfloat << x << ": \""
                          << got << "\" instead of \"" << want << "\"";
    }
    return bad;
}

TEST(FixedField, RandomFloatsOfEveryMagnitude) {
    std::mt19937 gen(20261213);
    std::vector<double> xs(400000);
    for (auto& x : xs) x = double(std::bit_cast<float>(static_cast<std::uint32_t>(gen())));
    for (const auto& f : kFields) EXPECT_EQ(mismatches(xs, f), 0);
}

TEST(FixedField, RandomFloatsInTheRangeOfTheProducts) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> wide(-12000.0f, 12000.0f), unit(-2.0f, 2.0f);
    std::vector<double> xs(1000000);
    for (std::size_t k = 0; k < xs.size(); ++k) xs[k] = double(k % 2 == 0 ? wide(gen) : unit(gen));
    for (const auto& f : kFields) EXPECT_EQ(mismatches(xs, f), 0);
}

// Values next to the rounding half of each field: k + 1/2 units of the last
// decimal, as the nearest floats and doubles and a few steps either side.
TEST(FixedField, ValuesNextToARoundingHalf) {
    std::mt19937 gen(11);
    for (const auto& f : kFields) {
        const double unit = std::pow(10.0, -f.d);
        std::uniform_int_distribution<std::int64_t> count(
            0, static_cast<std::int64_t>(std::pow(10.0, std::min(f.w, 12))));
        std::vector<double> xs;
        for (int n = 0; n < 20000; ++n) {
            const double half = (double(count(gen)) + 0.5) * unit;
            auto fl = static_cast<float>(half);
            double db = half;
            for (int s = 0; s < 3; ++s) {
                fl = std::nextafter(fl, 0.0f);
                db = std::nextafter(db, 0.0);
            }
            for (int s = 0; s < 7; ++s) {
                xs.push_back(double(fl));
                xs.push_back(-double(fl));
                xs.push_back(db);
                xs.push_back(-db);
                fl = std::nextafter(fl, std::numeric_limits<float>::infinity());
                db = std::nextafter(db, std::numeric_limits<double>::infinity());
            }
        }
        EXPECT_EQ(mismatches(xs, f), 0) << "F" << f.w << "." << f.d;
    }
}

TEST(FixedField, EdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> xs = {0.0,
                                    -0.0,
                                    1e-30,
                                    -1e-30,
                                    double(std::numeric_limits<float>::denorm_min()),
                                    double(std::numeric_limits<float>::max()),
                                    -double(std::numeric_limits<float>::max()),
                                    double(-9999.999f),
                                    double(9999.99995f),
                                    double(-0.00005f),
                                    0.00005,
                                    0.03125,
                                    -0.03125,
                                    0.5,
                                    1.5,
                                    2.5,
                                    99999.5,
                                    1e10,
                                    4503599627370495.5,
                                    9007199254740993.0,
                                    1e300,
                                    inf,
                                    -inf,
                                    std::numeric_limits<double>::quiet_NaN()};
    for (const auto& f : kFields) EXPECT_EQ(mismatches(xs, f), 0);
}

TEST(FixedField, LayoutsOfTiesCarriesAndNarrowFields) {
    struct Case {
        double x;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        {0.03125, 10, 4, "    0.0312"},     // an exact tie: to the even digit
        {0.09375, 10, 4, "    0.0938"},     // and up when the even digit is above
        {-0.03125, 10, 4, "   -0.0312"},    //
        {2.5, 5, 0, "   2."},               // d = 0 keeps the point
        {9999.99996, 10, 4, "10000.0000"},  // the carry adds a digit
        {99999.99996, 10, 4, "**********"}, // and then no longer fits
        {-0.0, 10, 4, "   -0.0000"},        // the sign of zero is kept
        {-0.00001, 10, 4, "   -0.0000"},    // and of what rounds to zero
        {0.25, 3, 2, ".25"},                // the "0" goes when the field is full
        {-0.25, 4, 2, "-.25"},              //
        {-0.25, 3, 2, "***"},               //
        {double(-9999.999f), 10, 4, "-9999.9990"},
        {std::numeric_limits<double>::infinity(), 10, 4, "  Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), 10, 4, "       NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fast(c.x, c.w, c.d), c.text) << c.x;
        EXPECT_EQ(fixed_field_exact(c.x, c.w, c.d), c.text) << c.x;
    }
}

TEST(FixedField, RecordsOfFloatsAreTheFieldsSideBySide) {
    const std::vector<float> row = {1.5f, -0.03125f, -9999.999f, 123456.0f, 0.0f};
    std::string fields(row.size() * 10, ' ');
    for (std::size_t k = 0; k < row.size(); ++k)
        write_fixed_field(fields.data() + 10 * k, double(row[k]), 10, 4);
    EXPECT_EQ(write_record(RecordFormat("(5F10.4)"), row), fields);
}

} // namespace
