// The command line: the process arguments joined into one line, split into
// entries ("nagoya=..." naming an input file collection) and switches ("-x"),
// the entry for one key, and the turning of a short file description into a
// full file template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hv::console {

inline constexpr std::size_t kCommandLineMax = 500; // the joined line
inline constexpr std::size_t kEntryMax = 100;       // one entry of CVAR
inline constexpr std::size_t kSwitchMax = 100;      // the switch text CARG

// The arguments of a program after its name, as main receives them.
std::vector<std::string> process_arguments(int argc, char** argv);

// CSTR = the arguments ARGS (those after the program name), each without
// trailing blanks, joined by one blank and cut at 500 characters; L = its
// length. Returns 1 when CSTR is not empty, else 0.
int iosgetforeign(const std::vector<std::string>& args, int& l, std::string& cstr);

// Splits the command line of the arguments ARGS at CDELIM, blanks and "-" into entries and
// switches. CVAR's size is the capacity: on return it holds the entries
// (blank beyond the count, further entries dropped) and CARG the switches with
// their "-". "--" stands for a literal "-", and a separator followed by a
// digit does not end the entry ("-5" is a number). Returns the number of
// entries. Unless CVAR(1) held "quiet" on entry, a non-empty result is listed
// through say with tag "ForeignArg".
int foreignarg(const std::vector<std::string>& args, char cdelim, std::vector<std::string>& cvar,
               std::string& carg);

// The file template for KEY from the first N entries of CVAR: the text after
// "KEY=" (KEY all lower case or all upper case, at the start of the entry; a
// later entry wins), turned into a template by fileselection. Without such an
// entry, the description "<key>,,daily" is used, or, when N is given as
// -N - 1, a blank template is returned.
std::string foreignfile(int n, const std::vector<std::string>& cvar, std::string_view key);

// The file template for the description NAME: a template holding "*" or "?"
// as it stands; otherwise "file,top,sub,..." (or a path), with counted
// wildcards "(n)" / "[n]" expanded, "????" added when no "?" is left, the top
// level "$DAT,<file name start>" put in front of a blank or ","-led directory
// part, and the top level translated as a logical name. A blank description,
// a blank file part and a missing directory end the run (severity E).
std::string fileselection(std::string_view name);

} // namespace hv::console
