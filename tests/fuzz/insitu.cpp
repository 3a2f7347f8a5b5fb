// The in-situ hourly-average readers. The first byte of the input chooses one
// of the eight readers (ACE level 0 and 2, Wind, CELIAS; velocity or density);
// the rest is its yearly file for 2000.
#include "reader_window.h"

#include "readers/insitu.h"
#include "tomography/obsset.h"

namespace {

using VReader = void (*)(hv::util::Units&, std::string_view, int, const double*, float, float,
                         float, float, int, float, int, int, int&, hv::tomography::ObsSet&);
using DReader = void (*)(hv::util::Units&, std::string_view, int, const double*, float, float,
                         float, float, int, float, int, int, int, int&, hv::tomography::ObsSet&);

constexpr VReader kVelocity[] = {hv::readers::readace8_v, hv::readers::readace28_v,
                                 hv::readers::readwind8_v, hv::readers::readcelias8_v};
constexpr DReader kDensity[] = {hv::readers::readace8_d, hv::readers::readace28_d,
                                hv::readers::readwind8_d, hv::readers::readcelias8_d};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    hv::fuzz::jdcar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hv::fuzz;
    if (size < 1) return 0;
    static hv::tomography::ObsSet set(3000);
    const int pick = data[0] % 8;
    put_file("sc2000.dat", data + 1, size - 1);
    const std::string tmpl = std::string(workdir()) + "/sc????.dat";
    // Part of the set is taken by IPS entries before the in-situ hours.
    const int nl = 100;
    int nin = 0;
    run([&](hv::util::Units& units) {
        if (pick < 4)
            kVelocity[pick](units, tmpl, kNcar, jdcar(), kXcBeg, kXcEnd, 1500.0f, 150.0f, kIcar,
                            kRrs, 2000, nl, nin, set);
        else
            kDensity[pick - 4](units, tmpl, kNcar, jdcar(), kXcBeg, kXcEnd, 1500.0f, 150.0f, kIcar,
                               kRrs, 2000, 2000, nl, nin, set);
    });
    return 0;
}
