// Whole-array routines: the count-sign convention, bad-value handling, NaN,
// and overlapping source/destination runs.
#include "util/arrays.h"

#include "util/badvalue.h"
#include "util/say.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

using namespace hv::util;

namespace {
// B is the single-precision bad value; the expectations compare with it through EXPECT_EQ, so they
// rely on it equalling itself.
const float B = badr4();
using V = std::vector<float>;
} // namespace

TEST(Arrays, GetMinMaxOverBadAndNaN) {
    float lo = 0, hi = 0;
    const V all_bad = {B, B, B};
    // A negative count skips bad elements; with nothing left to measure, both limits come back as
    // the bad value instead of keeping their old zeros.
    arrr4getminmax(-3, all_bad.data(), lo, hi);
    EXPECT_EQ(lo, B);
    EXPECT_EQ(hi, B);
    lo = hi = 0;
    arrr4getminmax(3, all_bad.data(), lo, hi); // the sentinel is min and max
    EXPECT_EQ(lo, B);
    EXPECT_EQ(hi, B);
    lo = hi = 0;
    arrr4getminmax(0, all_bad.data(), lo, hi);
    EXPECT_EQ(lo, B);
    EXPECT_EQ(hi, B);

    const V mixed = {B, 4.0f, -2.0f, B, 7.0f};
    arrr4getminmax(-5, mixed.data(), lo, hi);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 7.0f);
    // With a positive count the sentinel is an ordinary number, and lo == B shows it lies below
    // -2.
    arrr4getminmax(5, mixed.data(), lo, hi);
    EXPECT_EQ(lo, B);
    EXPECT_EQ(hi, 7.0f);
    arrr4getminmax(1, mixed.data() + 1, lo, hi);
    EXPECT_EQ(lo, 4.0f);
    EXPECT_EQ(hi, 4.0f);

    // A NaN is an ordinary element: it is not skipped.
    const V nan_only = {B, NAN, B};
    arrr4getminmax(-3, nan_only.data(), lo, hi);
    EXPECT_TRUE(std::isnan(lo));
    EXPECT_TRUE(std::isnan(hi));
}

TEST(Arrays, CopySkipsBadSourceElementsWithNegativeCount) {
    const V all_bad = {B, B, B};
    V dst = {1, 2, 3};
    // Under a negative count a bad source element leaves the destination as it was: {9, B, 8} onto
    // {1, 2, 3} gives {9, 2, 8}.
    arrr4copy(-3, all_bad.data(), dst.data());
    EXPECT_EQ(dst, (V{1, 2, 3}));
    const V src = {9, B, 8};
    arrr4copy(-3, src.data(), dst.data());
    EXPECT_EQ(dst, (V{9, 2, 8}));
    arrr4copy(3, src.data(), dst.data());
    EXPECT_EQ(dst, src);

    // Each type skips its own sentinel.
    const std::vector<std::int32_t> isrc = {5, badi4(), 6};
    std::vector<std::int32_t> idst = {0, 0, 0};
    arri4copy(-3, isrc.data(), idst.data());
    EXPECT_EQ(idst, (std::vector<std::int32_t>{5, 0, 6}));
    const std::vector<double> dsrc = {5, badr8(), double(B)};
    std::vector<double> ddst = {0, 0, 0};
    // The double copy skips only its own sentinel, badr8(); B widened to double is not that
    // sentinel and is copied, giving {5, 0, double(B)}.
    arrr8copy(-3, dsrc.data(), ddst.data());
    EXPECT_EQ(ddst, (std::vector<double>{5, 0, double(B)}));

    V b1 = {0, 0}, b2 = {0, 0};
    const V a1 = {1, B}, a2 = {B, 2};
    // Each pair is filtered by its own source: b1 takes only a1[0] and b2 only a2[1].
    arrr4copy2(-2, a1.data(), a2.data(), b1.data(), b2.data());
    EXPECT_EQ(b1, (V{1, 0}));
    EXPECT_EQ(b2, (V{0, 2}));
}

