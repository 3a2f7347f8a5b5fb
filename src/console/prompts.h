// The dialogue's questions: yes/no, numbers, one of several named options and
// free text. Each routine takes the question and the caller's variable, which
// holds the default on entry and the answer on return. A question carries its
// own modifiers behind a "$" (a default, a range with a stop value, option
// numbering, or the askchar keywords $U $PARSE $DIR $FILE $EXIT=).
//
// The question goes to console_out() without an end-of-line; one line of
// console_in() is read per answer, an empty line taking the default. When the
// input ends while a question waits the run ends through say() (code "EOF").
// The routines keep no state between calls and run on the dialogue's thread.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace hv::console {

// The stream answers are read from (standard input unless a test redirects it).
std::istream& console_in();
void set_console_in(std::istream* in); // nullptr restores standard input

void askyn(std::string_view question, bool& answer);
void aski4(std::string_view question, std::int32_t& value);
void askr4(std::string_view question, float& value);
void askr8(std::string_view question, double& value);
void askwhat(std::string_view question, std::int32_t& choice);
void askchar(std::string_view question, std::string& answer);

// As askchar, but returns false instead of ending the run when the input ends
// while the question waits (ANSWER is then left as it was). For callers that
// end the run with their own message.
bool askchar_or_eof(std::string_view question, std::string& answer);

// --- internals, exposed for their callers and tests --------------------------

// The prompt line: a blank, F blanks, QUESTION, E blanks, "< ", DEFAULT (at
// least one character) and " >". The askchar layout centres the question in 58
// columns with the default ending in column 64; the numeric layout puts "< " in
// column 60.
std::string prompt_line_char(std::string_view question, std::string_view dflt);
std::string prompt_line_number(std::string_view question, std::string_view dflt);

// Range of a numeric question ("text$low$high$stop"): true when at least two
// numbers follow the first "$". LENGTH receives the length of the question to
// show; STOP is -999 unless a third number is given.
bool asklimit(std::string_view question, std::size_t& length, double& low, double& high,
              double& stop);

// The keywords of an askchar question (searched within its first 64
// characters).
struct AskCharKeys {
    std::string shown; // the question as shown, " (X=Exit)" appended for $EXIT=
    bool upper = false;
    bool parse = false;
    bool dir = false;
    bool file = false;
    char exit = '\0'; // '\0': no exit character
};
// Parses the keywords of QUERY into KEYS; returns the length of the question to
// show (before any " (X=Exit)").
std::size_t iaskchar(std::string_view query, AskCharKeys& keys);
// Checks LINE (non-blank) against the $FILE/$DIR/$PARSE keyword in force;
// true when the question must be asked again, otherwise ANSWER is set.
bool baskchar(const AskCharKeys& keys, std::string_view line, std::string& answer);

// The options of an askwhat question.
struct AskWhatPrompt {
    std::string shown;   // the question before the first "$"
    std::string options; // "," + the options in capitals, at most 60 characters
    std::int32_t base = 1;
    std::int32_t dflt = 1;
    std::string dflt_text; // the default option's text (18 characters at most)
};
void askwhatprmpt(std::string_view question, std::int32_t choice, AskWhatPrompt& prompt);
// Position (0-based) in OPTIONS of the option that ANSWER names, or -1.
int iaskwhatentry(std::string_view options, std::string_view answer);
// The option number for ANSWER, or false when it names no option.
bool askwhatentry(const AskWhatPrompt& prompt, std::string_view answer, std::int32_t& choice);

} // namespace hv::console
