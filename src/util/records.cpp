// Fixed-column records: parsing of format text, reading a record into typed
// values, writing values into a record, and the format of a line's numbers.
#include "util/records.h"

#include "util/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace hv::util {

using Kind = EditItem::Kind;

namespace {

// The limit is checked on each item that is added, so repeated groups such as 1000(1000(I1)) are
// refused instead of filling memory.
constexpr std::size_t kMaxItems = 100000;    // expanded edit descriptors of one format
// number() stops as soon as the running value passes this limit, so the int32 accumulator cannot
// overflow.
constexpr std::int32_t kMaxNumber = 1000000; // widths, counts and repeat counts

// Data descriptors are the kinds up to A in Kind's order; descriptor_text names these same kinds
// by letter through their values.
bool is_data(Kind k) { return k <= Kind::A; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Converts ASCII letters only; any other byte comes back unchanged.
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string quoted(std::string_view format) {
    return "record format \"" + std::string(format) + "\"";
}

// The descriptor as it would be written in a format, for messages.
std::string descriptor_text(const EditItem& it) {
    // Rebuilds the descriptor text, for example "F10.3" or "E12.4E3". A width of 0, a negative d
    // or an exponent count of 0 is left out, so an A without width prints as "A".
    static constexpr char letters[] = "IZFEDGA";
    std::string s(1, letters[static_cast<int>(it.kind)]);
    if (it.w > 0) s += std::to_string(it.w);
    if (it.d >= 0) s += '.' + std::to_string(it.d);
    if (it.e > 0) s += 'E' + std::to_string(it.e);
    return s;
}

} // namespace

// Recursive-descent parser of format text; groups are expanded as they close.
struct FormatParser {
    // The format text being parsed; i indexes into it.
    std::string_view s;
    // Receives the expanded items, the literal texts and the reversion point.
    RecordFormat& f;
    std::size_t i = 0;

    [[noreturn]] void fail(std::string_view why) const {
        // Columns are reported 1-based, at the position where parsing stopped.
        throw std::invalid_argument(quoted(s) + ": " + std::string(why) + " at column " +
                                    std::to_string(i + 1));
    }
    // Moves i past blanks, so blanks are allowed between any tokens, and returns the next
    // character in upper case. It returns '\0' at the end of the text.
    char peek() {
        while (i < s.size() && s[i] == ' ') ++i;
        return i < s.size() ? upper_char(s[i]) : '\0';
    }
    std::int32_t number(std::string_view what) {
        if (!is_digit(peek())) fail(std::string(what) + " expected");
        std::int32_t v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (s[i++] - '0');
            if (v > kMaxNumber) fail(std::string(what) + " too large");
        }
        return v;
    }
    // Each copy passes the item limit separately, so a large repeat count fails at the first copy
    // past the limit.
    void add(std::vector<EditItem>& out, const EditItem& it, std::int32_t repeat) {
        for (std::int32_t r = 0; r < repeat; ++r) {
            if (out.size() >= kMaxItems) fail("too many edit descriptors");
            out.push_back(it);
        }
    }

    // The text must be exactly one parenthesised list. Data fields are counted after groups are
    // expanded, so "(2(I3,F5.1))" has four.
    void parse() {
        if (peek() != '(') fail("'(' expected");
        ++i;
        list(f.items_, true);
        if (peek() != '\0') fail("text after the closing ')'");
        f.data_fields_ = static_cast<std::size_t>(std::count_if(
            f.items_.begin(), f.items_.end(), [](const EditItem& it) { return is_data(it.kind); }));
    }

    // Items up to and including the ')' that closes the list.
    void list(std::vector<EditItem>& out, bool top) {
        // "()" is accepted as an empty list.
        if (peek() == ')') {
            ++i;
            return;
        }
        for (;;) {
            const bool slash = item(out, top);
            const char c = peek();
            if (c == ',') {
                ++i;
                continue;
            }
            if (c == ')') {
                ++i;
                return;
            }
            if (c == '\0') fail("missing ')'");
            // A slash may take the place of a comma on either side, so "(I5/I5)" and "(I5,/,I5)"
            // both parse.
            if (c == '/' || slash) continue; // a slash needs no comma on either side
            fail("',' or ')' expected");
        }
    }

