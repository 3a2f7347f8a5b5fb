// Opening the result files of the reconstruction as new files.
#include "tomography/newfile.h"

#include "util/say.h"
#include "util/units.h"

#include <filesystem>
#include <system_error>

namespace hv::tomography {

int open_new_or_stop(util::Units& units, std::string_view tag, const std::string& name) {
    const int iu = units.iopenfile(util::opn::kNew, name, 0);
    if (iu != 0) return iu;
    std::error_code ec;
    if (std::filesystem::exists(name, ec))
        util::say(tag, "E", "NoNew", "file exists, not overwritten: " + name);
    else
        util::say(tag, "E", "NoNew", "cannot create file " + name);
    return 0; // not reached: severity E ends the run
}

} // namespace hv::tomography
