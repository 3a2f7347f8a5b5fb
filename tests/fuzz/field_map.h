// One source-surface field map through a collection's list routine (which
// reads the map's time and source surface from inside the file) and its read
// routine.
#pragma once

#include "fuzz_support.h"

#include "bfield/mapfiles.h"

#include <vector>

namespace hv::fuzz {

inline void read_field_map(const bfield::BRoutines& routines, const std::string& name,
                           const std::uint8_t* data, std::size_t size) {
    static std::vector<float> z(bfield::NBINF);
    const std::string file = put_file(name, data, size);
    run([&](util::Units& units) {
        float t = 0.0f, xb = 0.0f, xe = 0.0f, rss = 0.0f, fscale = 0.0f;
        int nr = 0;
        routines.blist(units, file, 1757, t, xb, xe, nr, rss, fscale);
        int nlng = 0, nlat = 0;
        routines.bread(units, file, bfield::NBINF, z.data(), nlng, nlat);
    });
}

} // namespace hv::fuzz