    // One item, its repeat count applied; true when it was a slash.
    bool item(std::vector<EditItem>& out, bool top) {
        std::int32_t repeat = 1;
        const bool counted = is_digit(peek());
        if (counted) {
            repeat = number("repeat count");
            // The item count check in add() does not catch a zero repeat, which would silently
            // drop the item, so it is refused here.
            if (repeat == 0) fail("repeat count 0");
        }
        const char c = peek();
        if (c == '(') {
            ++i;
            std::vector<EditItem> group;
            list(group, false);
            // Only groups at the top level set the reversion point, and each one overwrites it. In
            // "(A4,2(I3),(F8.2))" it ends at the index where the last group's items begin.
            if (top) f.reversion_ = out.size();
            // The group's items are copied repeat times, one by one, so nesting is fully flattened
            // and the item limit still holds.
            for (std::int32_t r = 0; r < repeat; ++r)
                for (const auto& it : group) add(out, it, 1);
            return false;
        }
        if (c == '/') {
            ++i;
            // "3/" stores three separate record breaks.
            add(out, {Kind::Slash}, repeat);
            return true;
        }
        if (c == '\'' || c == '"') {
            if (counted) fail("repeat count before a literal");
            literal(out);
            return false;
        }
        if (c == '\0') fail("edit descriptor expected");
        ++i;
        EditItem it{Kind::I};
        switch (c) {
        // nX is stored as a move right by n columns; X without a count moves one column.
        case 'X': add(out, {Kind::Right, repeat}, 1); return false;
        // Tn sets an absolute column, TLn moves left and TRn moves right. A repeat count has no
        // meaning for these and is refused.
        case 'T': {
            if (counted) fail("repeat count before T");
            Kind k = Kind::Tab;
            if (peek() == 'L') k = Kind::Left;
            if (peek() == 'R') k = Kind::Right;
            if (k != Kind::Tab) ++i;
            const std::int32_t n = number("column count");
            if (n == 0) fail("column count 0");
            add(out, {k, n}, 1);
            return false;
        }
        case 'I':
        case 'Z':
            it.kind = c == 'I' ? Kind::I : Kind::Z;
            it.w = number("field width");
            if (peek() == '.') {
                ++i;
                it.d = number("least digit count");
                // In Iw.m the least digit count m may equal the width but not exceed it.
                if (it.d > it.w) fail("least digit count larger than the width");
            }
            break;
        case 'F':
        case 'E':
        case 'D':
        case 'G':
            it.kind = c == 'F' ? Kind::F : c == 'E' ? Kind::E : c == 'D' ? Kind::D : Kind::G;
            it.w = number("field width");
            if (peek() != '.') fail("'.' and decimal count expected");
            ++i;
            it.d = number("decimal count");
            // Only E and G take an exponent digit count; after a D, a following "E" is left to
            // fail as an unknown descriptor.
            if ((c == 'E' || c == 'G') && peek() == 'E') {
                ++i;
                it.e = number("exponent digit count");
                if (it.e == 0) fail("exponent digit count 0");
            }
            break;
        case 'A':
            it.kind = Kind::A;
            if (is_digit(peek()))
                it.w = number("field width");
            else
                it.w = -1; // marks "no width" until checked below
            break;
        // Steps back so that the error names the column of the unknown letter.
        default: --i; fail("unknown edit descriptor");
        }
        // A zero width is refused for every data kind, but the -1 of an A without width passes
        // here. That A is then stored with width 0, meaning the text's own length when writing and
        // the rest of the line when reading.
        if (it.w == 0) fail("field width 0");
        if (it.w < 0) it.w = 0;
        add(out, it, repeat);
        return false;
    }

