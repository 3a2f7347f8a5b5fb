// One IPS station file through the generic reader: the input is the station's
// file for 2000, read for the window of reader_window.h with the run's default
// limits.
#pragma once

#include "reader_window.h"

#include "readers/ips.h"
#include "tomography/obsset.h"

namespace hv::fuzz {

inline void read_station(const readers::IpsStation& station, const std::string& stem,
                         const std::uint8_t* data, std::size_t size) {
    static tomography::ObsSet obs(2000);
    put_file(stem + ".2000", data, size);
    const std::string tmpl = std::string(workdir()) + "/" + stem + ".????";
    run([&](util::Units& units) {
        readers::IpsTemplates templates;
        readers::readvipsn8(units, templates, station, tmpl, kNcar, jdcar(), kXcBeg, kXcEnd, kIcar,
                            0.0, kRrs, readers::IpsLimits{}, obs);
    });
}

} // namespace hv::fuzz
