// Messages and orderly stops. Every diagnostic of the program, and every
// orderly end of a run, goes through say(): a tag (usually the reporting
// routine's name), a severity letter from "WSEIF", a short code and a text.
// Severities E and F, and codes beginning with "STOP" in any case, end the run
// with the severity's status (W 0, S 1, E 2, I 3, F 4), thrown as a Stop; the
// program's main closes the run's logical units as it catches it.
//
// say() sits at the bottom of the library stack because the file, text and
// numerical utilities report through it as well as the dialogue.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace hv::util {

void say(std::string_view tag, std::string_view severity, std::string_view code,
         std::string_view text);

// The lines say() would write for a message, each already cut into records of
// at most 80 characters.
std::vector<std::string> say_lines(std::string_view tag, std::string_view severity,
                                   std::string_view code, std::string_view text);

// Exit status belonging to a severity text (first character, any case; blank or
// unknown counts as S).
int say_status(std::string_view severity);

// True when a message with this severity and code ends the run.
bool say_stops(std::string_view severity, std::string_view code);

// An orderly end of the run, carrying its exit status. The message has been
// written when it is thrown; only a program's main turns it into the exit
// status (closing the run's units, Units::close_at_stop), so that everything
// between unwinds on the way out.
// It is deliberately not a std::exception: a handler for the failures of a
// library call must never swallow the end of the run.
struct Stop {
    int status;
};

// Ends the run with STATUS: flushes the console and throws Stop.
[[noreturn]] void osexit(int status);

// The stream the dialogue and all messages are written to (standard output
// unless a test redirects it).
std::ostream& console_out();
void set_console_out(std::ostream* out); // nullptr restores standard output

} // namespace hv::util
