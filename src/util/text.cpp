// Text and number conversion: trimming, case, integer and fixed-point writing,
// number scanning in free text.
#include "util/text.h"

#include "util/say.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace hv::util {

// Only the blank character counts as trailing, not tabs; for example "ab  " gives 2, and an empty
// or all-blank text gives 0.
std::size_t itrim(std::string_view s) {
    const auto p = s.find_last_not_of(' ');
    return p == std::string_view::npos ? 0 : p + 1;
}

// The result views the caller's characters, so it is valid only while they are.
std::string_view trimmed(std::string_view s) { return s.substr(0, itrim(s)); }

// Works on the ASCII letters alone, whatever the locale, so bytes outside a-z are never changed.
void uppercase(std::string& s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
void lowercase(std::string& s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
std::string upper(std::string_view s) {
    std::string r(s);
    uppercase(r);
    return r;
}
std::string lower(std::string_view s) {
    std::string r(s);
    lowercase(r);
    return r;
}

// Turns the 0-based find position into a 1-based one: 'b' in "abc" gives 2.
int locfirst(char c, std::string_view s) {
    const auto p = s.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
int loclast(char c, std::string_view s) {
    const auto p = s.rfind(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

namespace {
// Writes |x| with D decimals, D chosen from the significant digits and the
// largest decimal count; trailing zeros dropped when KEEP is false.
std::string fixed_point(double x, int nfig, int default_sig, int max_sig) {
    // Non-finite values return before log10, which could not give a digit count for them.
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-Inf" : "Inf");
    // The sign of NFIG only chooses trimming, so both are decoded from |NFIG|: -305 gives at most
    // 5 decimals and 3 significant digits.
    const int a = std::abs(nfig);
    const int max_dec = a % 100;
    int sig = (a / 100) % 10;
    if (sig == 0) sig = default_sig;
    sig = std::min(sig, max_sig);
    const double ax = std::fabs(x);
    // Counts the digits before the point: 123.4 gives floor(2.09) + 1 = 3, and anything below 1
    // gives 0.
    const int int_digits = ax < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(ax))) + 1;
    // For flt2str(123.456f, 203), 2 significant digits minus 3 integer digits clamps to 0
    // decimals, giving "123"; for flt2str(0.5f, 3), 6 - 0 clamps to 3, giving "0.500", which
    // trimming turns into "0.5".
    const int dec = std::clamp(sig - int_digits, 0, max_dec);
    // dec is at most 9, so even the largest double (309 integer digits) fits with its sign, point
    // and decimals.
    char buf[400];
    int len = std::snprintf(buf, sizeof buf, "%.*f", dec, x);
    // Trimming only when decimals were written keeps the zeros of an integer such as "100".
    if (nfig > 0 && dec > 0) {
        while (buf[len - 1] == '0') --len;
        if (buf[len - 1] == '.') --len;
    }
    std::string_view s(buf, static_cast<std::size_t>(len));
    // A negative value that rounds to zero ("-0.000" trimmed, or "-0" with no decimals) is written
    // without its sign.
    if (s == "-0") return "0";
    return std::string(s);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::string int2str(std::int32_t i, int fill, int width) {
    char buf[32];
    // The width is clamped to 1..12, so int2str(42, 5, 5) gives "00042" and -42 gives "-0042"; any
    // other FILL writes the plain number.
    if (fill == 5)
        std::snprintf(buf, sizeof buf, "%0*d", std::clamp(width, 1, 12), i);
    else
        std::snprintf(buf, sizeof buf, "%d", i);
    return buf;
}

std::string flt2str(float x, int nfig) { return fixed_point(static_cast<double>(x), nfig, 6, 8); }
std::string dbl2str(double x, int nfig) { return fixed_point(x, nfig, 8, 9); }

std::vector<FoundNumber> scan_numbers(std::string_view s) {
    std::vector<FoundNumber> found;
    const std::size_t n = s.size();
    std::size_t i = 0;
    // A mantissa needs a digit at K, or a point followed by a digit, so a lone "." or "-" is never
    // taken as a number.
    auto starts_mantissa = [&](std::size_t k) {
        return k < n && (is_digit(s[k]) || (s[k] == '.' && k + 1 < n && is_digit(s[k + 1])));
    };
    while (i < n) {
        std::size_t k = i;
        // A sign belongs to the number only when it is directly followed by a mantissa: "3-5"
        // yields 3 and -5, while "3 - 5" yields 3 and 5.
        if ((s[k] == '+' || s[k] == '-') && starts_mantissa(k + 1))
            ++k;
        else if (!starts_mantissa(k)) {
            ++i;
            continue;
        }
        bool point = false, exponent = false;
        while (k < n && is_digit(s[k])) ++k;
        if (k < n && s[k] == '.') {
            point = true;
            ++k;
            while (k < n && is_digit(s[k])) ++k;
        }
        // The exponent is taken only when digits follow it: in "2e" the number is 2, and the "e"
        // is then skipped as text.
        if (k < n && (s[k] == 'e' || s[k] == 'E' || s[k] == 'd' || s[k] == 'D')) {
            std::size_t e = k + 1;
            if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
            if (e < n && is_digit(s[e])) {
                while (e < n && is_digit(s[e])) ++e;
                k = e;
                exponent = true;
            }
        }
        std::string text(s.substr(i, k - i));
        // strtod does not read a d/D exponent, so "1.5D3" is rewritten as "1.5e3" and gives 1500.
        for (auto& c : text)
            if (c == 'd' || c == 'D') c = 'e';
        found.push_back({std::strtod(text.c_str(), nullptr), i, k - i, point, exponent});
        // Resuming after the number keeps its own digits from being scanned again.
        i = k;
    }
    return found;
}

namespace {
template <class T>
int scan_into(std::string_view tag, std::string_view s, std::span<T> values,
              std::string_view mask) {
    const auto found = scan_numbers(s);
    std::size_t stored = 0;
    std::size_t selected = 0;
    bool overflow = false;
    for (std::size_t k = 0; k < found.size(); ++k) {
        // With a mask, the k-th number found is taken only where mask[k] is '1'; numbers beyond
        // the mask's end are skipped. An empty mask takes every number.
        if (!mask.empty() && (k >= mask.size() || mask[k] != '1')) continue;
        ++selected;
        if (stored < values.size()) {
            const double v = found[k].value;
            // An integer too large for T becomes T's nearest end: the cast
            // itself is undefined there.
            if constexpr (std::is_integral_v<T>)
                values[stored++] = static_cast<T>(
                    std::clamp(std::trunc(v), static_cast<double>(std::numeric_limits<T>::min()),
                               static_cast<double>(std::numeric_limits<T>::max())));
            else
                values[stored++] = static_cast<T>(v);
        } else {
            overflow = true;
        }
    }
    if (!mask.empty()) {
        // Mask "0101" on "1 2 3" asks for 2 numbers but finds only the second, so it warns.
        const auto asked = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), '1'));
        if (asked > selected) say(tag, "W", "Mask", "not completely used");
    }
    // The values that fit are stored before the warning, and the return value counts only those.
    if (overflow) say(tag, "W", "Array", "too small to contain all numbers");
    return static_cast<int>(stored);
}
} // namespace

int str2flt(std::string_view s, std::span<float> values, std::string_view mask) {
    return scan_into<float>("Str2Flt", s, values, mask);
}
int str2dbl(std::string_view s, std::span<double> values, std::string_view mask) {
    return scan_into<double>("Str2Dbl", s, values, mask);
}
int str2int(std::string_view s, std::span<std::int32_t> values, std::string_view mask) {
    return scan_into<std::int32_t>("Str2Int", s, values, mask);
}

bool bstr2flt(std::string_view s, float& x) {
    const auto found = scan_numbers(s);
    // "12 34" and "abc" both give false and leave X unchanged; "T=5K" gives 5.
    if (found.size() != 1) return false;
    x = static_cast<float>(found[0].value);
    return true;
}
bool bstr2dbl(std::string_view s, double& x) {
    const auto found = scan_numbers(s);
    if (found.size() != 1) return false;
    x = found[0].value;
    return true;
}

} // namespace hv::util
