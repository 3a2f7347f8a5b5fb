// bopenfile: the open routine of the readers, with the file prompt, wildcard
// resolution and transparent decompression.
#include "console/openfile.h"

#include "console/prompts.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <cstdio>

namespace hv::console {

namespace {
constexpr std::string_view kTag = "bOpenFile";

// The last file opened would be offered as the default, but the symbol store
// keeps nothing, so in practice this is always "no default".
std::string default_file() {
    std::string value;
    std::string found;
    if (util::igetsymbol("DEF_FILE", value) > 0 &&
        util::isearch(util::SearchMode::files, value, found) == util::found::kMatch)
        return value;
    return "no default";
}

// An existing file: NAME must match exactly one file.
bool resolve_existing(std::string_view name, std::string& resolved) {
    util::SearchListing listing;
    if (util::isearch(listing, util::SearchMode::files, name, resolved) != util::found::kMatch)
        return false;
    std::string another;
    return util::isearch(listing, util::SearchMode::files | util::SearchMode::next, "", another) !=
           util::found::kMatch;
}

// A file to be made needs a literal name: a wildcard would either pick some
// existing file or become part of the new name.
bool resolve_new(std::string_view name, std::string& resolved) {
    if (name.find_first_of("*?") != std::string_view::npos) return false;
    const int result =
        util::isearch(util::SearchMode::parse | util::SearchMode::files, name, resolved);
    return result != util::found::kInvalid && result != util::found::kTooLong && !resolved.empty();
}

bool resolve(int iaction, std::string_view name, std::string& resolved) {
    if (iaction & util::opn::kNew) return resolve_new(name, resolved);
    if (iaction & util::opn::kUnknown)
        return resolve_existing(name, resolved) || resolve_new(name, resolved);
    return resolve_existing(name, resolved);
}
} // namespace

bool bopenfile(util::Units& units, int iaction, int& iu, std::string& cfile, int irecl) {
    iu = 0;
    const bool may_ask = (iaction & util::opn::kNoPrompt) == 0;
    std::string name(util::trimmed(cfile));
    if ((iaction & util::opn::kRequired) && name.empty())
        util::say(kTag, "W", "Try", "input requested, but no file specified");

    const char* word = (iaction & util::opn::kNew)       ? "NEW"
                       : (iaction & util::opn::kUnknown) ? "???"
                                                         : "OLD";
    std::string resolved;
    for (;;) {
        if (name.empty()) {
            if (!may_ask) return false;
            name = default_file();
            if (!askchar_or_eof(std::string(word) + " data file (0=STOP)", name)) {
                util::console_out() << '\n';
                util::say(kTag, "I", "StopPlay", "Exit");
                return false;
            }
            if (util::trimmed(name) == "0") return false;
        }
        if (resolve(iaction, name, resolved)) break;
        if (!may_ask) return false;
        name.clear();
    }

    std::string target = resolved;
    std::string copy;
    const bool unzipped = (iaction & util::opn::kNew) == 0 && util::iosgunzip(resolved, copy) == 1;
    if (unzipped) {
        // The decompression has said what went wrong, naming the ".gz" file.
        if (copy.empty()) return false;
        target = copy;
    }
    iu = units.iopenfile(iaction, target, irecl);
    if (iu == 0) {
        if (unzipped) std::remove(copy.c_str());
        return false;
    }
    if (unzipped) units.iscratchlun(iu);
    util::isetsymbol("DEF_FILE", resolved);
    cfile = resolved;
    return true;
}

} // namespace hv::console
