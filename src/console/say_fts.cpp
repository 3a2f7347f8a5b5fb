// say_fts: CFITSIO error stack through say().
#include "console/say_fts.h"

#include "util/say.h"

#include <fitsio.h>

#include <string>

namespace hv::console {

void say_fts(std::string_view tag, std::string_view severity, int status) {
    // The status code is reported first, as an informational line.
    util::say("say_fts", "I", "<time>", ".#.#error code " + std::to_string(status));
    char message[FLEN_ERRMSG] = {};
    // Messages are popped until CFITSIO reports none or gives an empty one. The buffer is cleared
    // each pass so a message is never printed twice.
    while (fits_read_errmsg(message) != 0 && message[0] != '\0') {
        util::say("", "", "... fts", message);
        message[0] = '\0';
    }
    util::say(tag, severity, "fts", "end of error stack");
}

} // namespace hv::console
