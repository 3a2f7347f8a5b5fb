// Whole-array operations on flat runs of elements of any rank, respecting the
// bad value. Every routine takes the element count N first:
//   N > 0  operate on elements 1..N unconditionally;
//   N < 0  operate on elements 1..|N| but leave alone every element that is
//          bad in the tested array (named per routine);
//   N = 0  do nothing (routines with results return the empty result).
// Routines that copy between two arrays are safe when source and destination
// overlap: the loop direction is chosen by arrayloc2 / arrayloc3.
#pragma once

#include <cstdint>

namespace hv::util {

// A loop over 1-based indices: first, last and step (+1 or -1).
struct LoopRange {
    int first;
    int last;
    int step;
};

// Direction for a copy of N elements from SRC to DST: backwards (N, 1, -1)
// when the source starts below the destination, otherwise forwards (1, N, +1).
// A source that is the destination also gives forwards; the copy routines
// return before looping in that case.
LoopRange arrayloc2(const void* src, const void* dst, int n);

// Direction for OUT(i) = f(IN1(i), IN2(i)) over N elements such that no input
// element is overwritten before it is read. When the output overlaps the inputs
// in a way that neither direction serves, warns ("ArrayLoc3", "!!!!", "array
// operation may give wrong results") and goes forwards.
LoopRange arrayloc3(const float* in1, const float* in2, const float* out, int n);

// A(i) = bad (N <= 0 does nothing).
void arrr4bad(int n, float* a);
void arri4bad(int n, std::int32_t* ia);

// A(i) = 0; with N < 0 only elements that are not bad.
void arrr4zero(int n, float* a);
void arri4zero(int n, std::int32_t* ia);

// A(i) = C; with N < 0 only elements that are not bad.
void arrr4constant(int n, float c, float* a);
void arri4constant(int n, std::int32_t ic, std::int32_t* ia);

// B(i) = A(i); with N < 0 only where A(i) is not bad (B keeps its value elsewhere).
void arrr4copy(int n, const float* a, float* b);
void arri4copy(int n, const std::int32_t* a, std::int32_t* b);
void arrr8copy(int n, const double* a, double* b);
// A1 -> B1, then A2 -> B2.
void arrr4copy2(int n, const float* a1, const float* a2, float* b1, float* b2);

// B(i) = A(i)*C; with N < 0 a bad A(i) gives a bad B(i).
void arrr4timesconstant(int n, const float* a, float c, float* b);

// C(i) = A(i)/B(i), bad where B(i) = 0; with N < 0 also bad where A(i) or B(i) is bad.
void arrr4dividebyarrr4(int n, const float* a, const float* b, float* c);

// A(i) = max(AMIN, min(AMAX, A(i))); with N < 0 bad elements stay bad.
void arrr4setminmax(int n, float* a, float amin, float amax);

// Smallest and largest A(i); with N < 0 over elements that are not bad. No
// element (N = 0, or all bad with N < 0) gives AMIN = AMAX = bad.
void arrr4getminmax(int n, const float* a, float& amin, float& amax);

// Sum of A(i); NGOOD the number of elements summed (N < 0: those not bad).
float arrr4total(int n, const float* a, int& ngood);

// A(i) = A0 + (i-1)*STEP; with N < 0 only elements that are not bad.
void arrr4step(float a0, float step, int n, float* a);

// Where A(i) = AMASK: B(i) = S1*B(i) + D1; elsewhere B(i) = S2*B(i) + D2.
// A pair (D, S) = (0, 1) leaves its elements alone; an offset D equal to the
// bad value makes them bad. With N < 0 elements with B(i) bad are skipped.
void arrr4mask(int n, const float* a, float amask, float d1, float s1, float d2, float s2,
               float* b);

// Number of i with A(i) = X (N <= 0 gives 0).
int iarrr4valuepresent(int n, const float* a, float x);

// B = A in reverse order over |N| elements; A and B may be the same array
// (otherwise they must not overlap).
void arrr4reverse(int n, const float* a, float* b);

// The fractional index of X in the ascending table A(1..N): bad when X lies
// outside A(1)..A(N) (or N < 1); 1 when X = A(1); otherwise, with k the
// smallest index >= 2 such that X <= A(k), k - 1 + (X - A(k-1))/(A(k) - A(k-1)).
float arrr4interpolate(int n, const float* a, float x);

} // namespace hv::util
