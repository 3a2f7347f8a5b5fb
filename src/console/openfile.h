// Interactive file opening for the readers: a name given or asked for,
// resolved with wildcards and logical names, ".gz" files read through a
// decompressed scratch copy.
#pragma once

#include "util/units.h"

#include <string>

namespace hv::console {

// Opens CFILE on a logical unit of UNITS with the opn:: flags of IACTION (see
// util/units.h). A blank CFILE, or a name that cannot be resolved, is asked for
// with "OLD data file (0=STOP)" ("NEW" for output, "???" when either will do)
// unless opn::kNoPrompt is set; the answer "0" gives up. An existing file must
// be matched by exactly one name. On success IU holds the unit, CFILE the full
// name of the file and the result is true; otherwise IU is 0.
bool bopenfile(util::Units& units, int iaction, int& iu, std::string& cfile, int irecl);

} // namespace hv::console
