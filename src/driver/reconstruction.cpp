// The texts that name a reconstruction's kind on the console.
#include "driver/reconstruction.h"

namespace hv::driver {

// Returns a reference to one of two function-local statics, built on the first call and shared by
// every reconstruction of that kind, so the reference stays valid for the whole run.
const KindNames& Reconstruction::names() const {
    static const KindNames v{.map = "VMAP",
                             .nodata_code = "NoV",
                             .nodata_text = "no velocity IPS data",
                             .values = "velocity",
                             .arrays = "velocity",
                             .ratio_warning = "THE SUMMED VELOCITY RATIO IS NO LONGER CONVERGING"};
    static const KindNames d{.map = "DMAP",
                             .nodata_code = "NoG",
                             .nodata_text = "no G-level IPS data",
                             .values = "g-level",
                             .arrays = "density",
                             .ratio_warning = "THE SUMMED DENSITY RATIO IS NO LONGER CONVERGING"};
    // Any kind that is not velocity gets the density texts.
    return velocity() ? v : d;
}

} // namespace hv::driver