    // A doubled quote stands for one quote, so 'it''s' stores it's. All literal texts share
    // f.literals_, and an item records only its start and length there.
    void literal(std::vector<EditItem>& out) {
        const char q = s[i++];
        const auto start = static_cast<std::uint32_t>(f.literals_.size());
        for (;;) {
            if (i >= s.size()) fail("unterminated literal");
            if (s[i] == q) {
                if (i + 1 < s.size() && s[i + 1] == q) {
                    f.literals_ += q;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            f.literals_ += s[i++];
        }
        EditItem it{Kind::Literal};
        it.literal_start = start;
        it.literal_length = static_cast<std::uint32_t>(f.literals_.size()) - start;
        add(out, it, 1);
    }
};

RecordFormat::RecordFormat(std::string_view text) : text_(text) {
    // Parses the stored text_ rather than the argument. Bad text makes the constructor throw
    // std::invalid_argument.
    FormatParser{text_, *this}.parse();
}

// Builds messages such as "field 3 (record 2, columns 11-20) holds no number". The record number
// appears only past the first record, and Error::None gives an empty string.
std::string ReadStatus::text() const {
    const std::string f = "field " + std::to_string(field);
    if (error == Error::MissingRecord)
        return f + " lies in record " + std::to_string(record) + ", which is missing";
    std::string where = first_column == last_column ? "column " + std::to_string(first_column)
                                                    : "columns " + std::to_string(first_column) +
                                                          "-" + std::to_string(last_column);
    if (record > 1) where = "record " + std::to_string(record) + ", " + where;
    switch (error) {
    case Error::NoNumber: return f + " (" + where + ") holds no number";
    case Error::OutOfRange: return f + " (" + where + ") is out of range";
    default: return {};
    }
}

namespace records_detail {
namespace {

using Error = ReadStatus::Error;

// Integer text: an optional sign, then digits; blanks anywhere are ignored.
Error parse_integer(std::string_view f, std::int64_t& v) {
    // Blanks anywhere are ignored, so "1 2" reads as 12. A sign may come only before the first
    // digit and only once. An all-blank field returns None and leaves V untouched.
    bool neg = false, sign = false, any = false, big = false;
    int digits = 0;
    std::int64_t acc = 0;
    for (const char c : f) {
        if (c == ' ') continue;
        any = true;
        if (is_digit(c)) {
            // Once acc passes 10^17, further digits are counted but not added, so acc stays within
            // int64 and the value reports OutOfRange.
            if (acc > 100000000000000000LL)
                big = true;
            else
                acc = acc * 10 + (c - '0');
            ++digits;
        } else if ((c == '+' || c == '-') && !sign && digits == 0) {
            sign = true;
            neg = c == '-';
        } else {
            return Error::NoNumber;
        }
    }
    if (any && digits == 0) return Error::NoNumber;
    if (big) return Error::OutOfRange;
    v = neg ? -acc : acc;
    return Error::None;
}

// Hex digits are accepted in either case, without sign or prefix. A blank field gives 0, and a
// value above 32 bits is OutOfRange as soon as it appears.
Error parse_hex(std::string_view f, std::uint32_t& v) {
    std::uint64_t acc = 0;
    for (const char c : f) {
        if (c == ' ') continue;
        const char u = upper_char(c);
        int digit;
        if (is_digit(u))
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return Error::NoNumber;
        acc = acc * 16 + static_cast<std::uint64_t>(digit);
        if (acc > 0xFFFFFFFFULL) return Error::OutOfRange;
    }
    v = static_cast<std::uint32_t>(acc);
    return Error::None;
}

// Real text of an F, E, D or G field with D implied decimals. The digits are
// gathered without blanks and the exponent adjusted for the implied decimals,
// then converted once, correctly rounded to T.
template <class T> Error parse_real(std::string_view f, int d, T& out) {
    char small[96];
    std::string large;
    char* buf = small;
    // The 24 spare bytes hold the "e" and the exponent written below. Fields wider than the stack
    // buffer use the heap.
    if (f.size() + 24 > sizeof small) {
        large.resize(f.size() + 24);
        buf = large.data();
    }
    std::size_t n = 0;
    bool neg = false, sign = false, point = false, any = false;
    bool in_exponent = false, exponent_sign = false, exponent_neg = false, exponent_digits = false;
    int digits = 0;
    long exponent = 0;
    for (const char c : f) {
        if (c == ' ') continue;
        any = true;
        if (!in_exponent) {
            if (is_digit(c)) {
                buf[n++] = c;
                ++digits;
            } else if (c == '.') {
                if (point) return Error::NoNumber;
                point = true;
                buf[n++] = '.';
            } else if (c == '+' || c == '-') {
                // A sign after a digit starts the exponent, so "1.5+3" reads as 1.5e3.
                if (digits > 0) { // "1.5+3": an exponent without its letter
                    in_exponent = exponent_sign = true;
                    exponent_neg = c == '-';
                } else {
                    if (sign || point) return Error::NoNumber;
                    sign = true;
                    neg = c == '-';
                }
            } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
                if (digits == 0) return Error::NoNumber;
                in_exponent = true;
            } else {
                return Error::NoNumber;
            }
        } else if (is_digit(c)) {
            // The cap keeps the exponent from overflowing. A capped value is still out of range
            // for every target type.
            exponent = std::min(exponent * 10 + (c - '0'), 100000L);
            exponent_digits = true;
        } else if ((c == '+' || c == '-') && !exponent_sign && !exponent_digits) {
            exponent_sign = true;
            exponent_neg = c == '-';
        } else {
            return Error::NoNumber;
        }
    }
    // A blank field reads as zero.
    if (!any) {
        out = 0;
        return Error::None;
    }
    if (digits == 0 || (in_exponent && !exponent_digits)) return Error::NoNumber;
    // The implied decimals apply only when there is no point. With F8.2, "12345" becomes
    // "12345e-2", that is 123.45. "1.5E2" keeps its point and gives 150.
    const long scale = (exponent_neg ? -exponent : exponent) - (point ? 0 : d);
    buf[n++] = 'e';
    n = static_cast<std::size_t>(std::to_chars(buf + n, buf + n + 16, scale).ptr - buf);
    T v{};
    const auto r = std::from_chars(buf, buf + n, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the type's range: infinity or zero, as strtod gives them.
        buf[n] = '\0';
        if constexpr (std::is_same_v<T, float>)
            v = std::strtof(buf, nullptr);
        else
            v = std::strtod(buf, nullptr);
    } else if (r.ec != std::errc{}) {
        return Error::NoNumber;
    }
    // The sign is applied after conversion, so "-0" gives a negative zero.
    out = neg ? -v : v;
    return Error::None;
}

[[noreturn]] void type_error(const RecordFormat& format, const EditItem& it, int field,
                             std::string_view what) {
    // For example: record format "(I5)": field 2 (I5) cannot take a real.
    throw std::invalid_argument(quoted(format.text()) + ": field " + std::to_string(field) + " (" +
                                descriptor_text(it) + ") cannot take " + std::string(what));
}

std::string_view type_name(Type t) {
    switch (t) {
    case Type::Int32: return "an integer";
    case Type::Float:
    case Type::Double: return "a real";
    default: return "a text";
    }
}

// Range is checked only for int32. A float or double target takes the int64 by conversion.
template <class T> Error read_integer_as(std::string_view f, T& out) {
    std::int64_t v = 0;
    const Error e = parse_integer(f, v);
    if (e != Error::None) return e;
    if constexpr (std::is_same_v<T, std::int32_t>) {
        if (v < INT32_MIN || v > INT32_MAX) return Error::OutOfRange;
    }
    out = static_cast<T>(v);
    return Error::None;
}

// Reads field text F into element EI of target T with descriptor IT.
Error store(const RecordFormat& format, const EditItem& it, int field, const Target& t,
            std::size_t ei, std::string_view f, std::size_t width) {
    const Kind k = it.kind;
    // A text target takes the field as it stands. The field is padded with blanks to the full
    // width when the line ends inside it.
    if (t.type == Type::String && (k == Kind::A || k == Kind::G)) {
        auto& s = static_cast<std::string*>(t.data)[ei];
        s.assign(f);
        s.append(width - f.size(), ' ');
        return Error::None;
    }
    const bool integer_text = k == Kind::I || (k == Kind::G && t.type == Type::Int32);
    const bool real_text = k == Kind::F || k == Kind::E || k == Kind::D || k == Kind::G;
    switch (t.type) {
    case Type::Int32: {
        auto& v = static_cast<std::int32_t*>(t.data)[ei];
        if (integer_text) return read_integer_as(f, v);
        if (k == Kind::Z) {
            std::uint32_t u = 0;
            const Error e = parse_hex(f, u);
            // Hex is taken as a 32-bit pattern, so "FFFFFFFF" stores -1.
            if (e == Error::None) v = static_cast<std::int32_t>(u);
            return e;
        }
        break;
    }
    case Type::Float: {
        auto& v = static_cast<float*>(t.data)[ei];
        if (k == Kind::I) return read_integer_as(f, v);
        if (real_text) return parse_real(f, it.d, v);
        break;
    }
    case Type::Double: {
        auto& v = static_cast<double*>(t.data)[ei];
        if (k == Kind::I) return read_integer_as(f, v);
        if (real_text) return parse_real(f, it.d, v);
        break;
    }
    default: break;
    }
    // type_error throws, so any combination not handled above ends here with an exception.
    type_error(format, it, field, type_name(t.type));
}

} // namespace

// Records are the lines of TEXT, split at '\n'. The format is applied to the targets' elements in
// order until every element is filled. Items left in the format after the last value are ignored.
ReadStatus read_targets(std::string_view text, const RecordFormat& format,
                        std::span<const Target> targets) {
    ReadStatus st;
    const auto items = format.items();
    std::size_t line_end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, line_end);
    bool missing = false;
    std::size_t pos = 0;
    // The first step past the last line marks every later record as missing. Nothing fails until a
    // data field falls in one.
    auto next_record = [&] {
        ++st.record;
        pos = 0;
        if (missing || line_end >= text.size()) {
            missing = true;
            line = {};
            return;
        }
        const std::size_t begin = line_end + 1;
        line_end = std::min(text.find('\n', begin), text.size());
        line = text.substr(begin, line_end - begin);
    };

    // ti is the target, ei the element within it, and k the next format item.
    std::size_t ti = 0, ei = 0, k = 0;
    int field = 0;
    // Targets with a count of 0 are skipped, so they consume no field.
    auto skip_empty = [&] {
        while (ti < targets.size() && ei >= targets[ti].count) {
            ++ti;
            ei = 0;
        }
    };
    skip_empty();
    while (ti < targets.size()) {
        // When the format runs out while values remain, reading goes on in the next record from
        // the reversion point. A format without data descriptors would loop forever here.
        if (k == items.size()) {
            if (format.data_fields() == 0)
                throw std::invalid_argument(quoted(format.text()) +
                                            ": values left but no data descriptors");
            next_record();
            k = format.reversion();
        }
        const EditItem& it = items[k++];
        switch (it.kind) {
        case Kind::Right: pos += static_cast<std::size_t>(it.w); continue;
        // A move left stops at the first column.
        case Kind::Left: pos -= std::min(pos, static_cast<std::size_t>(it.w)); continue;
        // Tn is 1-based: T1 sets pos to 0.
        case Kind::Tab: pos = static_cast<std::size_t>(it.w) - 1; continue;
        case Kind::Slash: next_record(); continue;
        case Kind::Literal:
            throw std::invalid_argument(quoted(format.text()) +
                                        ": literal text in a format used for reading");
        default: break;
        }
        ++field;
        // Only a data field reports a missing record, so slashes past the end of the text are
        // harmless.
        if (missing) {
            st.error = ReadStatus::Error::MissingRecord;
            st.field = field;
            return st;
        }
        const std::size_t width =
            it.w > 0 ? static_cast<std::size_t>(it.w) : (pos < line.size() ? line.size() - pos : 0);
        // A field wholly beyond the end of the line reads as an empty, that is blank, field. A
        // field that the line ends inside is cut short.
        const std::string_view f = pos < line.size() ? line.substr(pos, width) : std::string_view{};
        const ReadStatus::Error e = store(format, it, field, targets[ti], ei, f, width);
        if (e != ReadStatus::Error::None) {
            st.error = e;
            st.field = field;
            // The columns are 1-based: a field at pos 10 with width 10 is reported as columns
            // 11-20.
            st.first_column = static_cast<int>(pos) + 1;
            st.last_column = static_cast<int>(pos + width);
            return st;
        }
        pos += width;
        ++ei;
        skip_empty();
    }
    return st;
}

namespace {

// Fields wider than this take the exact path (no output of the program has them).
constexpr std::size_t kFastFixedWidth = 64;

// The widest field of the fast path (its longest number has 27 characters).
constexpr int kFastText = 48;

// Scale factors for d from 0 to 9, the only decimal counts the fast path takes.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Fw.d of X into the W characters at O by scaling: |X| * 10^d is formed in
// double, where its error is below 2^-53 of it (none at all for a float X and
// d <= 9: 24 bits of mantissa times at most 21 bits of 5^d), and rounded to
// the nearest integer. That integer is the correctly rounded decimal whenever
// the scaled value is not within that error of a half; the rounding of exact
// ties, non-finite values, more than 9 decimals and magnitudes near 2^53 are
// left to the exact expansion. Returns 1 (written), 0 (written as stars: it
// does not fit) or -1 (not decided here, nothing written).
// The digits of V from the right end P backwards: D decimals, the point and
// the integer digits ("0" for none when ZERO); returns the first character.
// Pairs of digits come from a table, in 32-bit arithmetic where V fits.
template <class U> char* fixed_digits(char* p, U v, int d, bool zero) {
    // The two-digit strings "00" through "99", so that one division by 100 yields two characters.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    auto pair = [&](U r) {
        p -= 2;
        p[0] = kPairs[2 * r];
        p[1] = kPairs[2 * r + 1];
    };
    // Decimals are written two at a time, with any odd last one written singly. For v = 12345 and
    // d = 3, this writes "45", then "3", then the point, then "12", giving "12.345".
    int k = d;
    for (; k >= 2; k -= 2) {
        pair(v % 100);
        v /= 100;
    }
    if (k == 1) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--p = '.';
    // With no integer digits, the result is ".345", or "0.345" when ZERO is set.
    if (v == 0) {
        if (zero) *--p = '0';
        return p;
    }
    while (v >= 100) {
        pair(v % 100);
        v /= 100;
    }
    if (v >= 10)
        pair(v);
    else
        *--p = static_cast<char>('0' + v);
    return p;
}

int fixed_field_fast(char* o, double x, int w, int d) {
    // Bails out for decimal counts outside 0..9, for fields wider than the local buffer, and for
    // values that are not finite.
    if (d < 0 || d > 9 || w > kFastText || !std::isfinite(x)) return -1;
    const bool neg = std::signbit(x);
    const double s = std::fabs(x) * kPow10[d];
    // Magnitudes from 2^52 on go to the exact path, where frac below would no longer be exact.
    if (!(s < 0x1p52)) return -1;
    const auto whole = static_cast<std::int64_t>(s);    // s >= 0: truncation is the floor
    const double frac = s - static_cast<double>(whole); // exact below 2^52
    // A fraction within rounding error of one half cannot be rounded reliably here, so the exact
    // path decides it.
    if (std::fabs(frac - 0.5) <= s * 0x1p-52) return -1;
    // Rounds half away from zero on the magnitude; the sign is added separately.
    const auto q = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1u : 0u);

