// indexr4 and sort2r4: ordering over a part of an array with its own lower
// bound, and the stop on inconsistent bounds.
#include "util/sort.h"

#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using hv::util::indexr4;
using hv::util::sort2r4;

// indexr4 takes the part's bounds, then the array's declared bounds. Indices come out in the
// array's own numbering, and only indx[2..6] are written. Tracing the values 3.5, -1, 9, 0, 2 at
// positions 2..6 gives ascending order -1(3), 0(5), 2(6), 3.5(2), 9(4).
TEST(Sort, IndexOrdersAPartOfTheArray) {
    // A declared 0..7; sort the part 2..6.
    const std::vector<float> a = {-100, -100, 3.5f, -1, 9, 0, 2, -100};
    std::vector<std::int32_t> indx(8, -7);
    indexr4(2, 6, 0, 7, a.data(), indx.data());
    EXPECT_EQ(indx, (std::vector<std::int32_t>{-7, -7, 3, 5, 6, 2, 4, -7}));
}

TEST(Sort, Sort2CarriesTheSecondArray) {
    std::vector<float> a(50), b(50);
    for (int i = 0; i < 50; ++i) {
        // 37 and 50 share no factor, so (i * 37) % 50 takes each value 0..49 exactly once.
        a[i] = float((i * 37) % 50) - 20.0f; // a permutation of -20..29
        b[i] = a[i] * 10.0f;
    }
    sort2r4(1, 50, 1, 50, a.data(), b.data());
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_EQ(a.front(), -20.0f);
    EXPECT_EQ(a.back(), 29.0f);
    // b starts as 10 * a at every position, so the check shows each b moved together with its a.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(b[i], a[i] * 10.0f);

    std::vector<float> one = {5}, other = {6};
    // A part from 1 to 0 is empty and must return without a stop.
    sort2r4(1, 0, 1, 1, one.data(), other.data()); // empty part
    sort2r4(1, 1, 1, 1, one.data(), other.data());
    EXPECT_EQ(one[0], 5.0f);
}

// The calls stop when the part ends past the upper bound, starts below the lower bound, or ends
// more than one before its start. The last case is unlike the empty part 1..0 that passes above.
TEST(SortStops, InconsistentBoundsStop) {
    std::vector<float> a(5), b(5);
    std::vector<std::int32_t> ix(5);
    EXPECT_TRUE(hv::testing::stops_with([&] { sort2r4(1, 6, 1, 5, a.data(), b.data()); }, 2,
                                        "^Sort2R4: error in array dimensions\n$"));
    EXPECT_TRUE(hv::testing::stops_with([&] { sort2r4(0, 5, 1, 5, a.data(), b.data()); }, 2,
                                        "^Sort2R4: error in array dimensions\n$"));
    EXPECT_TRUE(hv::testing::stops_with([&] { sort2r4(4, 2, 1, 5, a.data(), b.data()); }, 2,
                                        "^Sort2R4: error in array dimensions\n$"));
    EXPECT_TRUE(hv::testing::stops_with([&] { indexr4(1, 6, 1, 5, a.data(), ix.data()); }, 2,
                                        "^IndexR4: error in array dimensions\n$"));
}
