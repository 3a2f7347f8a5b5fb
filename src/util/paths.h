// Logical names, paths and file search. Data locations are given through
// logical names (environment variables written with a leading "$", such as
// "$HOME" and "$TEMP"), composed into paths and searched with the wildcards
// "*" (any run of characters) and "?" (exactly one character).
#pragma once

#include "util/flags.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hv::util {

// --- logical names ---------------------------------------------------------

// The environment as one enumeration lists it, and how far the listing got.
struct LogicalListing {
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t next = 0;
    bool active = false;
};

// Translation of the logical NAME (with or without its leading "$") from the
// environment; returns the length of VALUE, 0 when not defined. The special
// NAME "#next_name#" enumerates the environment (up to 100 variables) through
// the caller's LISTING: each call stores the next variable's name in
// *NEXT_NAME and its value in VALUE, and a blank name once the list is
// exhausted; the call after that starts a new listing.
int igetlogical(LogicalListing& listing, std::string_view name, std::string& value,
                std::string* next_name = nullptr);
// The same with a listing of the call's own (an enumeration gives the first
// variable).
int igetlogical(std::string_view name, std::string& value, std::string* next_name = nullptr);
// PATH with a leading directory that equals the value of an environment
// variable replaced by "$" and the variable's name (the longest such value).
std::string ihidelogical(std::string_view path);

// The process-local symbol and logical-name store keeps nothing: lookups come
// back empty (0, blank value) and setting or deleting does nothing.
int igetsymbol(std::string_view name, std::string& value);
int isetsymbol(std::string_view name, std::string_view value);
int ideletesymbol(std::string_view name);
int isetlogical(std::string_view name, std::string_view value, std::string_view table = "PROCESS");
int ideletelogical(std::string_view name, std::string_view table = "PROCESS");

// --- paths -----------------------------------------------------------------

// DIR (its leading logical name translated; blank gives "./"), then the
// SUBDIRS (each translated when it begins with "$"), joined by "/", a final
// "/" and FILE. Returns the composed path.
std::string ifilepath(std::string_view dir, const std::vector<std::string>& subdirs,
                      std::string_view file);
// The current default directory, "./".
std::string igetdefaultdir();
// NAME with a leading logical name ("$NAME", up to the first "/") replaced by
// its translation; unchanged when there is no translation.
std::string translate_logical_head(std::string_view name);
// True when NAME (logical names translated) is an existing directory.
bool icheckdirectory(std::string_view name);

// File names split into the fragments directory ("a/b/"),
// name ("file") and type (".ext", from the first "." of the last path
// component).
namespace fs_part {
inline constexpr int kDirectory = 1;
inline constexpr int kName = 2;
inline constexpr int kType = 4;
inline constexpr int kNameType = kName | kType;
inline constexpr int kAll = kDirectory | kName | kType;
} // namespace fs_part
struct FileSpec {
    std::string directory;
    std::string name;
    std::string type;
};
FileSpec isetfilespec(std::string_view file);
// The fragments selected by PARTS (fs_part flags), joined in order.
std::string igetfilespec(const FileSpec& fs, int parts);
inline std::string igetfilespec(std::string_view file, int parts) {
    return igetfilespec(isetfilespec(file), parts);
}
// Replaces the fragments selected by PARTS with those of NEW_PARTS.
void iputfilespec(FileSpec& fs, int parts, const FileSpec& new_parts);

// --- search ----------------------------------------------------------------

// What isearch does, combined with "|": what is sought (files, or directories
// when that flag is set) and how. A found directory ends with "/".
enum class SearchMode : unsigned {
    files = 1,       // existing files
    directories = 2, // existing directories
    parse = 4,       // only resolve the name: no existence check (wildcards are still matched)
    next = 8         // the next match of the listing of the previous call (NAME not looked at)
};
constexpr bool enable_flags(SearchMode) { return true; }

// Results of isearch.
namespace found {
inline constexpr int kNone = 0;    // nothing matches (or no further match)
inline constexpr int kMatch = 1;   // FOUND holds the (first / next) match
inline constexpr int kInvalid = 2; // an undefined logical name or a control character
inline constexpr int kTooLong = 3; // a fragment longer than 128 characters
} // namespace found
// Resolves NAME: a leading logical name "$NAME" is translated, a leading "~"
// stands for $HOME, a relative name is taken relative to the current working
// directory, "." fragments are dropped and ".." steps up one directory. When
// the last fragment holds "*" or "?" its directory is listed and the fragment
// matched against the entries in name order. FOUND receives the full name of
// the (first) match, or in parse mode the resolved name when nothing matched.
// Any name the file system accepts is searched for (blanks and non-ASCII
// letters included), except that a name whose leading logical name is not
// defined, or that holds a control character, is refused (kInvalid); the
// check is made after "$" and "~" are resolved and before the working
// directory is put in front. Wildcards in a directory fragment are taken
// literally. LISTING keeps the matches for the calls with SearchMode::next
// that walk them: a caller holds one for the walk, so that searches made
// meanwhile (an open resolves its name with a search) leave it alone.
struct SearchListing {
    std::vector<std::string> matches;
    std::size_t next = 0;
};
int isearch(SearchListing& listing, SearchMode mode, std::string_view name, std::string& found);
// The same with a listing of the call's own: the first match only.
int isearch(SearchMode mode, std::string_view name, std::string& found);
// Why isearch refuses NAME (kInvalid or kTooLong), in words for a message;
// empty when it does not.
std::string isearch_refusal(std::string_view name);
// Names (without directory) in DIR matching the wildcard PATTERN, in byte
// order of the names; only directories when DIRECTORIES, otherwise only what
// is not a directory. As with a plain directory listing, names beginning with
// "." are left out unless PATTERN itself begins with ".". A directory that
// cannot be read gives an empty list.
std::vector<std::string> bosfind(std::string_view dir, std::string_view pattern, bool directories);
// True when NAME matches the wildcard PATTERN ("*" any run, "?" one character).
bool wildcard_match(std::string_view pattern, std::string_view name);
// PATTERN with its "?" replaced by digits of the local time of day ("hhmmss"),
// right-aligned so that the seconds change first: one "?" takes the last digit
// of the seconds, six take all of "hhmmss", and any "?" beyond six become "0".
std::string iuniquename(std::string_view pattern);

} // namespace hv::util
