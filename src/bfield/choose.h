// The collections of source-surface field maps named on the command line:
// "wso" (one map per Carrington rotation), "wso_noaa" and "nso_noaa" (maps
// named by rotation and end longitude). Their file templates (CWILD) are kept
// for the whole run and read by the field-map stage.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace hv::bfield {

inline constexpr int NBSOURCE = 3;
// Command-line keys of the collections 1, 2, 3.
inline constexpr std::array<std::string_view, NBSOURCE> BFIELD_KEYS = {"wso", "wso_noaa",
                                                                       "nso_noaa"};

// Looks up each collection's key among the NARG command-line entries CVAR
// (foreignfile, blank when the key is absent), stores the templates in CWILD
// and reports each one found ("BField_Choose", "I", key, "maps in <template
// in short form>"). True when at least one collection was named.
bool bfield_choose(int narg, const std::vector<std::string>& cvar);

// CWILD(ISOURCE), ISOURCE = 1..3: the file template of a collection, blank when
// it was not named (or ISOURCE is not a collection).
const std::string& bfield_cwild(int isource);

} // namespace hv::bfield
