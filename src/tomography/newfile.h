// Result files of the reconstruction are opened as new files: a file that is
// already there is never overwritten, the run stops instead.
#pragma once

#include "util/units.h"

#include <string>
#include <string_view>

namespace hv::tomography {

// Opens NAME as a new sequential text file on a logical unit and returns the
// unit. When the file cannot be created – above all because a file of that name
// exists – the run stops through say (TAG, severity E, exit status 2) with a
// message that names the file.
int open_new_or_stop(util::Units& units, std::string_view tag, const std::string& name);

} // namespace hv::tomography
