// Direct stops with their own message.
#include "time/stop.h"

#include "util/say.h"

namespace hv::time::detail {

void stop_direct(std::string_view message) {
    hv::util::console_out() << message << '\n';
    hv::util::osexit(2);
}

} // namespace hv::time::detail
