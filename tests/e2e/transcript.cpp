// The comparison of a transcript with its golden copy: lines classed from the
// golden copy, number columns classed from all golden lines of one wording.
#include "transcript.h"

#include "helvox_run.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

namespace hv::e2e {

namespace {

// A token that is a number as a whole: optional sign, digits with at most one
// point, optional exponent. "4,", "(6)", "=-44.424" and "168.2500****" are words.
struct Number {
    double value = 0.0;
    bool integer = false;    // digits alone, no point, no exponent
    bool fixed_look = false; // a zero last decimal, or more than seven significant digits
    double unit = 1.0;       // one unit of the last printed digit
    int decimals = 0;
};

std::optional<Number> number(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0, decimals = 0, significant = 0;
    bool point = false;
    char last = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point) ++decimals;
            if (c != '0' || significant > 0) ++significant;
            last = c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    int exponent = 0;
    const bool has_exponent = i < t.size() && (t[i] == 'e' || t[i] == 'E');
    if (has_exponent) {
        ++i;
        int sign = 1;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) sign = t[i++] == '-' ? -1 : 1;
        const std::size_t first = i;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            exponent = exponent * 10 + (t[i] - '0');
        if (i == first) return std::nullopt;
        exponent *= sign;
    }
    if (i != t.size()) return std::nullopt;
    Number n;
    n.value = std::strtod(std::string(t).c_str(), nullptr);
    n.integer = !point && !has_exponent;
    n.fixed_look = (decimals > 0 && last == '0') || significant > 7;
    n.unit = std::pow(10.0, exponent - decimals);
    n.decimals = decimals;
    return n;
}

// The lines of TEXT; an end-of-line ends a line, and text after the last one
// is a line of its own.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::size_t start = 0;
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', start)) {
        v.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    if (start < text.size()) v.push_back(text.substr(start));
    return v;
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> t;
    std::istringstream in(line);
    for (std::string w; in >> w;) t.push_back(w);
    return t;
}

// A message of the message routine: "%" (or "-" on a continuation line), a
// tag without blanks, "-", a severity letter, "-", a code and a comma.
bool is_message(std::string_view l) {
    if (l.size() < 5 || (l[0] != '%' && l[0] != '-')) return false;
    const auto dash = l.find('-', 1);
    if (dash == std::string_view::npos || dash == 1 || dash + 2 >= l.size()) return false;
    if (l.substr(1, dash - 1).find(' ') != std::string_view::npos) return false;
    if (std::string_view("WSEIF").find(l[dash + 1]) == std::string_view::npos) return false;
    return l[dash + 2] == '-' && l.find(',', dash + 3) != std::string_view::npos;
}

bool is_dialogue(const std::string& l) {
    return !prompts(l).empty() || l.find("Please, select from range [") != std::string::npos;
}

// What a golden line is compared as.
enum class Kind { Dialogue, Message, Text, Numbers };

Kind kind_of(const std::string& l) {
    if (is_dialogue(l)) return Kind::Dialogue;
    if (is_message(l)) return Kind::Message;
    for (const auto& t : tokens(l))
        if (number(t)) return Kind::Numbers;
    return Kind::Text;
}

// The wording of a number line: its words, with a mark for each number.
std::string wording(const std::vector<std::string>& t) {
    std::string key;
    for (const auto& w : t) {
        key += number(w) ? std::string("\x1f") : w;
        key += ' ';
    }
    return key;
}

// One number column of one wording, classed from its golden values.
struct Column {
    bool integer = true; // every golden value a whole number without a point
    bool fixed = false;  // some golden value showing the fixed form
};

using Columns = std::map<std::string, std::vector<Column>>;

Columns classify(const std::vector<std::string>& golden) {
    Columns columns;
    for (const auto& l : golden) {
        if (kind_of(l) != Kind::Numbers) continue;
        const auto t = tokens(l);
        auto& cols = columns[wording(t)];
        std::size_t k = 0;
        for (const auto& w : t) {
            const auto n = number(w);
            if (!n) continue;
            if (cols.size() <= k) cols.resize(k + 1);
            if (!n->integer) {
                cols[k].integer = false;
                cols[k].fixed = cols[k].fixed || n->fixed_look;
            }
            ++k;
        }
    }
    return columns;
}

std::string g3(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", x);
    return buf;
}