TEST(Arrays, ShiftedSelfCopiesInBothDirections) {
    for (int n : {4, -4}) {
        V up = {1, 2, 3, 4, 5};
        // With the destination one above the source the copy must run from the top down; running
        // upward would spread the first element into {1, 1, 1, 1, 1}.
        arrr4copy(n, up.data(), up.data() + 1); // source below destination
        EXPECT_EQ(up, (V{1, 1, 2, 3, 4})) << n;
        V down = {1, 2, 3, 4, 5};
        arrr4copy(n, down.data() + 1, down.data());
        EXPECT_EQ(down, (V{2, 3, 4, 5, 5})) << n;
    }
    std::vector<std::int32_t> iv = {1, 2, 3, 4};
    arri4copy(3, iv.data(), iv.data() + 1);
    EXPECT_EQ(iv, (std::vector<std::int32_t>{1, 1, 2, 3}));
    std::vector<double> dv = {1, 2, 3, 4};
    arrr8copy(3, dv.data(), dv.data() + 1);
    EXPECT_EQ(dv, (std::vector<double>{1, 1, 2, 3}));

    V t = {1, B, 3, 4};
    // Unlike the copy, a bad input under a negative count writes B: t[1] = B lands in t[2].
    // Running upward would instead feed the new t[1] = 2 into t[2].
    arrr4timesconstant(-3, t.data(), 2.0f, t.data() + 1);
    EXPECT_EQ(t, (V{1, 2, B, 6}));

    const V x(5);
    // The indices are 1-based: with the first pointer one above the second they run 1 to 4
    // ascending, and with the pointers swapped 4 down to 1.
    const auto fwd = arrayloc2(x.data() + 1, x.data(), 4);
    EXPECT_EQ(fwd.first, 1);
    EXPECT_EQ(fwd.last, 4);
    EXPECT_EQ(fwd.step, 1);
    const auto back = arrayloc2(x.data(), x.data() + 1, 4);
    EXPECT_EQ(back.step, -1);
    EXPECT_EQ(back.first, 4);
    EXPECT_EQ(back.last, 1);
}

TEST(Arrays, InitialisersKeepBadWithNegativeCount) {
    V a = {B, 1, B, 2};
    arrr4constant(-4, 7.0f, a.data());
    EXPECT_EQ(a, (V{B, 7, B, 7}));
    arrr4zero(-4, a.data());
    EXPECT_EQ(a, (V{B, 0, B, 0}));
    // Bad positions are skipped but still counted: element k (0-based) gets 10 + 0.5 k, so
    // positions 1 and 3 get 10.5 and 11.5.
    arrr4step(10.0f, 0.5f, -4, a.data());
    EXPECT_EQ(a, (V{B, 10.5f, B, 11.5f}));
    arrr4bad(-4, a.data());
    EXPECT_EQ(a, (V{B, 10.5f, B, 11.5f}));
    arrr4step(10.0f, 0.5f, 4, a.data());
    EXPECT_EQ(a, (V{10, 10.5f, 11, 11.5f}));
    arrr4bad(2, a.data());
    EXPECT_EQ(a, (V{B, B, 11, 11.5f}));
    arrr4constant(4, 3.0f, a.data());
    EXPECT_EQ(a, (V{3, 3, 3, 3}));

    std::vector<std::int32_t> ia = {badi4(), 5};
    arri4constant(-2, 9, ia.data());
    EXPECT_EQ(ia, (std::vector<std::int32_t>{badi4(), 9}));
    arri4zero(-2, ia.data());
    EXPECT_EQ(ia, (std::vector<std::int32_t>{badi4(), 0}));
    arri4bad(1, ia.data() + 1);
    EXPECT_EQ(ia, (std::vector<std::int32_t>{badi4(), badi4()}));
}

