// Reports a failed CFITSIO call: the status, each message on CFITSIO's error
// stack, and a closing line whose severity decides whether the run ends.
#pragma once

#include <string_view>

namespace hv::console {

void say_fts(std::string_view tag, std::string_view severity, int status);

} // namespace hv::console
