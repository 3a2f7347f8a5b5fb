// Pointing a logical name at the directory that holds a kind of data file
// (the Cambridge g-level maps use it for "$CAM").
#pragma once

#include <string>
#include <string_view>

namespace hv::console {

// What setlog2dir does when it looks for the directory.
enum class LogDirMode : int {
    ask_until_found = 1, // probe, then ask for the directory until one holds a matching file
    probe_and_warn = 2,  // probe, report, and warn when the translation holds no matching file
    probe_quietly = -2,  // probe in silence
};

// Finds a directory holding files that match the wildcard PATTERN: first the
// translation of LOGICAL, then the default directory. probe_quietly only
// probes, in silence; probe_and_warn probes and warns ("NoTrans") when the
// translation holds no such file; ask_until_found asks "Set <LOGICAL>
// directory (0=Exit)" until the directory given holds a matching file (the
// answer 0 ends the run). Returns true when a directory was found, DIRECTORY
// receiving it; it is also handed to isetlogical as the value of LOGICAL.
bool setlog2dir(LogDirMode mode, std::string_view logical, std::string_view pattern,
                std::string& directory);

} // namespace hv::console
