// FITS field maps (keywords CARROT, CARRLONG, STEPLONG, OBSTIME, RSS and a 2-D
// image) as the NSO collection made by NOAA lists and reads them.
#include "field_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hv::fuzz::read_field_map(hv::bfield::BFIELD_ROUTINES[2], "nso1964_360.fts", data, size);
    return 0;
}
