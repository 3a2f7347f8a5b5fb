// Comparison of a console transcript with its golden copy. The dialogue, the
// messages and the lines without numbers must be equal letter for letter; the
// other lines (progress lines and number dumps) token by token, with the same
// words and the same layout, and numbers that agree within a tolerance that
// follows how they are printed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace hv::e2e {

// How far a number of a progress or dump line may move before it counts as a
// change. Each number column of a line (the n-th number of all golden lines of
// the same wording) is classed from the golden values:
// - integers, when every golden value is a whole number without a point
//   (counts, indices, years, time steps): exact;
// - fixed decimals, when some golden value ends in a zero decimal (which the
//   general form drops) or has more than seven significant digits (the Fw.d
//   fields of the records): LAST_DIGIT_UNITS units of the last printed digit,
//   one unit being the rounding of the field itself;
// - the general form otherwise (%.7g of 4-byte reals in free-format lines,
//   whole values there included): RTOL relative. The seventh digit of a float
//   depends on the order of its operations, and through the iteration passes
//   such differences grow to a few parts in a million (fused multiply-adds
//   alone moved the default run's densities by up to 7.6e-6).
struct Tolerance {
    double rtol = 1e-5;
    double last_digit_units = 1.0;
};

// A golden line that the transcript does not reproduce.
struct Difference {
    std::size_t line = 0; // 1-based, in the golden transcript
    std::string why;      // which token and both values, or "text differs"
    std::string golden;   // the two lines; "(none)" past the end of either
    std::string actual;
};

// Every line of ACTUAL that differs from GOLDEN, in order. Lines are paired by
// their number, so a line added or lost makes the rest of the transcript
// differ; the first difference shows where.
std::vector<Difference> transcript_differences(const std::string& golden, const std::string& actual,
                                               const Tolerance& tolerance = {});

// Passes when no line differs. A failure gives the count of differing lines
// and the first SHOWN of them with their line numbers and both values.
::testing::AssertionResult agrees_with_golden(const std::string& golden, const std::string& actual,
                                              const Tolerance& tolerance = {},
                                              std::size_t shown = 8);

// Leaves TEXT as NAME in the build's transcript folder
// (build/tests/e2e-transcripts), where scripts/update-golden.sh takes it from
// after a deliberate change; returns its path.
std::string keep_transcript(const std::string& name, const std::string& text);

} // namespace hv::e2e
