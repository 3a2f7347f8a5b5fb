// wr2darr: one 2D array written to a text file, its bad values as a flag that
// fits the number format.
#include "output/wr2darr.h"

#include "time/timevalue.h"
#include "tomography/newfile.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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

namespace {

// Rows of one F descriptor hold fields of exactly W characters each, so a block
// of rows is formatted in parallel straight into its place in one buffer and
// written at once. About this many bytes are formatted per write (two such
// blocks are in use at a time).
constexpr std::size_t kBlockBytes = std::size_t(1) << 19;

// Writes NROWS lines of NCOLS values, value (r, c) at A[r * RSTEP + c * CSTEP],
// each as an Fw.d field, a bad value as the flag FLAG.
void write_fixed_rows(std::fstream& out, const float* a, int nrows, int ncols, std::ptrdiff_t rstep,
                      std::ptrdiff_t cstep, int w, int d, float flag) {
    const float bad = util::badr4();
    const std::size_t line = std::size_t(ncols) * std::size_t(w) + 1;
    const int block = static_cast<int>(std::clamp<std::size_t>(kBlockBytes / line, 1, 1 << 20));
    const std::size_t bytes = line * std::size_t(std::max(std::min(block, nrows), 1));
    // Two blocks: while one thread hands the last block to the file, the
    // others, and then that one, format the next. Every row has its place in
    // the block whoever formats it, so the text is the same for any number of
    // threads and any division of the rows.
    const auto buffer = std::make_unique_for_overwrite<char[]>(2 * bytes);
    char* const texts[2] = {buffer.get(), buffer.get() + bytes};
    const char* pending = nullptr;
    std::size_t npending = 0;
    for (int first = 0, b = 0; first < nrows; first += block, ++b) {
        const int rows = std::min(block, nrows - first);
        char* const text = texts[b % 2];
#pragma omp parallel
        {
#pragma omp single nowait
            if (npending > 0) out.write(pending, static_cast<std::streamsize>(npending));
#pragma omp for schedule(dynamic, 16)
            for (int r = 0; r < rows; ++r) {
                char* at = text + std::size_t(r) * line;
                const float* row = a + std::ptrdiff_t(first + r) * rstep;
                for (int c = 0; c < ncols; ++c, at += w) {
                    const float x = row[std::ptrdiff_t(c) * cstep];
                    util::write_fixed_field(at, double(x == bad ? flag : x), w, d);
                }
                *at = '\n';
            }
        }
        pending = text;
        npending = std::size_t(rows) * line;
    }
    if (npending > 0) out.write(pending, static_cast<std::streamsize>(npending));
}

} // namespace

void wr2darr(util::Units& units, Wr2dArrMode mode, int nx, int ny, float* a,
             const std::string& file, std::string_view fmt, bool transpose,
             std::span<const std::string> hdr) {
    const float bad = util::badr4();
    const int n = nx * ny;
    const std::string f = normalised(fmt);
    const util::RecordFormat row_format(line_format(f, transpose ? ny : nx));
    const util::RecordFormat flag_format("(A," + f.substr(1));
    const BadFlag flag = wr2darr_flag(f);
    const util::RecordFormat value_format(f);
    const auto items = value_format.items();
    const bool fixed = items.size() == 1 && items[0].kind == util::EditItem::Kind::F;

    // Values the field cannot hold would be written as asterisks, or could be
    // taken for the flag when read back: they are made bad instead. Values
    // equal to the flag are written as the flag and come back bad. Bad values
    // are written as the flag without being changed in A, so that one pass
    // leaves A as it is to be returned. The range is checked from the first
    // valid value on, as a min/max scan from it would find it: a NaN there
    // gives no range, and nothing is made bad for not fitting.
    if (flag.value != bad) {
        int first = 0;
        while (first < n && a[first] == bad) ++first;
        const bool range = first < n && !std::isnan(a[first]);
        bool small = false, large = false;
        float smallest = 0, largest = 0;
        int present = 0;
        for (int i = first; i < n; ++i) {
            const float x = a[i];
            if (x == bad) continue;
            if (range && x < flag.value) {
                smallest = small ? std::min(smallest, x) : x;
                small = true;
                a[i] = bad;
            } else if (range && x > -flag.value) {
                largest = large ? std::max(largest, x) : x;
                large = true;
                a[i] = bad;
            } else if (x == flag.value) {
                ++present;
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
        if (present > 0)
            util::say(kTag, "W", file, "Bad value flag " + flag.text + " already present in file");
    }

    const bool create = has(mode, Wr2dArrMode::create);
    const bool report = !has(mode, Wr2dArrMode::quiet);
    int iu = 0;
    if (create) {
        iu = tomography::open_new_or_stop(units, kTag, file);
    } else {
        iu = units.iopenfile(util::opn::kAppend, file, 0);
        if (iu == 0) util::say(kTag, "E", "NoAppend", "cannot append to file " + file);
    }
    if (report) util::say(kTag, "I", create ? "writing" : "appending", "to " + file);
    std::fstream& out = units.lun_stream(iu);

    if (create) {
        time::TimeValue now{};
        time::time2system(now);
        out << "; " << file << " created on " << time::time2str(" ", now) << '\n';
        out << util::write_record(flag_format, std::string_view("; Bad value flag: "), flag.value)
            << '\n';
    }
    for (std::size_t k = 0; k < hdr.size(); ++k) {
        const std::string_view comment = util::trimmed(hdr[k]);
        if (k == 0 && report) util::say(kTag, "I", "Info", comment);
        if (!comment.empty()) out << "; " << comment << '\n';
    }

    if (fixed) {
        if (!transpose)
            write_fixed_rows(out, a, ny, nx, nx, 1, items[0].w, items[0].d, flag.value);
        else
            write_fixed_rows(out, a, nx, ny, 1, nx, items[0].w, items[0].d, flag.value);
    } else {
        // Other layouts row by row through the record writer.
        const std::ptrdiff_t rstep = transpose ? 1 : nx, cstep = transpose ? nx : 1;
        std::vector<float> row(static_cast<std::size_t>(transpose ? ny : nx));
        for (int k = 0; k < (transpose ? nx : ny); ++k) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                const float x = a[k * rstep + std::ptrdiff_t(c) * cstep];
                row[c] = x == bad ? flag.value : x;
            }
            out << util::write_record(row_format, row) << '\n';
        }
    }
    units.ifreelun(iu);
}

} // namespace hv::output
