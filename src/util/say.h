// Messages and orderly stops. Every diagnostic of the program, and every
// orderly end of a run, goes through say(): a tag (usually the reporting
// routine's name), a severity letter from "WSEIF", a short code and a text.
// Severities E and F, and codes beginning with "STOP" in any case, end the run:
// all logical units are closed and the process exits with the severity's
// status (W 0, S 1, E 2, I 3, F 4).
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

// Closes all logical units and ends the process with STATUS.
[[noreturn]] void osexit(int status);

// What osexit() does once the units are closed. By default the process exits
// with the status; a harness that feeds input after input to the readers in one
// process installs a handler that throws, so that an orderly stop ends only the
// run of that input. A handler that returns falls through to the exit.
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler); // nullptr restores the plain exit

// The stream the dialogue and all messages are written to (standard output
// unless a test redirects it).
std::ostream& console_out();
void set_console_out(std::ostream* out); // nullptr restores standard output

} // namespace hv::util
