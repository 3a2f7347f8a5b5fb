// setlog2dir: probing the translation of a logical name and the default
// directory for matching files, and asking for the directory when neither
// holds any.
#include "console/logdir.h"

#include "console/prompts.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

#include <filesystem>

namespace hv::console {

namespace {
constexpr std::string_view kTag = "SetLog2Dir";

bool holds_matching_file(std::string_view dir, std::string_view pattern) {
    std::string path(util::trimmed(dir));
    // A slash is added only when missing, so "dir" and "dir/" give the same search path.
    if (!path.empty() && path.back() != '/') path += '/';
    path += util::trimmed(pattern);
    std::string found;
    return util::isearch(util::SearchMode::files, path, found) == util::found::kMatch;
}

bool same_directory(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Any error while comparing, such as a missing path, counts as different directories.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}
} // namespace

bool setlog2dir(LogDirMode mode, std::string_view logical, std::string_view pattern,
                std::string& directory) {
    const std::string name(util::trimmed(logical));
    const std::string pat(util::trimmed(pattern));
    const bool quiet = mode == LogDirMode::probe_quietly;
    // Only messages sent through report are silenced; the NoTrans warning and the exit message are
    // written directly.
    auto report = [&](std::string_view severity, std::string_view code, const std::string& text) {
        if (!quiet) util::say(kTag, severity, code, text);
    };

    std::string translation;
    const bool translated = util::igetlogical(name, translation) > 0;
    const std::string here = util::igetdefaultdir();
    const bool in_logical = translated && holds_matching_file(translation, pat);
    // When the translation is the default directory itself, the files are counted once, under the
    // logical name, so "both" is not reported.
    const bool in_default =
        holds_matching_file(here, pat) && !(in_logical && same_directory(translation, here));

    // Warns only when the logical name has a translation that holds no matching file; a name
    // without any translation gives no warning.
    if (mode == LogDirMode::probe_and_warn && translated && !in_logical)
        util::say(kTag, "W", "NoTrans", "no translation for logical name " + name);

    bool found = true;
    if (in_logical && in_default) {
        report("I", "Found", name + " and default directory#both contain files matching " + pat);
        // With matches in both places, the translation is preferred.
        directory = translation;
    } else if (in_logical) {
        report("I", "Found", name + " contains files matching " + pat);
        directory = translation;
    } else if (in_default) {
        if (translated) {
            // The translation points elsewhere; the files are here.
            util::ideletelogical(name);
            report("W", "Undef", name + ": logical has been undefined");
        }
        report("I", "Found", here + " contains files matching " + pat);
        directory = here;
    } else if (mode == LogDirMode::ask_until_found) {
        // "$EXIT=0" makes the answer 0 come back (a directory check alone would
        // reject it) and shows the question as "Set <name> directory (0=Exit)".
        const std::string question = "Set " + name + " directory$dir$EXIT=0";
        // The first answer offered is the translation, or the default directory when the name has
        // none.
        std::string answer = translated ? translation : here;
        for (;;) {
            askchar(question, answer);
            if (answer == "0") {
                util::say(kTag, "I", "StopPlay", "Exit");
                // Leaving here skips the isetlogical call, so the logical name is left as it was.
                return false;
            }
            if (holds_matching_file(answer, pat)) break;
        }
        report("I", "Found", answer + " contains files matching " + pat);
        directory = answer;
    } else {
        found = false;
    }
    // The name is set even when it already held this translation, and only in the process table.
    if (found) util::isetlogical(name, directory, "PROCESS");
    return found;
}

} // namespace hv::console