TEST(Arrays, ScalingDivisionAndClipping) {
    V a = {2, B, 6}, b(3);
    arrr4timesconstant(3, a.data(), 0.5f, b.data());
    EXPECT_EQ(b, (V{1, B * 0.5f, 3}));
    arrr4timesconstant(-3, a.data(), 0.5f, b.data());
    EXPECT_EQ(b, (V{1, B, 3}));

    const V num = {6, B, 3, 4}, den = {3, 2, 0, B};
    V q(4);
    // Under a negative count the quotient is bad when the numerator is bad, the divisor is bad or
    // the divisor is zero.
    arrr4dividebyarrr4(-4, num.data(), den.data(), q.data());
    EXPECT_EQ(q, (V{2, B, B, B}));
    q.assign(4, 0.0f);
    arrr4dividebyarrr4(3, num.data(), den.data(), q.data());
    EXPECT_EQ(q, (V{2, B / 2, B, 0})); // a zero divisor is bad, not infinity

    // Output one element above the first input: must run backwards.
    V run = {8, 6, 4, 2, 0};
    const V two = {2, 2, 2, 2};
    // From the top down, run[4] = 2 / 2 = 1, run[3] = 4 / 2 = 2, run[2] = 6 / 2 = 3 and run[1] = 8
    // / 2 = 4, each reading an element not yet overwritten.
    arrr4dividebyarrr4(4, run.data(), two.data(), run.data() + 1);
    EXPECT_EQ(run, (V{8, 4, 3, 2, 1}));

    V c = {B, -5, 0.5f, 9};
    // Values are clamped into [0, 1]: -5 becomes 0 and 9 becomes 1, while the negative count
    // leaves B alone.
    arrr4setminmax(-4, c.data(), 0.0f, 1.0f);
    EXPECT_EQ(c, (V{B, 0, 0.5f, 1}));
    c[0] = B;
    arrr4setminmax(4, c.data(), 0.0f, 1.0f);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(Arrays, ArrayLoc3WarnsWhenNoDirectionServes) {
    std::ostringstream out;
    set_console_out(&out);
    V x = {1, 2, 3, 4, 5, 6};
    // The output starts inside the first input and the second input inside the output.
    const auto r = arrayloc3(x.data(), x.data() + 2, x.data() + 1, 3);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(out.str(), "%ArrayLoc3-W-!!!!, array operation may give wrong results\n");
    out.str("");
    EXPECT_EQ(arrayloc3(x.data(), x.data(), x.data(), 6).step, 1); // in place is fine
    EXPECT_EQ(out.str(), "");
    set_console_out(nullptr);
}

TEST(Arrays, TotalAndValuePresent) {
    const V a = {1, B, 2.5f, B};
    int ngood = -1;
    // Both bad elements are skipped: 1 + 2.5 = 3.5 from 2 good ones.
    EXPECT_EQ(arrr4total(-4, a.data(), ngood), 3.5f);
    EXPECT_EQ(ngood, 2);
    EXPECT_EQ(arrr4total(0, a.data(), ngood), 0.0f);
    EXPECT_EQ(ngood, 0);
    EXPECT_EQ(arrr4total(1, a.data(), ngood), 1.0f);
    EXPECT_EQ(ngood, 1);

    EXPECT_EQ(iarrr4valuepresent(4, a.data(), B), 2);
    EXPECT_EQ(iarrr4valuepresent(-4, a.data(), B), 0);
}

TEST(Arrays, MaskTransforms) {
    const V a = {1, 0, 1, 0, 1};
    V b = {10, 10, B, B, 10};
    // Masked elements: 2b + 1; others unchanged (pair (0, 1)).
    arrr4mask(-5, a.data(), 1.0f, 1.0f, 2.0f, 0.0f, 1.0f, b.data());
    // b[0] = 10 is masked, so 2 * 10 + 1 = 21; b[2] is masked too but bad and, with a negative
    // count, stays B.
    EXPECT_EQ(b, (V{21, 10, B, B, 21}));
    // Others set bad through the offset; masked unchanged.
    arrr4mask(5, a.data(), 1.0f, 0.0f, 1.0f, B, 1.0f, b.data());
    EXPECT_EQ(b, (V{21, B, B, B, 21}));
    // With N > 0 a bad element is transformed as a number.
    V c = {B};
    const V zero = {0};
    // The zero element is not masked, so the second pair (0, 0.5) applies: 0 + 0.5 * B.
    arrr4mask(1, zero.data(), 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, c.data());
    EXPECT_EQ(c[0], B * 0.5f);
}

TEST(Arrays, ReverseInPlaceAndCopy) {
    V a = {1, 2, 3, 4, 5};
    arrr4reverse(5, a.data(), a.data());
    EXPECT_EQ(a, (V{5, 4, 3, 2, 1}));
    // Only the first four are reversed: {5, 4, 3, 2} becomes {2, 3, 4, 5} and the 1 stays last.
    arrr4reverse(4, a.data(), a.data());
    EXPECT_EQ(a, (V{2, 3, 4, 5, 1}));
    V b(3);
    arrr4reverse(3, a.data(), b.data());
    EXPECT_EQ(b, (V{4, 3, 2}));
}

TEST(Arrays, InterpolatePositionInAscendingTable) {
    struct Case {
        int n;
        float x;
        float position;
    };
    const V a = {1.0f, 2.0f, 4.0f, 8.0f, 8.5f};
    // The position is 1-based and fractional: 7.0 lies between A(3) = 4 and A(4) = 8, so it is 3 +
    // (7 - 4) / (8 - 4) = 3.75.
    for (const Case& c : {
             Case{4, 0.5f, B},    // below A(1)
             Case{4, 1.0f, 1.0f}, // at A(1)
             Case{4, 1.5f, 1.5f}, // inside, first interval
             Case{4, 2.0f, 2.0f}, // on an inner element: the interval it closes
             Case{4, 3.0f, 2.5f}, // inside, a wider interval
             Case{4, 7.0f, 3.75f},
             Case{4, 8.0f, 4.0f}, // at A(N)
             Case{4, 8.25f, B},   // above A(N), although A(5) lies beyond
             Case{1, 1.0f, 1.0f}, // a table of one element holds only itself
             Case{1, 1.5f, B},
             Case{0, 1.0f, B}, // no table
             Case{4, NAN, B},
         })
        EXPECT_EQ(arrr4interpolate(c.n, a.data(), c.x), c.position) << c.n << " " << c.x;

    // Repeated elements: X equal to them lies at the first of them.
    const V steps = {1.0f, 2.0f, 2.0f, 3.0f};
    EXPECT_EQ(arrr4interpolate(4, steps.data(), 2.0f), 2.0f);
    EXPECT_EQ(arrr4interpolate(4, steps.data(), 2.5f), 3.5f);
}
