// Ooty IPS files through the generic IPS reader.
#include "ips_station.h"

#include "readers/ooty.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    hv::fuzz::jdcar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hv::fuzz::read_station(hv::readers::kOoty, "ooty", data, size);
    return 0;
}
