// Pointing a logical name at the directory that holds a kind of data file
// (the Cambridge g-level maps use it for "$CAM").
#pragma once

#include <string>
#include <string_view>

namespace hv::console {

// Finds a directory holding files that match the wildcard PATTERN: first the
// translation of LOGICAL, then the default directory. MODE -2 only probes, in
// silence; MODE 2 probes and warns ("NoTrans") when the translation holds no
// such file; MODE 1 asks "Set <LOGICAL> directory (0=Exit)" until the
// directory given holds a matching file (the answer 0 ends the run). Returns
// true when a directory was found, DIRECTORY receiving it; it is also handed to
// isetlogical as the value of LOGICAL.
bool setlog2dir(int mode, std::string_view logical, std::string_view pattern,
                std::string& directory);

} // namespace hv::console
