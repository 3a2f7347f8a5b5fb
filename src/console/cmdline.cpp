// Command-line entries and switches, the entry for a key, and file templates
// built from short file descriptions.
#include "console/cmdline.h"

#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>

namespace hv::console {

using util::say;
using util::trimmed;

namespace {
// Keys longer than this are cut before the "key=" forms are built, so only their first 20
// characters are matched.
constexpr std::size_t kKeyMax = 20;    // CKEYLO / CKEYHI
constexpr std::size_t kWildMax = 20;   // "?" a counted wildcard can give
constexpr std::size_t kSubdirMax = 8;  // subdirectories of a description
constexpr std::size_t kSubdirLen = 20; // characters of one subdirectory name

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The file part with its counted wildcards "(n)" (or "[n]") replaced: n "?"
// for n >= 1, "*" for 0, nothing for n < 0 or when no number is given.
std::string expand_counts(std::string file) {
    // Any "(" or ")" in the file part selects round brackets as the counter marks; only without
    // them are square brackets taken, so one name never mixes both kinds.
    const bool round = file.find_first_of("()") != std::string::npos;
    const char open = round ? '(' : '[';
    const char close = round ? ')' : ']';
    for (;;) {
        const auto o = file.find(open);
        const auto c = file.find(close);
        // The loop ends when either mark is missing, when the close comes before the open, or when
        // nothing lies between them, so "()" stays in the name as it stands.
        if (o == std::string::npos || c == std::string::npos || c < o + 2) break;
        std::string replacement;
        const auto numbers = util::scan_numbers(std::string_view(file).substr(o + 1, c - o - 1));
        if (!numbers.empty()) {
            const long n = std::lround(static_cast<float>(numbers.front().value));
            if (n >= 1)
                replacement.assign(std::min<std::size_t>(static_cast<std::size_t>(n), kWildMax),
                                   '?');
            else if (n == 0)
                replacement = "*";
        }
        // The replacement holds no bracket, so each pass removes one pair and the loop always
        // ends.
        file.replace(o, c - o + 1, replacement);
    }
    return file;
}
} // namespace

std::vector<std::string> process_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
    return args;
}

int iosgetforeign(const std::vector<std::string>& args, int& l, std::string& cstr) {
    cstr.clear();
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k > 0) cstr += ' ';
        cstr += trimmed(args[k]);
        // Joining stops once the limit is reached; the cut below then trims the last piece to
        // exactly kCommandLineMax.
        if (cstr.size() >= kCommandLineMax) break;
    }
    if (cstr.size() > kCommandLineMax) cstr.resize(kCommandLineMax);
    cstr.resize(util::itrim(cstr));
    l = static_cast<int>(cstr.size());
    return l > 0 ? 1 : 0;
}

int foreignarg(const std::vector<std::string>& args, char cdelim, std::vector<std::string>& cvar,
               std::string& carg) {
    // "quiet" must be read before the entries are cleared just below.
    const bool quiet = !cvar.empty() && trimmed(cvar.front()) == "quiet";
    for (auto& v : cvar) v.clear();
    carg.clear();

    std::string line;
    int length = 0;
    if (iosgetforeign(args, length, line) == 0) return 0;

    auto separator = [&](char c) { return c == cdelim || c == ' ' || c == '-'; };
    auto next_separator = [&](std::size_t from) {
        while (from < line.size() && !separator(line[from])) ++from;
        return from; // line.size() when there is none
    };

    std::size_t count = 0;
    bool is_switch = false;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t e = next_separator(i);
        // A separator followed by a digit is swallowed into the entry ("x=-5" stays whole), and
        // "--" is collapsed to one "-" and scanning goes on, so "a--b" gives the entry "a-b".
        while (e + 1 < line.size()) {
            if (line[e] == '-' && line[e + 1] == '-') {
                line.erase(e + 1, 1); // "--" is a literal "-"
            } else if (!is_digit(line[e + 1])) {
                break;
            }
            e = next_separator(e + 1);
        }
        // An empty piece means the scan stands on a separator; only a "-" starts a switch, and a
        // blank clears the flag, so "- x" gives the entry "x", not a switch.
        if (e == i) {
            is_switch = line[e] == '-';
            i = e + 1;
            continue;
        }
        if (!is_switch) {
            // Entries past CVAR's capacity are neither stored nor counted; each is cut to
            // kEntryMax characters.
            if (count < cvar.size()) cvar[count++] = line.substr(i, std::min(e - i, kEntryMax));
        } else {
            const auto room = kSwitchMax - std::min(carg.size(), kSwitchMax);
            // Starting at i - 1 keeps the leading "-", and room caps the whole switch text at
            // kSwitchMax, so "-x -y" gives CARG "-x-y".
            carg += line.substr(i - 1, std::min(e - i + 1, room));
            is_switch = false;
        }
        // A piece ended by "-" restarts at that "-" so it opens a switch: "a=1-x" gives entry
        // "a=1" and switch "-x".
        i = e < line.size() && line[e] == '-' ? e : e + 1;
    }

    if (!quiet && (count > 0 || !carg.empty())) {
        say("ForeignArg", "I", "=", "========");
        for (std::size_t k = 0; k < count; ++k)
            say("ForeignArg", "I", "Arg " + util::int2str(static_cast<int>(k + 1)), cvar[k]);
        if (!carg.empty()) say("ForeignArg", "I", "key", carg);
        say("ForeignArg", "I", "=", "========");
    }
    return static_cast<int>(count);
}

