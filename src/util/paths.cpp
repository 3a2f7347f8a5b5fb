// Path composition, the default directory, directory checks, file-name
// fragments and unique names from the time of day.
#include "util/paths.h"

#include "util/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace hv::util {

namespace {
// Skips leading blanks only; a string that is empty or all blanks gives an empty view, and
// anything else is passed on to trimmed.
std::string_view stripped(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return trimmed(s.substr(first));
}

// An empty string becomes "/", so a caller that wants "./" for a blank directory must supply it
// first, as ifilepath does.
void ensure_slash(std::string& dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
}
} // namespace

// Only a name beginning with "$" is looked up. The logical part runs up to the first "/" and keeps
// its "$", which igetlogical accepts.
std::string translate_logical_head(std::string_view name) {
    const auto n = stripped(name);
    if (n.starts_with('$')) {
        const auto slash = n.find('/');
        const auto logical = n.substr(0, slash);
        std::string value;
        // An undefined logical name leaves the name as it was, blanks stripped.
        if (igetlogical(logical, value) == 0) return std::string(n);
        if (slash == std::string_view::npos) return value;
        auto rest = n.substr(slash);
        // Avoids a doubled slash: with DATA set to "/d/", "$DATA/x" gives "/d/x" and not "/d//x".
        if (value.ends_with('/')) rest.remove_prefix(1);
        return value + std::string(rest);
    }
    return std::string(n);
}

std::string ifilepath(std::string_view dir, const std::vector<std::string>& subdirs,
                      std::string_view file) {
    // A blank DIR gives "./", so the path is relative to the working directory.
    std::string path = stripped(dir).empty() ? std::string("./") : translate_logical_head(dir);
    ensure_slash(path);
    for (const auto& sub : subdirs) {
        // Blank subdirectories are skipped, so they add no empty "//" fragment.
        if (stripped(sub).empty()) continue;
        path += translate_logical_head(sub);
        ensure_slash(path);
    }
    // FILE is appended with its blanks stripped, but no logical name in it is translated.
    path += stripped(file);
    return path;
}

std::string igetdefaultdir() { return "./"; }

bool icheckdirectory(std::string_view name) {
    if (stripped(name).empty()) return false;
    std::error_code ec;
    // The error_code overload turns a failing check, for example a missing path, into false
    // instead of an exception.
    return std::filesystem::is_directory(translate_logical_head(name), ec);
}

FileSpec isetfilespec(std::string_view file) {
    const auto f = stripped(file);
    FileSpec fspec;
    // Splits at the last "/" and then at the first "." after it. "a/b/file.tar.gz" gives "a/b/",
    // "file" and ".tar.gz". Without a "/" the directory stays empty, and without a "." the type
    // stays empty.
    const auto slash = f.rfind('/');
    const auto last = slash == std::string_view::npos ? f : f.substr(slash + 1);
    if (slash != std::string_view::npos) fspec.directory = std::string(f.substr(0, slash + 1));
    const auto dot = last.find('.');
    fspec.name = std::string(last.substr(0, dot));
    if (dot != std::string_view::npos) fspec.type = std::string(last.substr(dot));
    return fspec;
}

// The fragments always come out in the order directory, name, type, whatever the order of the
// flags in PARTS.
std::string igetfilespec(const FileSpec& fspec, int parts) {
    std::string out;
    if (parts & fs_part::kDirectory) out += fspec.directory;
    if (parts & fs_part::kName) out += fspec.name;
    if (parts & fs_part::kType) out += fspec.type;
    return out;
}

void iputfilespec(FileSpec& fspec, int parts, const FileSpec& new_parts) {
    if (parts & fs_part::kDirectory) fspec.directory = new_parts.directory;
    if (parts & fs_part::kName) fspec.name = new_parts.name;
    if (parts & fs_part::kType) fspec.type = new_parts.type;
}

std::string iuniquename(std::string_view pattern) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char hhmmss[16];
    std::snprintf(hhmmss, sizeof hhmmss, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);

    std::string name(pattern);
    const auto marks = static_cast<std::size_t>(std::count(name.begin(), name.end(), '?'));
    // More than six marks are padded with leading zeros. Eight marks give "00123456", and next
    // starts at 0.
    const std::string digits = std::string(marks > 6 ? marks - 6 : 0, '0') + hhmmss;
    std::size_t next = digits.size() - marks;
    for (auto& c : name)
        if (c == '?') c = digits[next++];
    return name;
}

} // namespace hv::util