    // The "0" before the point is dropped when only that makes the number fit.
    const bool zero = d == 0 || d + 2 + int(neg) <= w;
    // The field is built right-aligned in blanks and its last W characters
    // copied: fixed-size moves, no calls for the usual widths.
    char text[kFastText];
    // Filling with blanks first means that copying the last W characters right-aligns the number.
    std::memset(text, ' ', sizeof text);
    char* const end = text + sizeof text;
    // Values that fit 32 bits take the cheaper division.
    char* p = q <= 0xFFFFFFFFu ? fixed_digits(end, static_cast<std::uint32_t>(q), d, zero)
                               : fixed_digits(end, q, d, zero);
    if (neg) *--p = '-';
    // The digits, point and sign do not fit, so the whole field is stars. F4.1 of 123.4 needs five
    // characters and gives "****".
    if (end - p > w) {
        std::fill(o, o + w, '*');
        return 0;
    }
    // Only valid because the check at the top ensures that W is at most kFastText.
    const char* from = end - w;
    if (w >= 16) {
        std::memcpy(o, from, static_cast<std::size_t>(w));
    } else if (w >= 8) { // two 8-byte moves that overlap
        std::memcpy(o, from, 8);
        std::memcpy(o + w - 8, from + w - 8, 8);
    } else if (w >= 4) {
        std::memcpy(o, from, 4);
        std::memcpy(o + w - 4, from + w - 4, 4);
    } else {
        for (int k = 0; k < w; ++k) o[k] = from[k];
    }
    return 1;
}

