// Fixed-column records: a format in the Fortran edit-descriptor notation
// ("(A9,3I2,F6.2,2(1X,6I3),E12.4)") is parsed once, then lines are read into
// typed values and values are written into lines with it. Every station and
// spacecraft file and every fixed-layout output line goes through here, so the
// column rules of the data files and the number layouts of the output files
// live in one place.
//
// Format text. Between the outer parentheses, separated by commas:
//   Iw, Iw.m      integer (Iw.m: at least m digits, zero-filled, on output)
//   Zw, Zw.m      integer in hexadecimal
//   Fw.d          fixed point with d decimals
//   Ew.d, Ew.dEe  exponent form (e exponent digits), Dw.d the same with "D"
//   Gw.d, Gw.dEe  general form: F or E by magnitude for reals, Iw for
//                 integers, Aw for texts
//   Aw, A         text of w characters; A alone: the text's own length on
//                 output, the rest of the line on input
//   nX, TRn       n columns to the right; TLn n to the left; Tn to column n
//   'text'        literal text (output only; "" or '' inside for a quote)
//   /             record break ('\n' between the lines of a text)
// A repeat count may stand before a data descriptor, a "/" or a parenthesised
// group: 3I2 is I2,I2,I2 and 2(1X,I3) is 1X,I3,1X,I3. Letters may be in either
// case and blanks outside literals are ignored. When the values outlast the
// format, the format starts a new record at the last top-level group (or at
// its beginning when it has none), as Fortran does.
//
// Errors of the program itself – bad format text, a value type a descriptor
// cannot take (an integer for F, a real for I, a text for a number), a real
// written with Ew.0 or Gw.0, a literal in an input format, values left over
// for a format without data descriptors – throw std::invalid_argument with a
// message that names the format. Errors of the data are returned as a
// ReadStatus.
#pragma once

#include <array>
#include <cstdint>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hv::util {

// One edit descriptor of a parsed format; repeat counts and groups are
// expanded, so a format is a flat run of these.
struct EditItem {
    enum class Kind : std::uint8_t { I, Z, F, E, D, G, A, Right, Left, Tab, Literal, Slash };
    Kind kind;
    std::int32_t w = 0;  // width; n of nX/TRn/TLn/Tn; 0 for A without width
    std::int32_t d = -1; // decimals (F, E, D, G) or least digits m (I, Z); -1 when absent
    std::int32_t e = 0;  // exponent digits of Ew.dEe / Gw.dEe; 0 when absent
    std::uint32_t literal_start = 0, literal_length = 0; // Literal: its text in the format
};

class RecordFormat {
  public:
    // Parses TEXT, e.g. "(I4,1X,F8.3)". Throws std::invalid_argument on bad text.
    explicit RecordFormat(std::string_view text);

    const std::string& text() const noexcept { return text_; }
    std::span<const EditItem> items() const noexcept { return items_; }
    // Index into items() where a record restarts when values outlast the format.
    std::size_t reversion() const noexcept { return reversion_; }
    // Number of data descriptors in one pass through items().
    std::size_t data_fields() const noexcept { return data_fields_; }
    std::string_view literal(const EditItem& item) const noexcept {
        return std::string_view(literals_).substr(item.literal_start, item.literal_length);
    }

  private:
    std::string text_;
    std::vector<EditItem> items_;
    std::string literals_;
    std::size_t reversion_ = 0;
    std::size_t data_fields_ = 0;
    friend struct FormatParser;
};

// Outcome of reading one record. On a failure the values of the fields before
// the failing one are stored; the failing one and those after it keep their
// values.
struct ReadStatus {
    enum class Error : std::uint8_t { None, NoNumber, OutOfRange, MissingRecord };
    Error error = Error::None;
    int field = 0;        // 1-based number of the failing data field, counted over the whole read
    int record = 1;       // 1-based line of the text it lies in
    int first_column = 0; // its columns in that line, 1-based (0 for MissingRecord)
    int last_column = 0;

    bool ok() const noexcept { return error == Error::None; }
    explicit operator bool() const noexcept { return ok(); }
    // "field 3 (columns 12-19) holds no number", "field 2 (columns 5-9) is out
    // of range", "field 7 lies in record 2, which is missing"; a record other
    // than the first is named: "field 9 (record 2, columns 1-4) holds no number".
    std::string text() const;
};

