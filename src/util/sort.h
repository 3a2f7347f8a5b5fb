// Heapsort of 4-byte reals: an index of ascending order, and an in-place sort
// that carries a second array along.
#pragma once

#include <cstdint>

namespace hv::util {

// The arrays A, INDX (and B) are declared with indices NLO..NHI: element
// NLO is at a[0]. The routines work on the part ILO..IHI. Bounds that do not
// fit (ILO < NLO, IHI > NHI, or IHI < ILO - 1) stop the run directly with the
// line "<Routine>: error in array dimensions" and exit status 2. ILO = IHI + 1
// is an empty part and does nothing.

// INDX(ILO..IHI) receives ILO..IHI ordered so that A(INDX(i)) ascends.
void indexr4(int ilo, int ihi, int nlo, int nhi, const float* a, std::int32_t* indx);

// Sorts A(ILO..IHI) ascending, applying the same reordering to B(ILO..IHI).
void sort2r4(int ilo, int ihi, int nlo, int nhi, float* a, float* b);

} // namespace hv::util
