// Progress reports on standard error for a person at a terminal.
#include "util/progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace hv::util {

namespace {

// Number of cells in the bar; each cell stands for 5% of the total.
constexpr int kCells = 20;

struct Sink {
    // Stays null unless standard error is a terminal or a test has set a stream, and then every
    // report is dropped.
    std::ostream* out = nullptr; // nowhere when null
    // Set when standard output is not the same terminal; reports then overwrite each other after a
    // carriage return.
    bool in_place = false;
    bool open = false;           // a rewritten line has not been ended yet
    std::size_t last_length = 0; // to blank the rest of a longer previous report
};

Sink make_default() {
    Sink s;
    if (isatty(fileno(stderr))) {
        s.out = &std::cerr;
        s.in_place = !isatty(fileno(stdout));
    }
    return s;
}

Sink& sink() {
    // Built on first use, so the terminal check runs once unless set_progress_out resets it.
    static Sink s = make_default();
    return s;
}

} // namespace

std::string progress_line(std::string_view what, int done, int total) {
    std::string line(what);
    line += ' ';
    // Without a usable total, only the count is shown, and a negative count is shown as 0.
    if (total < 1) return line.append(std::to_string(std::max(done, 0)));
    done = std::clamp(done, 0, total);
    // The products are taken in long long so that large counts do not overflow. With 3 of 19:
    // 60/19 gives 3 cells, and 300/19 gives 15%.
    const int full = static_cast<int>(static_cast<long long>(done) * kCells / total);
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    char pct[8];
    std::snprintf(pct, sizeof pct, "%3d%%", percent);
    line.append(std::to_string(done)).append(" of ").append(std::to_string(total)).append(" [");
    line.append(std::size_t(full), '#');
    line.append(std::size_t(kCells - full), '.');
    line += "] ";
    line += pct;
    return line;
}

void progress(std::string_view what, int done, int total) {
    Sink& s = sink();
    if (!s.out) return;
    const std::string line = progress_line(what, done, total);
    if (!s.in_place) {
        *s.out << line << '\n' << std::flush;
        return;
    }
    // Blanks cover the tail of a longer report still on the open line; a fresh line needs none.
    const std::size_t pad = s.open && s.last_length > line.size() ? s.last_length - line.size() : 0;
    *s.out << '\r' << line << std::string(pad, ' ');
    s.last_length = line.size();
    // A line without a known total never ends by itself; progress_end must close it.
    s.open = total < 1 || done < total;
    if (!s.open) *s.out << '\n';
    *s.out << std::flush;
}

void progress_end() {
    Sink& s = sink();
    if (!s.out || !s.open) return;
    *s.out << '\n' << std::flush;
    s.open = false;
}

void set_progress_out(std::ostream* out, bool in_place) {
    Sink& s = sink();
    // A new stream starts with no open line. A null stream repeats the terminal check of the
    // default sink.
    s = out ? Sink{out, in_place, false, 0} : make_default();
}

} // namespace hv::util
