// The Fortran-order array view: 1-based indices, first index fastest.
#include "util/array.h"
#include "util/badvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <string>
#include <type_traits>

using namespace hv::util;

TEST(ArrayView, FirstIndexFastestOneBased) {
    Array<float, 3> a(4, 3, 2);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) a(i, j, k) = static_cast<float>(100 * k + 10 * j + i);
    const float* flat = a.data();
    EXPECT_EQ(flat[0], 111.0f);
    EXPECT_EQ(flat[1], 112.0f);  // (2,1,1) follows (1,1,1)
    EXPECT_EQ(flat[4], 121.0f);  // (1,2,1) after one column of 4
    EXPECT_EQ(flat[12], 211.0f); // (1,1,2) after a 4x3 plane
    EXPECT_EQ(a.size(), 24);
    EXPECT_EQ(a.extent(2), 3);

    // A view with the run's smaller time extent on the same storage packs the
    // time dimension with the run's nT.
    View<float, 2> v(a.data(), 4, 6);
    EXPECT_EQ(v(1, 4), 211.0f);

    Array<float, 3> copy = a;
    copy(1, 1, 1) = -1.0f;
    EXPECT_EQ(a(1, 1, 1), 111.0f);
    EXPECT_EQ(copy(4, 3, 2), 234.0f);
}

TEST(ArrayView, ConstArrayHandsOutReadOnlyViews) {
    Array<float, 2> a(3, 2);
    a(2, 2) = 5.0f;
    const Array<float, 2>& c = a;
    static_assert(std::is_same_v<decltype(c.view()), View<const float, 2>>);
    static_assert(std::is_same_v<decltype(a.view()), View<float, 2>>);
    static_assert(!std::is_assignable_v<decltype(c.view()(1, 1)), float>);
    // The read-only view sees the same elements with the same extents, and a
    // writable view converts to one.
    EXPECT_EQ(c.view()(2, 2), 5.0f);
    EXPECT_EQ(c.view().extent(1), 3);
    const View<const float, 2> r = a.view();
    a.view()(3, 1) = 7.0f;
    EXPECT_EQ(r(3, 1), 7.0f);
    EXPECT_EQ(r.size(), 6);
}

namespace {
// Resident memory of this process in bytes, from /proc/self/statm.
long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, pages = 0;
    statm >> size >> pages;
    return pages * 4096;
}
} // namespace

// The run's arrays are allocated with capacities far above what a rotation
// uses: they must read as zeros, copy as values, and cost memory only where
// they are used.
TEST(ArrayStorage, ZeroAtStartAndResidentOnlyWhereUsed) {
    const long before = resident_bytes();
    constexpr std::ptrdiff_t n = 128L * 1024 * 1024; // 512 MB of floats
    Array<float, 1> big(n);
    const long grown = resident_bytes() - before;
    EXPECT_LT(grown, 128L * 1024 * 1024) << "the untouched capacity became resident";
    EXPECT_EQ(big(1), 0.0f);
    EXPECT_EQ(big(n / 2), 0.0f);
    EXPECT_EQ(big(n), 0.0f);

    Array<double, 2> a(3, 2);
    EXPECT_EQ(std::count(a.begin(), a.end(), 0.0), 6);
    a(2, 2) = 5.0;
    Array<double, 2> b = a;
    b(2, 2) = 7.0;
    EXPECT_EQ(a(2, 2), 5.0);
    EXPECT_EQ(b(2, 2), 7.0);
    EXPECT_EQ(b.view()(2, 2), 7.0) << "a copy's view must see the copy's storage";

    Array<std::string, 1> texts(2);
    texts(2) = "nagoya";
    EXPECT_EQ(texts(1), "");
    EXPECT_EQ(texts(2), "nagoya");
}

TEST(BadValue, Sentinels) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(badr4()), 0xFEFFFFFFu);
    EXPECT_FLOAT_EQ(badr4(), -1.7014117e38f);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(badr8()), 0xFFDFFFFFFFFFFFFFull);
    EXPECT_DOUBLE_EQ(badr8(), -8.98846567431158e307);
    EXPECT_EQ(badi4(), -2147483647);
    EXPECT_FALSE(std::isnan(badr4()));
}
