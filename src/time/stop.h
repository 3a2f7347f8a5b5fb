// Direct stops of the low-level date and frame checks: the message alone on
// the console, then the end of the run.
#pragma once

#include <string_view>

namespace hv::time::detail {

// Writes MESSAGE as one line and ends the run with the error status (2), so a
// caller can tell the failure from a completed run.
[[noreturn]] void stop_direct(std::string_view message);

} // namespace hv::time::detail
