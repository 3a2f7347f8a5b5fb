// Whole-array initialisation, copying, scaling, clipping and summaries with the
// bad-value count convention, and the loop-direction helpers for overlaps.
#include "util/arrays.h"

#include "util/badvalue.h"
#include "util/say.h"

#include <cstdint>
#include <functional>

namespace hv::util {

namespace {

// std::less gives a total order on pointers even into different arrays, where the built-in <
// leaves the result unspecified; the overlap tests rely on that.
bool below(const void* p, const void* q) { return std::less<const void*>{}(p, q); }

// Copy of N elements (N < 0: skip elements of A equal to BAD) in the direction
// that keeps overlapping runs intact.
template <class T> void copy_run(int n, const T* a, T* b, T bad) {
    // N = 0 copies nothing, and a run onto itself is already in place; a negative N selects the
    // skipping copy over -N elements.
    if (n == 0 || a == b) return;
    const bool skip = n < 0;
    const int m = skip ? -n : n;
    // With the destination above the source, copying from the end reads each overlapping source
    // element before it is overwritten: with A at element 0 and B at element 1, B(2) = A(2) is
    // written first.
    if (below(a, b)) {
        // In the skipping copy a bad source element leaves the destination element as it was.
        if (skip)
            for (int i = m - 1; i >= 0; --i) b[i] = a[i] == bad ? b[i] : a[i];
        else
            for (int i = m - 1; i >= 0; --i) b[i] = a[i];
    } else {
        if (skip)
            for (int i = 0; i < m; ++i) b[i] = a[i] == bad ? b[i] : a[i];
        else
            for (int i = 0; i < m; ++i) b[i] = a[i];
    }
}

// N > 0 sets every element, N < 0 sets the first -N but leaves bad ones bad, and N = 0 changes
// nothing.
template <class T> void constant_run(int n, T c, T* a, T bad) {
    if (n > 0)
        for (int i = 0; i < n; ++i) a[i] = c;
    else
        for (int i = 0; i < -n; ++i) a[i] = a[i] == bad ? bad : c;
}

// Apply OP(i) for i over the run, forwards or backwards.
template <class Op> void run(int m, bool backwards, Op op) {
    if (backwards)
        for (int i = m - 1; i >= 0; --i) op(i);
    else
        for (int i = 0; i < m; ++i) op(i);
}

} // namespace

LoopRange arrayloc2(const void* src, const void* dst, int n) {
    // Backwards (N down to 1, step -1) when SRC lies below DST, forwards otherwise, by the same
    // rule as copy_run.
    if (below(src, dst)) return {n, 1, -1};
    return {1, n, 1};
}

LoopRange arrayloc3(const float* in1, const float* in2, const float* out, int n) {
    // Forwards is unsafe when the output starts inside an input after its
    // start (a later input element would be overwritten first); backwards is
    // unsafe when an input starts inside the output after its start.
    auto inside = [](const float* start, const float* p, int m) {
        // Strictly after START and before START + M: an output beginning exactly at an input's
        // start is handled by either order.
        return below(start, p) && below(p, start + m);
    };
    const bool forward_bad = inside(in1, out, n) || inside(in2, out, n);
    const bool backward_bad = inside(out, in1, n) || inside(out, in2, n);
    // When both orders are unsafe, only a warning is given and the forward range is returned.
    if (forward_bad && backward_bad)
        say("ArrayLoc3", "W", "!!!!", "array operation may give wrong results");
    else if (forward_bad)
        return {n, 1, -1};
    return {1, n, 1};
}

void arrr4bad(int n, float* a) {
    const float bad = badr4();
    // Ignores the sign convention: each of the N elements becomes bad, and N <= 0 writes nothing.
    for (int i = 0; i < n; ++i) a[i] = bad;
}

void arri4bad(int n, std::int32_t* ia) {
    for (int i = 0; i < n; ++i) ia[i] = badi4();
}

void arrr4zero(int n, float* a) { constant_run(n, 0.0f, a, badr4()); }
void arri4zero(int n, std::int32_t* ia) { constant_run(n, std::int32_t{0}, ia, badi4()); }
void arrr4constant(int n, float c, float* a) { constant_run(n, c, a, badr4()); }
void arri4constant(int n, std::int32_t ic, std::int32_t* ia) { constant_run(n, ic, ia, badi4()); }

void arrr4copy(int n, const float* a, float* b) { copy_run(n, a, b, badr4()); }
void arri4copy(int n, const std::int32_t* a, std::int32_t* b) { copy_run(n, a, b, badi4()); }
void arrr8copy(int n, const double* a, double* b) { copy_run(n, a, b, badr8()); }

void arrr4copy2(int n, const float* a1, const float* a2, float* b1, float* b2) {
    // Each pair gets its own direction, so the two copies may overlap in different ways.
    copy_run(n, a1, b1, badr4());
    copy_run(n, a2, b2, badr4());
}

void arrr4timesconstant(int n, const float* a, float c, float* b) {
    // Multiplying an array in place by 1 changes nothing, so it returns at once.
    if (n == 0 || (a == b && c == 1.0f)) return;
    const float bad = badr4();
    const int m = n < 0 ? -n : n;
    const bool backwards = arrayloc2(a, b, m).step < 0;
    // Positive N scales every element, bad ones included; negative N keeps bad elements bad.
    if (n > 0)
        run(m, backwards, [&](int i) { b[i] = a[i] * c; });
    else
        run(m, backwards, [&](int i) { b[i] = a[i] == bad ? bad : a[i] * c; });
}

void arrr4dividebyarrr4(int n, const float* a, const float* b, float* c) {
    if (n == 0) return;
    const float bad = badr4();
    const int m = n < 0 ? -n : n;
    // The direction comes from arrayloc3 because the output may overlap either input.
    const bool backwards = arrayloc3(a, b, c, m).step < 0;
    if (n > 0)
        run(m, backwards, [&](int i) { c[i] = b[i] == 0.0f ? bad : a[i] / b[i]; });
    else
        run(m, backwards, [&](int i) {
            // A zero divisor gives bad in both modes; only the negative-N form also turns a bad
            // operand into bad.
            c[i] = (b[i] == 0.0f || a[i] == bad || b[i] == bad) ? bad : a[i] / b[i];
        });
}

void arrr4setminmax(int n, float* a, float amin, float amax) {
    const float bad = badr4();
    // With AMIN = 0 and AMAX = 10, -3 becomes 0, 12 becomes 10 and 4 stays.
    auto clip = [=](float x) { return x < amin ? amin : (x > amax ? amax : x); };
    if (n > 0)
        for (int i = 0; i < n; ++i) a[i] = clip(a[i]);
    else
        for (int i = 0; i < -n; ++i) a[i] = a[i] == bad ? bad : clip(a[i]);
}

void arrr4getminmax(int n, const float* a, float& amin, float& amax) {
    const float bad = badr4();
    // Both stay bad when there are no elements or, with N < 0, when every element is bad.
    amin = bad;
    amax = bad;
    const bool skip = n < 0;
    const int m = skip ? -n : n;
    int i = 0;
    if (skip)
        while (i < m && a[i] == bad) ++i;
    if (i >= m) return;
    // The extremes start at the first element that counts, so no sentinel is ever compared.
    amin = a[i];
    amax = a[i];
    for (++i; i < m; ++i) {
        const float x = a[i];
        if (skip && x == bad) continue;
        if (x < amin) amin = x;
        if (x > amax) amax = x;
    }
}

float arrr4total(int n, const float* a, int& ngood) {
    // Summed in double: the arrays run to millions of elements.
    double sum = 0.0;
    if (n >= 0) {
        for (int i = 0; i < n; ++i) sum += double(a[i]);
        // With N >= 0 every element counts as good and bad values enter the sum.
        ngood = n;
    } else {
        const float bad = badr4();
        int good = 0;
        for (int i = 0; i < -n; ++i) {
            if (a[i] == bad) continue;
            sum += double(a[i]);
            ++good;
        }
        ngood = good;
    }
    return static_cast<float>(sum);
}

void arrr4step(float a0, float step, int n, float* a) {
    // A0 = 1, STEP = 0.5 and N = 3 give 1, 1.5, 2; with negative N each non-bad element gets the
    // value of its own index.
    if (n > 0)
        for (int i = 0; i < n; ++i) a[i] = a0 + static_cast<float>(i) * step;
    else {
        const float bad = badr4();
        for (int i = 0; i < -n; ++i) a[i] = a[i] == bad ? bad : a0 + static_cast<float>(i) * step;
    }
}

void arrr4mask(int n, const float* a, float amask, float d1, float s1, float d2, float s2,
               float* b) {
    if (n == 0) return;
    const float bad = badr4();
    const bool skip = n < 0;
    const int m = skip ? -n : n;
    // A pair D = 0, S = 1 is the identity, so its class is left alone, and two identities return
    // at once.
    const bool keep1 = d1 == 0.0f && s1 == 1.0f;
    const bool keep2 = d2 == 0.0f && s2 == 1.0f;
    if (keep1 && keep2) return;
    // In place, each element reads only its own A and B, so the direction matters only for
    // distinct arrays.
    const bool backwards = a != b && arrayloc2(a, b, m).step < 0;
    run(m, backwards, [&](int i) {
        // With negative N a bad target element is never changed.
        if (skip && b[i] == bad) return;
        if (a[i] == amask) {
            // A bad offset makes the element bad instead of being added.
            if (!keep1) b[i] = d1 == bad ? bad : s1 * b[i] + d1;
        } else if (!keep2) {
            b[i] = d2 == bad ? bad : s2 * b[i] + d2;
        }
    });
}

int iarrr4valuepresent(int n, const float* a, float x) {
    int count = 0;
    for (int i = 0; i < n; ++i) count += a[i] == x;
    return count;
}

void arrr4reverse(int n, const float* a, float* b) {
    const int m = n < 0 ? -n : n;
    // In place, pairs are swapped from both ends, and the middle element of an odd run stays put.
    if (a == b) {
        for (int i = 0, j = m - 1; i < j; ++i, --j) {
            const float t = b[i];
            b[i] = b[j];
            b[j] = t;
        }
    } else {
        for (int i = 0; i < m; ++i) b[i] = a[m - 1 - i];
    }
}

float arrr4interpolate(int n, const float* a, float x) {
    // Written so that a NaN X is outside as well.
    if (n < 1 || !(x >= a[0] && x <= a[n - 1])) return badr4();
    if (x == a[0]) return 1.0f;
    int k = 1; // 0-based: the first element not below X, so A(k-1) < X <= A(k)
    while (a[k] < x) ++k;
    // The result is a 1-based fractional position: A = {10, 20, 30} and X = 25 stop at k = 2 and
    // give 2 + 5/10 = 2.5, halfway between elements 2 and 3.
    return static_cast<float>(k) + (x - a[k - 1]) / (a[k] - a[k - 1]);
}

} // namespace hv::util
