// Time values as text: writing into a named template (time2str) and reading
// back with one (time2split). The keyword filling is the one messages use for
// their clock stamps (util/timetext.h).
#include "time/timevalue.h"

#include "util/say.h"
#include "util/timetext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hv::time {

namespace {

// A keyword of a template and the columns it takes in a filled text.
struct Field {
    // key is the keyword as written, or "f" for a run of fraction digits; start and width are
    // columns of the filled text, not of the template.
    std::string_view key;
    std::size_t start;
    std::size_t width;
};

// Keywords in the order the filling recognises them at one position, with
// the width each takes in the text.
struct Keyword {
    std::string_view key;
    std::size_t width;
};
// The first key that matches at a position wins, so YEAR and YYYY come before YY and a four-letter
// year is not taken as two YY fields.
constexpr Keyword kKeywords[] = {{"YEAR", 4}, {"YYYY", 4}, {"JEPOCH", 9}, {"IJD", 7}, {"RJD", 12},
                                 {"DOY", 3},  {"MON", 3},  {"YY", 2},     {"MN", 2},  {"DD", 2},
                                 {"hh", 2},   {"mm", 2},   {"ss", 2}};

// Walks the template and advances col by each keyword's filled width rather than its own length,
// so IJD (3 letters) takes 7 columns and RJD takes 12; any other character takes one column in
// both.
std::vector<Field> template_fields(std::string_view tmpl) {
    std::vector<Field> fields;
    std::size_t col = 0;
    for (std::size_t i = 0; i < tmpl.size();) {
        bool found = false;
        for (const auto& k : kKeywords) {
            if (tmpl.substr(i, k.key.size()) == k.key) {
                fields.push_back({k.key, col, k.width});
                i += k.key.size();
                col += k.width;
                found = true;
                break;
            }
        }
        if (found) continue;
        // A run of f characters is one fraction field whose width is the run length: "fff" reads
        // three digits.
        if (tmpl[i] == 'f') {
            auto e = tmpl.find_first_not_of('f', i);
            if (e == std::string_view::npos) e = tmpl.size();
            fields.push_back({"f", col, e - i});
            col += e - i;
            i = e;
            continue;
        }
        ++i;
        ++col;
    }
    return fields;
}

// Returns the first field with KEY, so a template naming a key twice is read from its first
// occurrence only.
const Field* find_field(const std::vector<Field>& fields, std::string_view key) {
    for (const auto& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

std::string_view field_text(std::string_view text, const Field& f) {
    // A field starting past the end of TEXT reads as empty; substr also cuts a field that runs
    // past the end.
    if (f.start >= text.size()) return {};
    return text.substr(f.start, f.width);
}

// The number in a field; an unreadable field ends the run.
long long read_number(std::string_view text, const Field& f) {
    auto s = field_text(text, f);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    long long v = 0;
    // from_chars accepts no blanks or leading plus sign, hence the trimming; characters left after
    // the number count as unreadable, as does an all-blank field.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        hv::util::say("Time2Split", "F", "Read",
                      "cannot read " + std::string(f.key) + " from '" + std::string(text) + "'");
    return v;
}

} // namespace

std::string time2template(std::string_view name) { return hv::util::time_template_expand(name); }

std::string time2str(std::string_view name, const TimeValue& t, const TimeOrigin& o) {
    const std::string tmpl = hv::util::time_template_expand(name);
    const int u = time2units(o);
    hv::util::TimeFields f;
    f.has_fraction = u > 86400;

    // Round to the digits written for the fraction of the second first, so
    // that a carry reaches the seconds, minutes and the date.
    TimeValue tr = t;
    const int digits = hv::util::time_template_fraction_digits(tmpl);
    if (f.has_fraction && digits > 0) {
        // step is units per last written digit: milliseconds (86400000 a day) with two digits give
        // 10, and a step of 1 or less needs no rounding.
        const double step = u / (86400.0 * std::pow(10.0, digits));
        if (step > 1.0) {
            const auto q = std::llround(tr[1] / step);
            // Rounding can reach a full day, e.g. 86399996 ms to 86400000, which time2standardize
            // carries into the next day.
            TimeValue raw{tr[0], static_cast<int>(std::llround(static_cast<double>(q) * step))};
            time2standardize(raw, tr, o);
        }
    }
    // Also covers the path without rounding, so a non-standard T is accepted.
    time2standardize(tr, tr, o);

    int iyr = 0, imon = 0;
    DayUnits dayt{}, doyt{};
    time2ymd(0, tr, iyr, imon, dayt, o);
    time2ydoy(0, tr, iyr, doyt, o);
    // Only the units of the day, so time2hms never sees the day count.
    TimeValue dayfrac{0, tr[1]};
    Hms hms{};
    time2hms(0, dayfrac, hms, o);
    f.year = iyr;
    f.month = imon;
    f.day = dayt[0];
    f.doy = doyt[0];
    f.hour = hms[0];
    f.minute = hms[1];
    f.second = hms[2];
    // Remaining units divided by units per second give the fraction of the second in 0..1.
    if (f.has_fraction) f.fraction = hms[3] / (u / 86400.0);
    TimeValue tjd{};
    time2jd(0, tr, tjd, o);
    f.jd = tjd[0] + static_cast<double>(tjd[1]) / u;
    time2jepoch(0, tr, f.jepoch, o);
    return hv::util::time_template_fill(tmpl, f);
}

void time2split(std::string_view name, std::string_view text, TimeValue& t, const TimeOrigin& o) {
    const std::string tmpl = hv::util::time_template_expand(name);
    const auto fields = template_fields(tmpl);
    auto number_or = [&](std::string_view key, long long fallback) {
        const Field* f = find_field(fields, key);
        return f ? read_number(text, *f) : fallback;
    };

    // Without a year field iyr stays 2000 for the date fields below, and has_year records that
    // none was given.
    int iyr = 2000;
    bool has_year = true;
    if (const Field* f = find_field(fields, "YEAR"); f) {
        iyr = static_cast<int>(read_number(text, *f));
    } else if (const Field* f4 = find_field(fields, "YYYY"); f4) {
        iyr = static_cast<int>(read_number(text, *f4));
    } else if (const Field* f2 = find_field(fields, "YY"); f2) {
        const auto yy = static_cast<int>(read_number(text, *f2));
        // Two-digit years 51..99 read as 1951..1999 and 00..50 as 2000..2050.
        iyr = yy > 50 ? 1900 + yy : 2000 + yy;
    } else {
        has_year = false;
    }

    // With no date field and no year, the date stays day 0 of the origin and only the clock fields
    // count.
    TimeValue date{0, 0};
    if (const Field* fd = find_field(fields, "DOY"); fd) {
        DayUnits doyt{static_cast<int>(read_number(text, *fd)), 0};
        time2ydoy(1, date, iyr, doyt, o);
    } else if (const Field* fdd = find_field(fields, "DD"); fdd) {
        int imon = 1;
        if (const Field* fm = find_field(fields, "MON"); fm)
            imon = time2month(field_text(text, *fm));
        else if (const Field* fmn = find_field(fields, "MN"); fmn)
            imon = static_cast<int>(read_number(text, *fmn));
        DayUnits dayt{static_cast<int>(read_number(text, *fdd)), 0};
        time2ymd(1, date, iyr, imon, dayt, o);
    } else if (has_year) {
        // A year alone means its first day.
        DayUnits doyt{1, 0};
        time2ydoy(1, date, iyr, doyt, o);
    }

    Hms hms{static_cast<int>(number_or("hh", 0)), static_cast<int>(number_or("mm", 0)),
            static_cast<int>(number_or("ss", 0)), 0};
    if (const Field* ff = find_field(fields, "f"); ff) {
        // The digits are a fraction of a second scaled by their count: "250" in a three-column
        // field is 0.25 s, which is 250 units in milliseconds.
        const double fraction = static_cast<double>(read_number(text, *ff)) /
                                std::pow(10.0, static_cast<double>(ff->width));
        hms[3] = static_cast<int>(std::llround(fraction * time2units(o) / 86400.0));
    }
    TimeValue clock{};
    time2hms(1, clock, hms, o);
    time2add(date, clock, t, o);
}

} // namespace hv::time