// Number layouts. Each appends exactly W characters to O (the A descriptor
// without width excepted). NUM is scratch for digit strings.

void put_aligned(std::string& o, std::string_view t, std::size_t w) {
    // The caller must ensure that T is no longer than W.
    o.append(w - t.size(), ' ');
    o.append(t);
}

void put_stars(std::string& o, std::size_t w) { o.append(w, '*'); }

// The shorter spelling is used when the long one does not fit. "Inf" in 7 columns is
// right-aligned, and a field too narrow even for that is stars.
void put_infnan(std::string& o, double x, std::size_t w) {
    std::string_view t;
    if (std::isnan(x))
        t = "NaN";
    else if (x < 0)
        t = w >= 9 ? "-Infinity" : "-Inf";
    else
        t = w >= 8 ? "Infinity" : "Inf";
    if (t.size() > w)
        put_stars(o, w);
    else
        put_aligned(o, t, w);
}

// Iw.m with at least M digits: I6.4 of -7 gives " -0007". M = 0 with a zero value gives a blank
// field, and G passes -1 for no minimum. The magnitude is negated in unsigned arithmetic, so the
// most negative value is handled.
void put_integer(std::string& o, std::int64_t v, std::size_t w, int m) {
    if (m == 0 && v == 0) {
        o.append(w, ' ');
        return;
    }
    char digits[24];
    const std::uint64_t a =
        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const auto n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, a).ptr - digits);
    const std::size_t shown = std::max(n, static_cast<std::size_t>(std::max(m, 0)));
    if (shown + (v < 0) > w) return put_stars(o, w);
    o.append(w - shown - (v < 0), ' ');
    if (v < 0) o += '-';
    o.append(shown - n, '0');
    o.append(digits, n);
}

