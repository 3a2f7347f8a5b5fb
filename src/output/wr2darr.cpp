// wr2darr: one 2D array written to a text file, its bad values as a flag that
// fits the number format.
#include "output/wr2darr.h"

#include "time/timevalue.h"
#include "tomography/newfile.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace hv::output {

namespace {

constexpr std::string_view kTag = "Wr2DArr";

// FMT from its "(" on, in upper case.
std::string normalised(std::string_view fmt) {
    const auto open = fmt.find('(');
    return util::upper(open == std::string_view::npos ? fmt : fmt.substr(open));
}

// The format of one line: a repeat count COUNT (3 digits, leading zeros) put
// in front of a format letter that has none, so that one line holds a row.
std::string line_format(const std::string& fmt, int count) {
    if (fmt.size() < 2 || !std::isalpha(static_cast<unsigned char>(fmt[1]))) return fmt;
    char rep[16];
    std::snprintf(rep, sizeof rep, "(%03d", count);
    return std::string(rep).append(fmt, 1);
}

} // namespace

BadFlag wr2darr_flag(std::string_view fmt) {
    const std::string f = normalised(fmt);
    const util::RecordFormat format(f);
    const auto items = format.items();
    if (items.empty() || items[0].kind != util::EditItem::Kind::F || items[0].w < 2) {
        const float bad = util::badr4();
        return {util::write_record(format, bad), bad};
    }
    const int w = items[0].w;
    const int d = items[0].d < 0 ? 0 : items[0].d;
    std::string text = "-";
    int digits = 0;
    for (int pos = 2; pos <= w; ++pos) {
        if (pos == w - d)
            text += '.';
        else
            text += ++digits <= 7 ? '9' : '0';
    }
    return {text, std::strtof(text.c_str(), nullptr)};
}

void wr2darr(int mode, int nx, int ny, float* a, const std::string& file, std::string_view fmt,
             bool transpose, std::span<const std::string> hdr) {
    const float bad = util::badr4();
    const int n = nx * ny;
    const std::string f = normalised(fmt);
    const util::RecordFormat row_format(line_format(f, transpose ? ny : nx));
    const util::RecordFormat flag_format("(A," + f.substr(1));
    const BadFlag flag = wr2darr_flag(f);

    // Values the field cannot hold would be written as asterisks, or could be
    // taken for the flag when read back: they are made bad instead.
    if (flag.value != bad) {
        float amin = 0, amax = 0;
        util::arrr4getminmax(-n, a, amin, amax);
        if (amin != bad && (amin < flag.value || amax > -flag.value)) {
            bool small = false, large = false;
            float smallest = 0, largest = 0;
            for (int i = 0; i < n; ++i) {
                if (a[i] == bad) continue;
                if (a[i] < flag.value) {
                    smallest = small ? std::min(smallest, a[i]) : a[i];
                    small = true;
                    a[i] = bad;
                } else if (a[i] > -flag.value) {
                    largest = large ? std::max(largest, a[i]) : a[i];
                    large = true;
                    a[i] = bad;
                }
            }
            if (small)
                util::say(kTag, "W", file,
                          "Input modified ! Small values not fitting format flagged as "
                          "bad#Smallest value is " +
                              util::cflt2str(smallest, 3));
            if (large)
                util::say(kTag, "W", file,
                          "Input modified ! Large values not fitting format flagged as "
                          "bad#Largest values is " +
                              util::cflt2str(largest, 3));
        }
    }
    if (flag.value != bad && util::iarrr4valuepresent(n, a, flag.value) > 0)
        util::say(kTag, "W", file, "Bad value flag " + flag.text + " already present in file");

    util::arrr4mask(n, a, bad, flag.value, 0.0f, 0.0f, 1.0f, a);

    const bool create = mode % 2 != 0;
    int iu = 0;
    if (create) {
        iu = tomography::open_new_or_stop(kTag, file);
    } else {
        iu = util::iopenfile(util::opn::kAppend, file, 0);
        if (iu == 0) util::say(kTag, "E", "NoAppend", "cannot append to file " + file);
    }
    if (mode < 2) util::say(kTag, "I", create ? "writing" : "appending", "to " + file);
    std::fstream& out = util::lun_stream(iu);

    if (create) {
        time::TimeValue now{};
        time::time2system(now);
        out << "; " << file << " created on " << time::time2str(" ", now) << '\n';
        out << util::write_record(flag_format, std::string_view("; Bad value flag: "), flag.value)
            << '\n';
    }
    for (std::size_t k = 0; k < hdr.size(); ++k) {
        const std::string_view comment = util::trimmed(hdr[k]);
        if (k == 0 && mode < 2) util::say(kTag, "I", "Info", comment);
        if (!comment.empty()) out << "; " << comment << '\n';
    }

    if (!transpose) {
        for (int k = 0; k < ny; ++k)
            out << util::write_record(row_format,
                                      std::span<const float>(a + std::ptrdiff_t(k) * nx,
                                                             static_cast<std::size_t>(nx)))
                << '\n';
    } else {
        std::vector<float> column(static_cast<std::size_t>(ny));
        for (int i = 0; i < nx; ++i) {
            for (int k = 0; k < ny; ++k) column[k] = a[i + std::ptrdiff_t(k) * nx];
            out << util::write_record(row_format, column) << '\n';
        }
    }
    util::ifreelun(iu);

    util::arrr4mask(n, a, flag.value, bad, 0.0f, 0.0f, 1.0f, a);
}

} // namespace hv::output
