// Proxy maps from $HOME/dat/proxy. The first byte of the input chooses the kind
// (bit 0: velocity or density) and the map's longitudes (1 to 64, from the
// other bits); the map has 10 latitudes. The rest is the file.
#include "fuzz_support.h"

#include "output/proxymap.h"

#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    std::filesystem::create_directories(std::string(hv::fuzz::workdir()) + "/dat/proxy");
    setenv("HOME", hv::fuzz::workdir(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hv::fuzz;
    if (size < 1) return 0;
    const auto kind =
        data[0] % 2 == 0 ? hv::output::ProxyKind::velocity : hv::output::ProxyKind::density;
    const int nlng = 1 + (data[0] >> 1) % 64;
    constexpr int kNlat = 10;
    static std::vector<float> map(64 * kNlat);
    put_file(kind == hv::output::ProxyKind::velocity ? "dat/proxy/v1964.600"
                                                     : "dat/proxy/d1964.600",
             data + 1, size - 1);
    run([&](hv::util::Units& units) {
        hv::output::ireadproxymapn(units, kind, 1964.6f, nlng, kNlat, map.data());
    });
    return 0;
}