// Hex in upper case without a sign: Z4 of 255 gives "  FF".
void put_hex(std::string& o, std::uint32_t v, std::size_t w, int m) {
    if (m == 0 && v == 0) {
        o.append(w, ' ');
        return;
    }
    char digits[16];
    const auto n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v, 16).ptr - digits);
    for (std::size_t j = 0; j < n; ++j) digits[j] = upper_char(digits[j]);
    const std::size_t shown = std::max(n, static_cast<std::size_t>(std::max(m, 0)));
    if (shown > w) return put_stars(o, w);
    o.append(w - shown, ' ');
    o.append(shown - n, '0');
    o.append(digits, n);
}

// Fw.d from the exact decimal expansion of X; false (and W stars) when the
// number does not fit.
bool put_fixed_exact(std::string& o, double x, std::size_t w, int d, std::string& num) {
    if (!std::isfinite(x)) {
        put_infnan(o, x, w);
        return true;
    }
    const bool neg = std::signbit(x);
    const double a = std::fabs(x);
    // A magnitude of 10^W or more cannot fit. Refusing it early also caps the integer digits, so
    // the buffer of W + D + 8 suffices.
    if (a >= std::pow(10.0, static_cast<double>(w))) {
        put_stars(o, w);
        return false;
    }
    num.resize(w + static_cast<std::size_t>(d) + 8);
    const auto r =
        std::to_chars(num.data(), num.data() + num.size(), a, std::chars_format::fixed, d);
    std::string_view t(num.data(), static_cast<std::size_t>(r.ptr - num.data()));
    // The "0" before the point is dropped when only that makes the number fit.
    if (d > 0 && t[0] == '0' && t.size() + neg > w) t.remove_prefix(1);
    // F with no decimals still ends in a point: F4.0 of 12 gives " 12.".
    const std::size_t len = t.size() + neg + (d == 0);
    if (r.ec != std::errc{} || len > w) {
        put_stars(o, w);
        return false;
    }
    o.append(w - len, ' ');
    if (neg) o += '-';
    o.append(t);
    if (d == 0) o += '.';
    return true;
}

// Fw.d: the scaled fast path where it decides, else the exact expansion.
bool put_fixed(std::string& o, double x, std::size_t w, int d, std::string& num) {
    // Wider fields, and values the fast path leaves undecided, take the exact expansion.
    if (w <= kFastFixedWidth) {
        char field[kFastFixedWidth];
        const int fits = fixed_field_fast(field, x, static_cast<int>(w), d);
        if (fits >= 0) {
            o.append(field, w);
            return fits == 1;
        }
    }
    return put_fixed_exact(o, x, w, d, num);
}

// Mantissa digits (D significant, rounded) into NUM and the decimal exponent
// P of |X|: 10^P <= rounded |X| < 10^(P+1), P = -1 for zero.
int round_significant(double a, int d, std::string& num) {
    // Example: a = 123.45 with d = 3 is written "1.23e+02", giving num "123" and p = 2. With d = 1
    // it is written "1e+02", which has no point, and num is "1".
    num.resize(static_cast<std::size_t>(d) + 32);
    const auto r =
        std::to_chars(num.data(), num.data() + num.size(), a, std::chars_format::scientific, d - 1);
    const std::string_view t(num.data(), static_cast<std::size_t>(r.ptr - num.data()));
    const std::size_t epos = t.find('e');
    const char* first = t.data() + epos + 1;
    if (*first == '+') ++first;
    int p = 0;
    std::from_chars(first, t.data() + t.size(), p);
    // "1.2345e+02" -> "12345"
    std::size_t n = 1;
    for (std::size_t j = 2; j < epos; ++j) num[n++] = num[j];
    num.resize(n);
    // Zero gets -1 so that callers adding 1 arrive at exponent 0.
    return a == 0 ? -1 : p;
}

