// bfield_choose and the collections' file templates.
#include "bfield/choose.h"

#include "console/cmdline.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

namespace hv::bfield {

bool bfield_choose(FieldMaps& maps, int narg, const std::vector<std::string>& cvar) {
    bool any = false;
    for (int k = 0; k < NBSOURCE; ++k) {
        const std::string_view key = BFIELD_KEYS[static_cast<std::size_t>(k)];
        // -NARG-1: a blank template when the key is absent, no default location.
        auto& t = maps.cwild[static_cast<std::size_t>(k)];
        t = console::foreignfile(-narg - 1, cvar, key);
        if (util::itrim(t) == 0) continue;
        any = true;
        util::say("BField_Choose", "I", key, "maps in " + util::ihidelogical(t));
    }
    return any;
}

const std::string& bfield_cwild(const FieldMaps& maps, int isource) {
    static const std::string blank;
    if (isource < 1 || isource > NBSOURCE) return blank;
    return maps.cwild[static_cast<std::size_t>(isource - 1)];
}

} // namespace hv::bfield
