// The Cambridge g-level maps: one sky map per day, the g-level at the meridian
// for 72 times of the day and 14 declinations. Every filled cell is an IPS
// observation of the direction (right ascension = local sidereal time,
// declination of its column). The maps lie in the directory of the logical
// name "$CAM", unedited as "g" + MJD + "." and edited as "e" + MJD + ".dat".
#pragma once

#include "readers/ips.h"
#include "tomography/obsset.h"
#include "util/array.h"
#include "util/units.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hv::readers {

inline constexpr int NGTIME = 72; // records (times of day) of a map
inline constexpr int NGDEC = 14;  // declinations of a map
// The declinations of the map columns, degrees.
inline constexpr float kCambridgeDeclinations[NGDEC] = {
    -7.8f, 1.9f, 9.8f, 16.9f, 23.4f, 29.5f, 35.4f, 41.0f, 46.6f, 52.1f, 57.7f, 63.2f, 68.9f, 74.8f};
// The days for which maps exist.
inline constexpr int kCambridgeFirstMjd = 48180; // 1990 October 16
inline constexpr int kCambridgeLastMjd = 49622;  // 1994 September 28

// The cells of one day's map, indexed (time 1..72, declination 1..14). Cells
// without data hold the bad value.
struct GDayMap {
    util::Array<std::int32_t, 2> iyr{NGTIME, NGDEC}; // year
    util::Array<double, 2> doy{NGTIME, NGDEC};       // day of year with the time of the record
    util::Array<float, 2> dist{NGTIME, NGDEC};       // Earth-Sun distance, AU
    util::Array<float, 2> xls{NGTIME, NGDEC};        // ecliptic longitude of the Sun
    util::Array<float, 2> xll{NGTIME, NGDEC}; // ecliptic longitude of the cell minus the Sun's
    util::Array<float, 2> xdl{NGTIME, NGDEC}; // ecliptic latitude of the cell
    util::Array<float, 2> xce{NGTIME, NGDEC}; // Earth's Carrington variable (table-relative)
    util::Array<float, 2> xc{NGTIME, NGDEC};  // source XC: closest approach traced back
    util::Array<float, 2> yl{NGTIME, NGDEC};  // heliographic latitude of the closest approach
    util::Array<float, 2> xe{NGTIME, NGDEC};  // elongation, signed by the side of the Sun
    util::Array<float, 2> xr{NGTIME, NGDEC};  // right ascension minus the Sun's, -180..180
    util::Array<float, 2> v{NGTIME, NGDEC};   // velocity (always 0)
    util::Array<float, 2> g{NGTIME, NGDEC};   // g-level
};

// Finds the directory of the logical name CLOG ("$CAM") and the kind of map:
// IEDIT 0 unedited, 1 edited (asked when both kinds or neither are found).
// MJDFRST and MJDLAST receive the days for which maps exist. ID has no effect.
void setgipsy(std::string_view clog, int id, int& iedit, int& mjdfrst, int& mjdlast);

// Reads the header of the unedited map CFILE of day MJD from unit IU of UNITS up to and
// including the line holding "MAP:". BOK is true when that line was reached;
// B and C decode the cells (g = B^(Z/C - 1)). A header that contradicts the
// map layout or the day ends the run.
void readghd(util::Units& units, int mjd, int iu, std::string_view cfile, bool& bok, float& b,
             float& c);

// Reads the map of day MJD (kind IEDIT) into DAY. ISTAT: 0 the file could not
// be opened, 3 read but without a filled cell, 1 with filled cells. XCMIN and
// XCMAX receive the range of the source XC of the cells. Each cell is traced
// back from its closest approach to the source-surface distance RRS (AU) at
// SPEED km/s (not at all when SPEED is 0); its g-level is divided by the
// closest-approach distance to the power GPOWER. CSTR receives a summary
// (file name, date, number of cells), also written when BSAY is true.
void readg(util::Units& units, std::string_view clog, int ncar, const double* jdcar, int mjd,
           int iedit, float rrs, float speed, float gpower, int& istat, float& xcmin, float& xcmax,
           GDayMap& day, std::string& cstr, bool bsay);

// Fills OBS from entry 1 with the cells of the daily maps that reach into the
// window XCBEG..XCEND and pass LIMITS, walking back day by day from the last
// day whose map reaches into the window (in forecast mode BFORECAST: from the
// day of XMJDMAX). The days MJDFRST..MJDLAST are searched; the map cell goes to
// OBS's imjd/ixp/iyp. Returns the number of entries filled.
int readgips8(util::Units& units, std::string_view clog, int ncar, const double* jdcar, int iedit,
              bool bforecast, float xcbeg, float xcend, double xmjdmax, int mjdfrst, int mjdlast,
              float rrs, float speed, float gpower, const IpsLimits& limits,
              tomography::ObsSet& obs);

} // namespace hv::readers
