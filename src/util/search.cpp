// File search with wildcards: name resolution, the directory listing behind it
// and the matching of "*" and "?".
#include "util/paths.h"

#include "util/text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace hv::util {

namespace {
// A path part longer than this makes isearch answer found::kTooLong.
constexpr std::size_t kMaxFragment = 128;

// A leading or trailing slash yields an empty part, so "/a/b" gives "", "a", "b" and "/a/" gives
// "", "a", "". An empty path gives one empty part.
std::vector<std::string> split_fragments(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A name holds only what a file system allows (any byte but NUL); control
// characters are refused all the same: in a name they are nearly always a
// slip, such as the carriage return of a line edited elsewhere, and they
// would make the name unreadable in every message.
bool has_control(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// NAME after its logical name and "~" are resolved.
std::string resolve_head(std::string_view name) {
    // "~" is replaced by HOME only when igetlogical returns a positive count. Otherwise the name
    // stays relative and is later joined to the current directory.
    std::string resolved = translate_logical_head(name);
    if (resolved == "~" || resolved.starts_with("~/")) {
        std::string home;
        if (igetlogical("HOME", home) > 0) resolved.replace(0, 1, home);
    }
    return resolved;
}

bool fragment_too_long(std::string_view path) {
    for (const auto& fragment : split_fragments(path))
        if (fragment.size() > kMaxFragment) return true;
    return false;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

int finish(int result, std::string_view first, std::string& found) {
    found = std::string(first);
    return result;
}
} // namespace

// Matching is case-sensitive and covers the whole name. On a mismatch the last "*" takes one more
// character of the name and matching resumes after it. For "*.txt" against "a.txt", the star first
// takes nothing, then "a", and ".txt" then matches.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Names starting with "." are listed only when the pattern itself starts with ".". A directory
// that cannot be opened, or an error while listing, gives an empty list, dropping any names
// already found. An entry whose kind cannot be read counts as not a directory.
std::vector<std::string> bosfind(std::string_view dir, std::string_view pattern, bool directories) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const std::string where = dir.empty() ? std::string(".") : std::string(dir);
    std::error_code ec;
    fs::directory_iterator it(where, ec);
    if (ec) return names;
    const bool show_hidden = pattern.starts_with('.');
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return {};
        std::string entry = it->path().filename().string();
        if (entry.starts_with('.') && !show_hidden) continue;
        if (!wildcard_match(pattern, entry)) continue;
        std::error_code kind;
        if (it->is_directory(kind) != directories) continue;
        names.push_back(std::move(entry));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The listing lives only for this call, so it cannot be continued with SearchMode::next.
int isearch(SearchMode mode, std::string_view name, std::string& found) {
    SearchListing own;
    return isearch(own, mode, name, found);
}

int isearch(SearchListing& listing, SearchMode mode, std::string_view name, std::string& found) {
    namespace fs = std::filesystem;
    // A "next" call ignores NAME and only hands out the stored matches in turn.
    if (has(mode, SearchMode::next)) {
        if (listing.next < listing.matches.size())
            return finish(found::kMatch, listing.matches[listing.next++], found);
        return finish(found::kNone, {}, found);
    }
    // Clearing the listing keeps matches of an earlier search from being handed out by later
    // "next" calls.
    listing = {};
    const bool parse = has(mode, SearchMode::parse);
    const bool directories = has(mode, SearchMode::directories);

    std::string resolved = resolve_head(name);
    if (resolved.empty()) return finish(found::kNone, {}, found);
    // A logical name left untranslated is not defined.
    if (resolved.starts_with('$') || has_control(resolved))
        return finish(found::kInvalid, {}, found);

    if (!resolved.starts_with('/')) {
        std::error_code ec;
        const auto cwd = fs::current_path(ec);
        if (ec) return finish(found::kNone, {}, found);
        resolved = cwd.string() + "/" + resolved;
    }
    std::vector<std::string> kept;
    // The length check comes before the part is dropped, so even a part removed by ".." is refused
    // when too long. A ".." at the root stays at the root.
    for (auto& fragment : split_fragments(resolved)) {
        if (fragment.size() > kMaxFragment) return finish(found::kTooLong, {}, found);
        if (fragment.empty() || fragment == ".") continue;
        if (fragment == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(fragment));
    }

    std::string dir = "/";
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) dir += kept[k] + "/";
    const std::string dir_mark = directories ? "/" : "";
    // No parts are left only for "/" itself or for names such as "/..".
    if (kept.empty()) { // the root directory itself
        if (directories || parse) return finish(found::kMatch, "/", found);
        return finish(found::kNone, {}, found);
    }
    const std::string& last = kept.back();

    if (has_wildcard(last)) {
        for (const auto& entry : bosfind(dir, last, directories))
            listing.matches.push_back(dir + entry + dir_mark);
        if (listing.matches.empty())
            return finish(found::kNone, parse ? dir + last : std::string(), found);
        // The first match is returned now, so the next "next" call starts at the second.
        listing.next = 1;
        return finish(found::kMatch, listing.matches.front(), found);
    }

    const std::string full = dir + last;
    // Parse mode takes the name without checking that it exists.
    if (!parse) {
        std::error_code ec;
        const auto status = fs::status(full, ec);
        const bool exists = !ec && fs::exists(status);
        if (!exists || fs::is_directory(status) != directories)
            return finish(found::kNone, {}, found);
    }
    listing.matches.push_back(full + dir_mark);
    listing.next = 1;
    return finish(found::kMatch, listing.matches.front(), found);
}

// Gives the reason text for the refusals isearch reports, in the same order of checks, or an empty
// string when none applies.
std::string isearch_refusal(std::string_view name) {
    const std::string resolved = resolve_head(name);
    if (resolved.starts_with('$'))
        return "logical name " + resolved.substr(0, resolved.find('/')) + " is not defined";
    if (has_control(resolved)) return "the name holds a control character";
    if (fragment_too_long(resolved)) return "a part of the name is longer than 128 characters";
    return {};
}

} // namespace hv::util
