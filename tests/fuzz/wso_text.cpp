// Text field maps ("CT" records, an optional "OBSTIME=" line before them) as
// the WSO collection made by NOAA lists and reads them.
#include "field_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hv::fuzz::read_field_map(hv::bfield::BFIELD_ROUTINES[1], "wso1964_360.dat", data, size);
    return 0;
}
