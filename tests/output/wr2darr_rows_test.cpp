// The rows of a large 2D array file, formatted in parallel blocks: the same
// lines as the record writer gives row by row once bad values, values equal to
// the flag and values outside the field are replaced by the flag, for any
// number of threads, with the array coming back as before.
#include "output/wr2darr.h"

#include "util/badvalue.h"
#include "util/records.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace hv::output;
using hv::util::badr4;
using hv::util::RecordFormat;
using hv::util::write_record;

namespace {

// 217 x 2500 values of (F10.4): more than one block of rows. Among smooth
// values the rounding ties, signed zeros, bad values, the flag itself and
// values too large or too small for the field.
std::vector<float> sample(int nx, int ny) {
    std::vector<float> a(std::size_t(nx) * std::size_t(ny));
    for (std::size_t k = 0; k < a.size(); ++k) {
        const float x = static_cast<float>(k);
        switch (k % 101) {
        case 3: a[k] = badr4(); break;
        case 7: a[k] = -9999.999f; break;
        case 11: a[k] = 12345.6f + x; break;
        case 13: a[k] = -10000.25f - x; break;
        case 17: a[k] = -0.0f; break;
        case 19: a[k] = 0.03125f; break;
        case 23: a[k] = -0.00001f; break;
        case 29: a[k] = 9999.999f; break;
        default: a[k] = 450.0f + 300.0f * std::sin(0.0137f * x) + 1e-3f * x;
        }
    }
    return a;
}

// The lines of A as the record writer writes them, row by row (columns when
// TRANSPOSE), with the values that the file holds as the flag replaced.
std::string expected_rows(const std::vector<float>& a, int nx, int ny, bool transpose) {
    const float flag = -9999.999f;
    const int nrows = transpose ? nx : ny, ncols = transpose ? ny : nx;
    std::string format = "(";
    format += std::to_string(ncols);
    format += "F10.4)";
    const RecordFormat row(format);
    std::string text;
    std::vector<float> values(static_cast<std::size_t>(ncols));
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) {
            const float x = transpose ? a[std::size_t(r) + std::size_t(c) * std::size_t(nx)]
                                      : a[std::size_t(c) + std::size_t(r) * std::size_t(nx)];
            const bool flagged = x == badr4() || x <= flag || x > -flag;
            values[std::size_t(c)] = flagged ? flag : x;
        }
        text += write_record(row, values);
        text += '\n';
    }
    return text;
}

// A as it comes back: bad where it was bad, equal to the flag or outside the field.
std::vector<float> expected_array(std::vector<float> a) {
    for (auto& x : a)
        if (x <= -9999.999f || x > 9999.999f) x = badr4();
    return a;
}

// The file's text after its two lines of creation and flag.
std::string rows_of(const std::string& text) {
    std::size_t at = 0;
    for (int k = 0; k < 2; ++k) at = text.find('\n', at) + 1;
    return text.substr(at);
}

class Wr2DArrRows : public ::testing::TestWithParam<bool> {
  protected:
    hv::testing::TempDir dir_;
    hv::testing::ScopedCwd cwd_{dir_.path()};
    hv::testing::Capture cap_;
    hv::util::Units units;
};

TEST_P(Wr2DArrRows, BlocksOfRowsMatchTheRecordWriterForAnyThreadCount) {
    const bool transpose = GetParam();
    const int nx = transpose ? 2500 : 217, ny = transpose ? 217 : 2500;
    const std::vector<float> a = sample(nx, ny);
    const std::string want = expected_rows(a, nx, ny, transpose);
    const int threads = omp_get_max_threads();
    for (const int n : {1, 2, 3}) {
        omp_set_num_threads(n);
        std::vector<float> work = a;
        const std::string name = "rows" + std::to_string(n) + ".txt";
        wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, nx, ny, work.data(), name,
                "(F10.4)", transpose, {});
        const std::string got = rows_of(hv::testing::read_file(dir_ / name));
        EXPECT_EQ(got.size(), want.size()) << n << " threads";
        EXPECT_TRUE(got == want) << n << " threads: the rows differ";
        EXPECT_EQ(work, expected_array(a)) << n << " threads";
    }
    omp_set_num_threads(threads);
}

INSTANTIATE_TEST_SUITE_P(RowsAndColumns, Wr2DArrRows, ::testing::Values(false, true));

TEST(Wr2DArrRowsRange, OnlyAFirstValidValueThatIsNaNLeavesTheRangeUnchecked) {
    // The range of the values comes from a scan that starts at the first valid
    // value; a NaN there makes no range, so nothing is flagged for not fitting
    // (the field is written as stars), while values equal to the flag still are.
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::testing::Capture cap;
    hv::util::Units units;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> a = {badr4(), nan, 123456.7f, -9999.999f};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 4, 1, a.data(), "nan.txt", "(F10.4)",
            false, {});
    EXPECT_EQ(rows_of(hv::testing::read_file(dir / "nan.txt")),
              "-9999.9990       NaN**********-9999.9990\n");
    EXPECT_EQ(cap.text(),
              "%Wr2DArr-W-nan.txt, Bad value flag -9999.9990 already present in file\n");
    EXPECT_EQ(a[0], badr4());
    EXPECT_TRUE(std::isnan(a[1]));
    EXPECT_EQ(a[2], 123456.7f);
    EXPECT_EQ(a[3], badr4());

    // A NaN after the first valid value does not stop the check.
    std::vector<float> b = {badr4(), 1.0f, nan, 123456.7f};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 4, 1, b.data(), "later.txt", "(F10.4)",
            false, {});
    EXPECT_EQ(rows_of(hv::testing::read_file(dir / "later.txt")),
              "-9999.9990    1.0000       NaN-9999.9990\n");
    EXPECT_EQ(b[3], badr4());
}

TEST(Wr2DArrRowsRange, OtherLayoutsStillWriteBadValuesAsTheFlag) {
    // A format with more than the F field goes through the record writer.
    hv::testing::TempDir dir;
    hv::testing::ScopedCwd cwd(dir.path());
    hv::testing::Capture cap;
    hv::util::Units units;
    std::vector<float> a = {1.5f, badr4(), -9999.999f, 2.0f};
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, 2, 2, a.data(), "x.txt", "(F10.4,1X)",
            false, {});
    EXPECT_EQ(rows_of(hv::testing::read_file(dir / "x.txt")),
              "    1.5000-9999.9990\n-9999.9990    2.0000\n");
    EXPECT_EQ(cap.text(), "%Wr2DArr-W-x.txt, Bad value flag -9999.9990 already present in file\n");
    EXPECT_EQ(a, (std::vector<float>{1.5f, badr4(), badr4(), 2.0f}));
}

} // namespace