namespace records_detail {

enum class Type : std::uint8_t { Int32, Float, Double, String, View, Text };

// A place to read into: COUNT consecutive objects of TYPE (Int32, Float,
// Double or String) at DATA.
struct Target {
    Type type;
    void* data;
    std::size_t count;
};

// Values to write: COUNT consecutive objects of TYPE at DATA, or for Text
// the single text TEXT.
struct Source {
    Type type;
    const void* data;
    std::size_t count;
    std::string_view text;
};

template <class T> constexpr Type type_of() {
    if constexpr (std::is_same_v<T, std::int32_t>)
        return Type::Int32;
    else if constexpr (std::is_same_v<T, float>)
        return Type::Float;
    else if constexpr (std::is_same_v<T, double>)
        return Type::Double;
    else if constexpr (std::is_same_v<T, std::string>)
        return Type::String;
    else if constexpr (std::is_same_v<T, std::string_view>)
        return Type::View;
    else
        static_assert(sizeof(T) == 0, "records take int32_t, float, double and texts");
}

template <class R>
concept ValueRange = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
    !std::is_same_v<std::remove_cvref_t<std::ranges::range_value_t<R>>, char>;

inline Target make_target(std::int32_t& v) { return {Type::Int32, &v, 1}; }
inline Target make_target(float& v) { return {Type::Float, &v, 1}; }
inline Target make_target(double& v) { return {Type::Double, &v, 1}; }
inline Target make_target(std::string& v) { return {Type::String, &v, 1}; }
template <ValueRange R>
requires(!std::is_const_v<std::remove_reference_t<std::ranges::range_reference_t<R>>>) Target
    make_target(R&& r) {
    using T = std::remove_cvref_t<std::ranges::range_value_t<R>>;
    static_assert(!std::is_same_v<T, std::string_view>, "cannot read into string_view");
    return {type_of<T>(), std::ranges::data(r), std::ranges::size(r)};
}

inline Source make_source(const std::int32_t& v) { return {Type::Int32, &v, 1, {}}; }
inline Source make_source(const float& v) { return {Type::Float, &v, 1, {}}; }
inline Source make_source(const double& v) { return {Type::Double, &v, 1, {}}; }
inline Source make_source(std::string_view v) { return {Type::Text, nullptr, 1, v}; }
template <ValueRange R> Source make_source(const R& r) {
    using T = std::remove_cvref_t<std::ranges::range_value_t<R>>;
    return {type_of<T>(), std::ranges::data(r), std::ranges::size(r), {}};
}

ReadStatus read_targets(std::string_view text, const RecordFormat& format,
                        std::span<const Target> targets);
void write_sources(std::string& out, const RecordFormat& format, std::span<const Source> sources);

// The Fw.d field of X from the exact decimal expansion of X (std::to_chars),
// the layout that the fast path of write_fixed_field must reproduce.
std::string fixed_field_exact(double x, int w, int d);

} // namespace records_detail

// Reads TEXT with FORMAT into OUTS, in order: int32_t, float, double and
// std::string variables, or spans/vectors/arrays of them, each element taking
// one data field. A field takes exactly its columns; columns past the end of
// the line are blank. Numeric fields: blanks are ignored, an all-blank field
// is 0, a leading sign is allowed; F, E, D and G fields take a point, an
// exponent "E", "D" (either case) or a signed exponent without the letter
// ("1.5+3"), and without a point the last d digits are decimals (an exponent
// does not change that). I fields hold an integer only (they may also be read
// into float and double); Z fields hexadecimal digits. A field that holds no
// number (letters, a second sign or point, a lone sign or point, "NaN") is an
// error of the record; an integer that does not fit is out of range. Text
// fields get exactly w characters, blank-padded. Reading stops when OUTS are
// filled; columns after the last field are not looked at.
template <class... Outs>
ReadStatus read_record(std::string_view text, const RecordFormat& format, Outs&&... outs) {
    const std::array<records_detail::Target, sizeof...(Outs)> targets{
        records_detail::make_target(std::forward<Outs>(outs))...};
    return records_detail::read_targets(text, format, targets);
}

// Writes INS with FORMAT: int32_t, float, double and texts, or ranges of them.
// Numbers are right-aligned in their fields with the layouts of the Fortran
// runtime ("0.1235E+03", "-.50" when the field has no room for the "0", G as
// F followed by 4 blanks or as E); Iw.m zero-fills to m digits (Iw.0 writes 0
// as blanks); a number that does not fit is written as w "*"; infinities and
// NaN as "Infinity"/"Inf"/"NaN". Aw right-aligns a shorter text and keeps the
// leftmost w characters of a longer one. Output ends at the first data
// descriptor without a value; blanks of nX/TRn at the end of a record are not
// written. Records after the first (from "/" or from reversion) are separated
// by '\n'.
template <class... Ins> std::string write_record(const RecordFormat& format, const Ins&... ins) {
    const std::array<records_detail::Source, sizeof...(Ins)> sources{
        records_detail::make_source(ins)...};
    std::string out;
    records_detail::write_sources(out, format, sources);
    return out;
}

// The Fw.d field of X exactly as write_record writes it ("(F10.4)": "  -12.2500",
// "    -.0001" ... "**********", "       NaN"): W characters at OUT, no more.
// Made for the large arrays of the output files: most values are formatted
// from their scaled, rounded integer without a decimal expansion.
void write_fixed_field(char* out, double x, int w, int d);

// The layout of the numbers in LINE (as scan_numbers finds them) as a format
// that reads lines of the same layout: each number becomes a field that ends
// where the number ends and starts after the previous field – I for a number
// without point or exponent, Fw.d with the decimals written, Ew.d (d the
// decimals of the mantissa) with an exponent. Equal neighbouring fields are
// joined under a repeat count: "  12  1.50  2.25" gives "(I4,2F6.2)". A line
// without numbers gives "()".
std::string str2flt_format(std::string_view line);

} // namespace hv::util
