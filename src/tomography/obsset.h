// The observation set: parallel arrays, one entry per observation, shared by
// the readers, the driver and the reconstruction. IPS lines of sight come
// first; in-situ hours follow them in the same arrays. The driver keeps one set
// for velocity observations and one for g-level/density observations.
#pragma once

#include "tomography/grid.h"
#include "util/array.h"

#include <cstdint>
#include <string>

namespace hv::tomography {

// Observation n of a run is element n of every column (1-based, as the
// reconstruction's per-observation results and flags are).
template <class T> using ObsColumn = util::Array<T, 1>;

struct ObsSet {
    explicit ObsSet(int capacity = NSMAX)
        : cfiles(capacity), srcrec(capacity), src(capacity), iyrf(capacity), irec(capacity),
          iyrs(capacity), doys8(capacity), dist(capacity), xls(capacity), xll(capacity),
          xdl(capacity), xce(capacity), xe(capacity), xc(capacity), yl(capacity), vobs(capacity),
          gobs(capacity), ixp(capacity), iyp(capacity), imjd(capacity) {}

    int capacity() const { return static_cast<int>(src.size()); }

    ObsColumn<std::string> cfiles; // name and type of the file of the record (11 characters)
    ObsColumn<std::string> srcrec; // the record as read, re-written in the station's format
    ObsColumn<std::string> src;    // source name (9 characters)
    ObsColumn<std::int32_t> iyrf;  // year in the file's name
    ObsColumn<std::int32_t> irec;  // 1-based line number of the record in its file
    ObsColumn<std::int32_t> iyrs;  // year of the observation
    ObsColumn<double> doys8;       // day of year with fraction
    ObsColumn<float> dist;         // Earth-Sun distance, AU
    ObsColumn<float> xls;          // geocentric ecliptic longitude of the Sun, degrees
    ObsColumn<float> xll;          // ecliptic longitude of the source direction minus the Sun's
    ObsColumn<float> xdl;          // ecliptic latitude of the source direction
    ObsColumn<float> xce;          // table-relative Carrington variable of the observation time
    ObsColumn<float> xe;           // signed elongation, degrees
    ObsColumn<float> xc;   // table-relative Carrington variable traced to the source surface
    ObsColumn<float> yl;   // heliographic latitude of the point of closest approach
    ObsColumn<float> vobs; // velocity, km/s (VOBS; VVOBS of the g-level set)
    ObsColumn<float> gobs; // g-value, or in-situ density scaled to 1 AU (GGOBS)
    // Cambridge daily maps store the map cell instead of file year and record.
    ObsColumn<std::int32_t> ixp;  // time index of the cell (IXPG)
    ObsColumn<std::int32_t> iyp;  // declination index of the cell (IYPG)
    ObsColumn<std::int32_t> imjd; // MJD of the day's map (IMJDG)
};

} // namespace hv::tomography