// Why the number A differs from the golden G of column C beyond its
// tolerance; empty when it agrees.
std::string number_difference(const Number& g, const Number& a, const Column& c,
                              const Tolerance& tol) {
    if (c.integer) return a.integer && a.value == g.value ? "" : "integers are exact";
    // A field with another number of decimals is another format.
    if (c.fixed && a.decimals != g.decimals)
        return std::to_string(a.decimals) + " decimals where the golden value has " +
               std::to_string(g.decimals);
    const double allowed = c.fixed ? tol.last_digit_units * g.unit : tol.rtol * std::abs(g.value);
    // The values come from decimal text: a few units of double rounding are
    // no difference.
    const double slack = 4 * DBL_EPSILON * std::max(std::abs(g.value), std::abs(a.value));
    if (std::abs(a.value - g.value) <= allowed + slack) return "";
    return "allowed " + g3(allowed) +
           (c.fixed ? " (" + g3(tol.last_digit_units) + " unit of the last digit)"
                    : " (rtol " + g3(tol.rtol) + ")");
}

// Why the number line A differs from the golden G; empty when it agrees.
std::string numbers_difference(const std::string& g, const std::string& a, const Columns& columns,
                               const Tolerance& tol) {
    const auto tg = tokens(g), ta = tokens(a);
    if (tg.size() != ta.size())
        return std::to_string(ta.size()) + " tokens where the golden line has " +
               std::to_string(tg.size());
    const auto& cols = columns.at(wording(tg));
    std::size_t k = 0;
    for (std::size_t i = 0; i < tg.size(); ++i) {
        const auto ng = number(tg[i]), na = number(ta[i]);
        const std::string at = "token " + std::to_string(i + 1) + ": ";
        if (ng && !na) return at + "the word " + ta[i] + " where the golden line has " + tg[i];
        if (!ng && na) return at + "the number " + ta[i] + " where the golden line has " + tg[i];
        if (!ng) {
            if (tg[i] != ta[i]) return at + tg[i] + " -> " + ta[i];
            continue;
        }
        const auto why = number_difference(*ng, *na, cols[k++], tol);
        if (!why.empty()) return at + tg[i] + " -> " + ta[i] + ", " + why;
    }
    return "";
}

} // namespace

std::vector<Difference> transcript_differences(const std::string& golden, const std::string& actual,
                                               const Tolerance& tolerance) {
    const auto g = lines(golden), a = lines(actual);
    const auto columns = classify(g);
    std::vector<Difference> diffs;
    for (std::size_t i = 0; i < std::max(g.size(), a.size()); ++i) {
        if (i >= g.size()) {
            diffs.push_back({i + 1, "line added", "(none)", a[i]});
            continue;
        }
        if (i >= a.size()) {
            diffs.push_back({i + 1, "line missing", g[i], "(none)"});
            continue;
        }
        std::string why;
        switch (kind_of(g[i])) {
        case Kind::Dialogue: why = g[i] == a[i] ? "" : "the dialogue differs"; break;
        case Kind::Message: why = g[i] == a[i] ? "" : "the message differs"; break;
        case Kind::Text: why = g[i] == a[i] ? "" : "the text differs"; break;
        case Kind::Numbers: why = numbers_difference(g[i], a[i], columns, tolerance); break;
        }
        if (!why.empty()) diffs.push_back({i + 1, why, g[i], a[i]});
    }
    // The end-of-line of the last line, which the split does not show.
    if (diffs.empty() && !g.empty() && golden.ends_with('\n') != actual.ends_with('\n'))
        diffs.push_back(
            {g.size(), "the end-of-line after the last line differs", g.back(), a.back()});
    return diffs;
}

::testing::AssertionResult agrees_with_golden(const std::string& golden, const std::string& actual,
                                              const Tolerance& tolerance, std::size_t shown) {
    const auto diffs = transcript_differences(golden, actual, tolerance);
    if (diffs.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << diffs.size() << " of " << lines(golden).size()
            << " lines differ from the golden transcript; ";
    failure << (diffs.size() > shown ? "the first " + std::to_string(shown) : std::string("all"))
            << ":\n";
    for (std::size_t i = 0; i < std::min(shown, diffs.size()); ++i) {
        const auto& d = diffs[i];
        failure << "line " << d.line << ": " << d.why << "\n  golden: " << d.golden
                << "\n  actual: " << d.actual << '\n';
    }
    return failure;
}

std::string keep_transcript(const std::string& name, const std::string& text) {
    const std::filesystem::path dir(HELVOX_TRANSCRIPTS);
    std::filesystem::create_directories(dir);
    const auto path = (dir / name).string();
    std::ofstream(path, std::ios::trunc) << text;
    return path;
}

} // namespace hv::e2e
