// Interpolation in a table of points: bracketing search, Neville polynomial
// and rational-function interpolation, and a driver with a choice of method.
#pragma once

namespace hv::util {

// Largest table that nrpolint and nrratint accept.
inline constexpr int table_nmax = 100;

// Bracketing search in the ordered (ascending or descending) table XX(1..N),
// xx[0] being XX(1). JLO is on entry a first guess and on return the index
// with X between XX(JLO) and XX(JLO+1); 0 or N means X lies outside the table
// (X equal to XX(N) gives N - 1). A guess outside 1..N starts a plain bisection.
void nrhunt(const float* xx, int n, float x, int& jlo);

// Value Y at X of the polynomial of degree N-1 through (XA(i), YA(i)) by
// Neville's scheme, with DY an estimate of its error. Stops the run for
// N > table_nmax ("nrPolint", "maximum dimension XA,YA is NMAX=100") and for
// two equal abscissae ("identical input XA values").
void nrpolint(const float* xa, const float* ya, int n, float x, float& y, float& dy);

// Value Y at X of the diagonal rational function through (XA(i), YA(i)), with
// DY an estimate of its error. Stops the run for N > table_nmax ("nrRatint",
// "Dimension XA must be less/equal NMAX") and when X falls on a pole (code
// "Pole", "function has pole at " and X).
void nrratint(const float* xa, const float* ya, int n, float x, float& y, float& dy);

enum class InterpMethod {
    linear = 1,     // straight line through the bracketing pair
    polynomial = 2, // cubic through the four nearest table points (nrpolint)
    rational = 3,   // rational function through the four nearest table points (nrratint)
    spline = 4,     // natural cubic spline through the whole table
};

// Y(1..M) = the table (XA, YA)(1..N), monotonic in XA, interpolated at
// X(1..M) by METHOD. Positions outside the table are extrapolated from the
// end points. A table of one point gives YA(1) everywhere; an empty table
// gives the bad value.
void nrinterpol(InterpMethod method, int n, const float* xa, const float* ya, int m, const float* x,
                float* y);

} // namespace hv::util