// Ew.d / Ew.dEe / Dw.d: [-][0].ddddE+xx; without Ee an exponent beyond 99 is
// written as +xxx in place of the letter.
void put_exponent_form(std::string& o, double x, std::size_t w, int d, int e, char letter,
                       std::string& num) {
    if (!std::isfinite(x)) return put_infnan(o, x, w);
    const bool neg = std::signbit(x);
    // The mantissa is 0.ddd, hence the exponent is one higher. E10.3 of 123.45 gives num "123" and
    // ex 3, 9 characters laid out as " 0.123E+03".
    const int ex = round_significant(std::fabs(x), d, num) + 1;
    const int ae = std::abs(ex);
    char ed[12];
    const auto edn = static_cast<std::size_t>(std::to_chars(ed, ed + sizeof ed, ae).ptr - ed);
    // Without Ee the exponent may reach 999. With Ee its digits must fit E.
    if ((e == 0 && ae > 999) || (e > 0 && edn > static_cast<std::size_t>(e)))
        return put_stars(o, w);
    // Without Ee an exponent beyond 99 loses its letter, as in "0.123+100".
    const bool has_letter = e > 0 || ae <= 99;
    const std::size_t exp_digits = e > 0 ? static_cast<std::size_t>(e) : (ae <= 99 ? 2 : 3);
    std::size_t len = neg + 2 + num.size() + has_letter + 1 + exp_digits;
    const bool zero = len <= w; // the "0" before the point goes first when space is short
    if (!zero) --len;
    if (len > w) return put_stars(o, w);
    o.append(w - len, ' ');
    if (neg) o += '-';
    if (zero) o += '0';
    o += '.';
    o.append(num);
    if (has_letter) o += letter;
    o += ex < 0 ? '-' : '+';
    o.append(exp_digits - edn, '0');
    o.append(ed, edn);
}

void put_general(std::string& o, double x, std::size_t w, int d, int e, std::string& num) {
    if (!std::isfinite(x)) return put_infnan(o, x, w);
    const std::size_t blanks = e > 0 ? static_cast<std::size_t>(e) + 2 : 4;
    int k = 0; // digits before the point once rounded to D significant digits
    if (x != 0) {
        k = round_significant(std::fabs(x), d, num) + 1;
        if (k < 0 || k > d) return put_exponent_form(o, x, w, d, e, 'E', num);
    }
    // Zero is shown with D - 1 decimals.
    const int decimals = x == 0 ? d - 1 : d - k;
    if (w <= blanks) return put_stars(o, w);
    // On overflow, the fixed part already appended is removed so that the whole field, blanks
    // included, becomes stars.
    const std::size_t mark = o.size();
    if (!put_fixed(o, x, w - blanks, decimals, num)) {
        o.resize(mark);
        return put_stars(o, w);
    }
    o.append(blanks, ' ');
}

// Width 0 writes the whole text. Longer text keeps its first W characters, and shorter text is
// right-aligned.
void put_text(std::string& o, std::string_view s, std::size_t w) {
    if (w == 0)
        o.append(s);
    else if (s.size() >= w)
        o.append(s.substr(0, w));
    else
        put_aligned(o, s, w);
}

// These reads trust that the source's type matches its data pointer; the descriptor checks come
// before them.
std::int32_t int_at(const Source& s, std::size_t i) {
    return static_cast<const std::int32_t*>(s.data)[i];
}
double real_at(const Source& s, std::size_t i) {
    return s.type == Type::Float ? static_cast<double>(static_cast<const float*>(s.data)[i])
                                 : static_cast<const double*>(s.data)[i];
}
std::string_view text_at(const Source& s, std::size_t i) {
    // A Text source gives the same text for every element index.
    if (s.type == Type::Text) return s.text;
    if (s.type == Type::View) return static_cast<const std::string_view*>(s.data)[i];
    return static_cast<const std::string*>(s.data)[i];
}

} // namespace

