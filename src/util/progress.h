// Progress of long work (the iteration passes, the high-resolution files) for
// a person watching at a terminal: written on standard error and only when it
// is a terminal, so the console lines on standard output that scripts and
// tests read, and any log or pipe, stay exactly as they are.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace hv::util {

// The text of one report: WHAT, DONE "of" TOTAL, a bar of 20 cells and the
// percentage, e.g. "helvox: iteration passes 3 of 19 [###.................]  15%".
// DONE is clamped to 0..TOTAL; a TOTAL below 1 shows no bar and no percentage.
std::string progress_line(std::string_view what, int done, int total);

// Reports DONE of TOTAL. When standard output goes elsewhere the line is
// rewritten in place (carriage return) and ended once DONE reaches TOTAL;
// when standard output shares the terminal every report is a whole line, so
// it cannot be overwritten by, or run into, the console lines.
void progress(std::string_view what, int done, int total);

// Ends a line left open by progress() (work that stops before its total);
// nothing otherwise.
void progress_end();

// Tests: sends the reports to OUT as if standard error were a terminal, rewritten
// in place when IN_PLACE is set; nullptr restores the terminal check.
void set_progress_out(std::ostream* out, bool in_place);

} // namespace hv::util
