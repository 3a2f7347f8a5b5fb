// Text and number conversion in the program's own style: numbers written
// left-justified without blanks, trailing zeros dropped on request; numbers
// scanned out of free text (header lines, answers) skipping everything else.
// The length of a text is the position of its last non-blank character.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv::util {

// Length of S without trailing blanks (0 for an all-blank S).
std::size_t itrim(std::string_view s);
// S without trailing blanks.
std::string_view trimmed(std::string_view s);

// Letters A-Z / a-z changed in place; other characters untouched.
void uppercase(std::string& s);
void lowercase(std::string& s);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// 1-based position of the first / last C in S, 0 when absent.
int locfirst(char c, std::string_view s);
int loclast(char c, std::string_view s);

// The integer as decimal text in the fill mode FILL: 0 plain
// (left-justified), 5 padded with leading zeros to WIDTH characters. At most
// 12 characters.
std::string int2str(std::int32_t i, int fill = 0, int width = 12);

// X in fixed-point notation. |NFIG| mod 100 is the largest number of decimals,
// the hundreds digit the number of significant digits (0 means 6 for flt2str
// and 8 for dbl2str; at most 8 and 9). NFIG > 0 drops trailing zeros after the
// decimal point (and the point itself when nothing follows it); NFIG < 0 keeps
// them. Values too large for the significant digits are written without
// decimals, all integer digits kept.
std::string flt2str(float x, int nfig);
std::string dbl2str(double x, int nfig);
inline std::string cflt2str(float x, int nfig) { return flt2str(x, nfig); }

// Scan S from left to right for numbers (sign, digits, decimal point,
// exponent), skipping any other characters, and store up to VALUES.size() of
// those selected by MASK ("1" at position k selects the k-th number found;
// default all). Returns the number of values stored. Reports through say()
// when the mask selects more numbers than were found ("Mask") or when more
// numbers were found than VALUES can hold ("Array").
int str2flt(std::string_view s, std::span<float> values, std::string_view mask = {});
int str2dbl(std::string_view s, std::span<double> values, std::string_view mask = {});
int str2int(std::string_view s, std::span<std::int32_t> values, std::string_view mask = {});

// True when S holds exactly one number, returned in X.
bool bstr2flt(std::string_view s, float& x);
bool bstr2dbl(std::string_view s, double& x);

// A number found in free text: its value, text and columns (0-based start,
// length).
struct FoundNumber {
    double value;
    std::size_t start;
    std::size_t length;
    bool has_point;    // written with a decimal point
    bool has_exponent; // written with an exponent
};
// All numbers in S, in order.
std::vector<FoundNumber> scan_numbers(std::string_view s);

} // namespace hv::util
