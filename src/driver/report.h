// Progress lines of the main program on the console: plain text lines and
// free-format lines (the items in order, separated by blanks, numbers in a
// general form, logicals as T and F).
#pragma once

#include "util/freeline.h"

namespace hv::driver {

using util::free_item;
using util::freeline;
using util::putline;

} // namespace hv::driver