std::string foreignfile(int n, const std::vector<std::string>& cvar, std::string_view key) {
    const auto k = trimmed(key).substr(0, kKeyMax);
    const std::string lo = util::lower(k) + "=";
    const std::string hi = util::upper(k) + "=";
    // A negative N encodes N = -n - 1 entries and asks for a blank result when the key is missing:
    // n = -3 scans 2 entries.
    const auto entries =
        std::min<std::size_t>(static_cast<std::size_t>(n >= 0 ? n : -1 - n), cvar.size());

    // Only at the start of an entry: "swace=..." must not be taken for "ace".
    bool found = false;
    std::string description;
    // The loop does not stop at a match, so the last matching entry wins.
    for (std::size_t i = 0; i < entries; ++i) {
        const auto entry = trimmed(cvar[i]);
        if (entry.starts_with(lo) || entry.starts_with(hi)) {
            found = true;
            // lo and hi have the same length, so one offset strips either form of "key=".
            description = std::string(entry.substr(lo.size()));
        }
    }
    if (!found) {
        if (n < 0) return {};
        description = util::lower(k) + ",,daily";
    }
    return fileselection(description);
}

std::string fileselection(std::string_view name) {
    const auto desc = trimmed(name);
    if (desc.empty()) say("FileSelection", "E", "Missing", "file info");
    // A description that already holds a wildcard is used verbatim, without expansion, directory
    // defaults or the directory check.
    if (desc.find_first_of("*?") != std::string_view::npos) return std::string(desc);

    std::string file, dir;
    if (const auto comma = desc.find(','); comma != std::string_view::npos) {
        file = desc.substr(0, comma);
        dir = desc.substr(comma + 1);
    } else {
        const auto fspec = util::isetfilespec(desc);
        file = util::igetfilespec(fspec, util::fs_part::kNameType);
        dir = util::igetfilespec(fspec, util::fs_part::kDirectory);
    }
    if (trimmed(file).empty()) say("FileSelection", "E", desc, "invalid file info");

    file = expand_counts(file);
    const auto dot = file.find('.');
    if (file.find('?') == std::string::npos) file += dot == std::string::npos ? ".????" : "????";

    if (trimmed(dir).empty() || dir.front() == ',') {
        const auto type_dot = file.find('.');
        const std::string stem = file.substr(0, type_dot);
        const std::string type =
            type_dot == std::string::npos ? std::string() : file.substr(type_dot + 1);
        if (!stem.starts_with('?'))
            dir = "$DAT," + stem.substr(0, stem.find('?')) + dir;
        else if (!type.starts_with('?'))
            dir = "$DAT," + type.substr(0, type.find('?')) + dir;
        else
            dir = "$DAT" + dir;
    }

    std::vector<std::string> subdirs;
    const auto first = dir.find(',');
    std::string top = dir.substr(0, first);
    // At most kSubdirMax pieces are kept; blank pieces such as those from ",," are skipped, and
    // each is cut to kSubdirLen characters.
    for (auto start = first; start != std::string::npos && subdirs.size() < kSubdirMax;) {
        const auto end = dir.find(',', start + 1);
        const auto piece =
            dir.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (!trimmed(piece).empty())
            subdirs.push_back(std::string(trimmed(piece)).substr(0, kSubdirLen));
        start = end;
    }
    std::string translated;
    // Only the top level is translated; subdirectories are taken literally.
    if (util::igetlogical(top, translated) > 0) top = translated;
    const std::string path = util::ifilepath(top, subdirs, "");
    if (!util::icheckdirectory(path)) say("FileSelection", "E", path, "non-existent directory");
    return util::ifilepath(path, {}, file);
}

} // namespace hv::console
