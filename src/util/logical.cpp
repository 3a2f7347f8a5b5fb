// Logical names from the environment, their reverse, and the empty symbol store.
#include "util/paths.h"

#include "util/say.h"
#include "util/text.h"

#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace hv::util {

namespace {
constexpr std::size_t kMaxListed = 100;

// Resets the listing and snapshots the environment as name/value pairs, skipping entries with no
// '=' or an empty name. Past 100 entries it prints a notice and stops, so later variables are
// never listed.
void collect_environment(LogicalListing& listing) {
    listing = {};
    listing.active = true;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq == nullptr || eq == *e) continue;
        if (listing.entries.size() == kMaxListed) {
            console_out() << "iGetLogical, not all env vars processed\n";
            break;
        }
        listing.entries.emplace_back(std::string(*e, static_cast<std::size_t>(eq - *e)),
                                     std::string(eq + 1));
    }
}
} // namespace

// Each call uses a fresh listing, so "#next_name#" through this overload always yields the first
// environment entry, or 0 when there is none. Iterating needs the listing overload.
int igetlogical(std::string_view name, std::string& value, std::string* next_name) {
    LogicalListing own;
    return igetlogical(own, name, value, next_name);
}

int igetlogical(LogicalListing& listing, std::string_view name, std::string& value,
                std::string* next_name) {
    auto n = trimmed(name);
    // Walks the snapshot one entry per call and returns the value's length. Once exhausted, it
    // resets the listing and returns 0, so the following call starts over.
    if (n == "#next_name#") {
        if (!listing.active) collect_environment(listing);
        if (listing.next < listing.entries.size()) {
            const auto& [k, v] = listing.entries[listing.next++];
            if (next_name) *next_name = k;
            value = v;
            return static_cast<int>(value.size());
        }
        listing = {}; // exhausted: the next call starts a new listing
        if (next_name) next_name->clear();
        value.clear();
        return 0;
    }
    // Other names may carry a leading '$'. A name that is empty after that gives 0 and an empty
    // value.
    if (!n.empty() && n.front() == '$') n.remove_prefix(1);
    value.clear();
    if (n.empty()) return 0;
    const char* v = std::getenv(std::string(n).c_str());
    if (v != nullptr) value = v;
    return static_cast<int>(itrim(value));
}

// Replaces the longest environment value that is a whole-directory prefix of PATH with "$" and its
// name: with HOME=/home/u, "/home/u/data" becomes "$HOME/data". On equal lengths the first
// variable found wins; no match returns PATH unchanged.
std::string ihidelogical(std::string_view path) {
    std::string_view best_name;
    std::size_t best_len = 0;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq == nullptr || eq == *e) continue;
        std::string_view value(eq + 1);
        // A value of one character ("/") would claim every absolute path.
        if (value.size() < 2 || value.size() <= best_len || !path.starts_with(value)) continue;
        // Only whole directories: "/root" must not shorten "/rootfs/x".
        if (value.back() != '/' && path.size() > value.size() && path[value.size()] != '/')
            continue;
        best_name = std::string_view(*e, static_cast<std::size_t>(eq - *e));
        best_len = value.size();
    }
    if (best_len == 0) return std::string(path);
    std::string shortened;
    shortened.reserve(1 + best_name.size() + path.size() - best_len);
    shortened.append("$").append(best_name).append(path.substr(best_len));
    return shortened;
}

// The symbol store is empty: lookups clear VALUE and give 0, and the setters and deleters below do
// nothing but return 0.
int igetsymbol(std::string_view, std::string& value) {
    value.clear();
    return 0;
}
int isetsymbol(std::string_view, std::string_view) { return 0; }
int ideletesymbol(std::string_view) { return 0; }
int isetlogical(std::string_view, std::string_view, std::string_view) { return 0; }
int ideletelogical(std::string_view, std::string_view) { return 0; }

} // namespace hv::util
