// The collections of source-surface field maps named on the command line:
// "wso" (one map per Carrington rotation), "wso_noaa" and "nso_noaa" (maps
// named by rotation and end longitude). Their file templates (CWILD) are kept
// in the run's FieldMaps and read by the field-map stage.
#pragma once

#include "bfield/maptimes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace hv::bfield {

// Looks up each collection's key among the NARG command-line entries CVAR
// (foreignfile, blank when the key is absent), stores the templates in
// MAPS.cwild and reports each one found ("BField_Choose", "I", key, "maps in <template
// in short form>"). True when at least one collection was named.
bool bfield_choose(FieldMaps& maps, int narg, const std::vector<std::string>& cvar);

// CWILD(ISOURCE), ISOURCE = 1..3: the file template of a collection, blank when
// it was not named (or ISOURCE is not a collection).
const std::string& bfield_cwild(const FieldMaps& maps, int isource);

} // namespace hv::bfield
