// The observation set: parallel arrays, one entry per observation, shared by
// the readers, the driver and the reconstruction. IPS lines of sight come
// first; in-situ hours follow them in the same arrays. The driver keeps one set
// for velocity observations and one for g-level/density observations.
#pragma once

#include "tomography/grid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hv::tomography {

struct ObsSet {
    explicit ObsSet(int capacity = NSMAX)
        : cfiles(capacity), srcrec(capacity), src(capacity), iyrf(capacity), irec(capacity),
          iyrs(capacity), doys8(capacity), dist(capacity), xls(capacity), xll(capacity),
          xdl(capacity), xce(capacity), xe(capacity), xc(capacity), yl(capacity), vobs(capacity),
          gobs(capacity), ixp(capacity), iyp(capacity), imjd(capacity) {}

    int capacity() const { return static_cast<int>(src.size()); }

    // Index n of every array is observation n (0-based storage: element n-1).
    std::vector<std::string> cfiles; // name and type of the file of the record (11 characters)
    std::vector<std::string> srcrec; // the record as read, re-written in the station's format
    std::vector<std::string> src;    // source name (9 characters)
    std::vector<std::int32_t> iyrf;  // year in the file's name
    std::vector<std::int32_t> irec;  // 1-based line number of the record in its file
    std::vector<std::int32_t> iyrs;  // year of the observation
    std::vector<double> doys8;       // day of year with fraction
    std::vector<float> dist;         // Earth-Sun distance, AU
    std::vector<float> xls;          // geocentric ecliptic longitude of the Sun, degrees
    std::vector<float> xll;          // ecliptic longitude of the source direction minus the Sun's
    std::vector<float> xdl;          // ecliptic latitude of the source direction
    std::vector<float> xce;          // table-relative Carrington variable of the observation time
    std::vector<float> xe;           // signed elongation, degrees
    std::vector<float> xc;   // table-relative Carrington variable traced to the source surface
    std::vector<float> yl;   // heliographic latitude of the point of closest approach
    std::vector<float> vobs; // velocity, km/s (VOBS; VVOBS of the g-level set)
    std::vector<float> gobs; // g-value, or in-situ density scaled to 1 AU (GGOBS)
    // Cambridge daily maps store the map cell instead of file year and record.
    std::vector<std::int32_t> ixp;  // time index of the cell (IXPG)
    std::vector<std::int32_t> iyp;  // declination index of the cell (IYPG)
    std::vector<std::int32_t> imjd; // MJD of the day's map (IMJDG)
};

} // namespace hv::tomography