// OUT is rebuilt from empty. Records are joined by '\n', and there is no newline after the last
// one. Any bad pairing of descriptor and value throws std::invalid_argument.
void write_sources(std::string& out, const RecordFormat& format, std::span<const Source> sources) {
    out.clear();
    const auto items = format.items();
    std::size_t record_start = 0, pos = 0;
    std::string field, num;
    // Writes at the current column of the current record. It overwrites what a move left passed
    // over, and fills with blanks any gap that X or T left past the end.
    auto put = [&](std::string_view s) {
        const std::size_t at = record_start + pos;
        if (out.size() < at + s.size()) out.resize(at + s.size(), ' ');
        std::copy(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        pos += s.size();
    };
    auto new_record = [&] {
        out += '\n';
        record_start = out.size();
        pos = 0;
    };

    std::size_t si = 0, ei = 0, k = 0;
    int n = 0;
    auto skip_empty = [&] {
        while (si < sources.size() && ei >= sources[si].count) {
            ++si;
            ei = 0;
        }
    };
    skip_empty();
    for (;;) {
        if (k == items.size()) {
            // The format is finished and no values remain, so output ends. Values left over start
            // a new record at the reversion point.
            if (si >= sources.size()) break;
            if (format.data_fields() == 0)
                throw std::invalid_argument(quoted(format.text()) +
                                            ": values left but no data descriptors");
            new_record();
            k = format.reversion();
        }
        const EditItem& it = items[k++];
        switch (it.kind) {
        case Kind::Right: pos += static_cast<std::size_t>(it.w); continue;
        case Kind::Left: pos -= std::min(pos, static_cast<std::size_t>(it.w)); continue;
        case Kind::Tab: pos = static_cast<std::size_t>(it.w) - 1; continue;
        case Kind::Slash: new_record(); continue;
        case Kind::Literal: put(format.literal(it)); continue;
        default: break;
        }
        // Literals and moves after the last value are still written before the stop. "(I3,' m')"
        // with the single value 5 gives "  5 m".
        if (si >= sources.size()) break; // output ends at a data descriptor without a value
        ++n;
        const Source& s = sources[si];
        const auto w = static_cast<std::size_t>(it.w);
        const bool is_int = s.type == Type::Int32;
        const bool is_real = s.type == Type::Float || s.type == Type::Double;
        const bool is_text = !is_int && !is_real;
        field.clear();
        switch (it.kind) {
        case Kind::I:
            if (!is_int) type_error(format, it, n, type_name(s.type));
            put_integer(field, int_at(s, ei), w, it.d);
            break;
        case Kind::Z:
            if (!is_int) type_error(format, it, n, type_name(s.type));
            put_hex(field, static_cast<std::uint32_t>(int_at(s, ei)), w, it.d);
            break;
        case Kind::F:
            if (!is_real) type_error(format, it, n, type_name(s.type));
            put_fixed(field, real_at(s, ei), w, it.d, num);
            break;
        case Kind::E:
        case Kind::D:
            if (!is_real) type_error(format, it, n, type_name(s.type));
            // E and D need at least one significant digit.
            if (it.d == 0) type_error(format, it, n, "a real without decimals");
            put_exponent_form(field, real_at(s, ei), w, it.d, it.e, it.kind == Kind::E ? 'E' : 'D',
                              num);
            break;
        case Kind::G:
            if (is_int)
                put_integer(field, int_at(s, ei), w, -1);
            else if (is_text)
                put_text(field, text_at(s, ei), w);
            else if (it.d == 0)
                type_error(format, it, n, "a real without decimals");
            else
                put_general(field, real_at(s, ei), w, it.d, it.e, num);
            break;
        default: // A
            if (!is_text) type_error(format, it, n, type_name(s.type));
            put_text(field, text_at(s, ei), w);
            break;
        }
        put(field);
        ++ei;
        skip_empty();
    }
}

// The exact path alone, always exactly W characters.
std::string fixed_field_exact(double x, int w, int d) {
    std::string field, num;
    put_fixed_exact(field, x, static_cast<std::size_t>(w), d, num);
    return field;
}

} // namespace records_detail

// OUT must hold W characters. Only the exact path allocates.
void write_fixed_field(char* out, double x, int w, int d) {
    if (records_detail::fixed_field_fast(out, x, w, d) >= 0) return;
    const std::string field = records_detail::fixed_field_exact(x, w, d);
    std::copy(field.begin(), field.end(), out);
}

// Builds a format that reads back the numbers scan_numbers finds in LINE. Each field runs from the
// end of the previous number to the end of this one, so leading blanks belong to it. Numbers
// ending at offsets 4 and 10, the second with two decimals and no exponent, give "(I4,F6.2)".
std::string str2flt_format(std::string_view line) {
    std::string out = "(";
    std::string previous, current;
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        if (out.size() > 1) out += ',';
        if (count > 1) out += std::to_string(count);
        out += previous;
    };
    std::size_t end = 0;
    for (const auto& found : scan_numbers(line)) {
        const std::size_t stop = found.start + found.length;
        const std::string w = std::to_string(stop - end);
        end = stop;
        const std::string_view t = line.substr(found.start, found.length);
        // Counts the digits right after the point: "1.5E3" gives 1, and no point gives 0.
        auto decimals = [&] {
            const std::size_t p = t.find('.');
            if (p == std::string_view::npos) return std::string("0");
            std::size_t q = p + 1;
            while (q < t.size() && is_digit(t[q])) ++q;
            return std::to_string(q - p - 1);
        };
        if (found.has_exponent)
            current = "E" + w + "." + decimals();
        else if (found.has_point)
            current = "F" + w + "." + decimals();
        else
            current = "I" + w;
        // Equal neighbouring descriptors are merged into one with a repeat count, so three I2
        // fields in a row give "3I2".
        if (count > 0 && current == previous) {
            ++count;
        } else {
            flush();
            previous = current;
            count = 1;
        }
    }
    flush();
    // A line without numbers gives "()".
    return out + ")";
}

} // namespace hv::util
