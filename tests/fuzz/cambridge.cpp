// Cambridge daily g-level maps. The first byte of the input chooses the kind
// (even: unedited "g" map with its header, odd: edited "e" map); the rest is
// the map of 1990 October 16.
#include "reader_window.h"

#include "readers/cambridge.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    hv::fuzz::jdcar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hv::fuzz;
    if (size < 1) return 0;
    static auto day = std::make_unique<hv::readers::GDayMap>();
    constexpr int kMjd = 48180;
    const int iedit = data[0] % 2;
    put_file(iedit == 0 ? "g48180." : "e48180.dat", data + 1, size - 1);
    run([&](hv::util::Units& units) {
        int istat = 0;
        float xcmin = 0.0f, xcmax = 0.0f;
        std::string cstr;
        hv::readers::readg(units, workdir(), kNcar, jdcar(), kMjd, iedit, kRrs, 400.0f, 0.5f, istat,
                           xcmin, xcmax, *day, cstr, false);
    });
    return 0;
}
