// Compressed field maps, read through their decompressed copy. The first byte
// of the input chooses the map inside (even: a text map, odd: a FITS map); the
// rest is the ".gz" file.
#include "field_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0)
        hv::fuzz::read_field_map(hv::bfield::BFIELD_ROUTINES[1], "wso1964_360.dat.gz", data + 1,
                                 size - 1);
    else
        hv::fuzz::read_field_map(hv::bfield::BFIELD_ROUTINES[2], "nso1964_360.fts.gz", data + 1,
                                 size - 1);
    return 0;
}
