// indexr4 and sort2r4: heapsorts with a bounds check that ends the run
// directly, since a sort over wrong bounds would read and write outside the
// caller's arrays.
#include "util/sort.h"

#include "util/say.h"

#include <string_view>
#include <utility>

namespace hv::util {

namespace {

void check_bounds(std::string_view routine, int ilo, int ihi, int nlo, int nhi) {
    if (ilo >= nlo && ihi <= nhi && ihi >= ilo - 1) return;
    console_out() << routine << ": error in array dimensions\n";
    osexit(2);
}

// Heapsort of the n positions 0..n-1 under LESS(i, j), exchanging through SWAP(i, j).
template <class Less, class Swap> void heapsort(int n, Less less, Swap swap) {
    auto sift = [&](int root, int end) { // end: one past the last heap position
        for (int child = 2 * root + 1; child < end; child = 2 * root + 1) {
            if (child + 1 < end && less(child, child + 1)) ++child;
            if (!less(root, child)) return;
            swap(root, child);
            root = child;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i) sift(i, n);
    for (int end = n - 1; end > 0; --end) {
        swap(0, end);
        sift(0, end);
    }
}

} // namespace

void indexr4(int ilo, int ihi, int nlo, int nhi, const float* a, std::int32_t* indx) {
    check_bounds("IndexR4", ilo, ihi, nlo, nhi);
    std::int32_t* ix = indx + (ilo - nlo);
    const float* base = a - nlo; // base[k] is A(k)
    const int n = ihi - ilo + 1;
    for (int i = 0; i < n; ++i) ix[i] = ilo + i;
    heapsort(
        n, [&](int i, int j) { return base[ix[i]] < base[ix[j]]; },
        [&](int i, int j) { std::swap(ix[i], ix[j]); });
}

void sort2r4(int ilo, int ihi, int nlo, int nhi, float* a, float* b) {
    check_bounds("Sort2R4", ilo, ihi, nlo, nhi);
    float* pa = a + (ilo - nlo);
    float* pb = b + (ilo - nlo);
    heapsort(
        ihi - ilo + 1, [&](int i, int j) { return pa[i] < pa[j]; },
        [&](int i, int j) {
            std::swap(pa[i], pa[j]);
            std::swap(pb[i], pb[j]);
        });
}

} // namespace hv::util
