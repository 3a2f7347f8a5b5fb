// Source-surface field map files of the three collections: the list routines
// that tell when a file's map was made and which Carrington stretch it covers,
// and the read routine that puts one file on the fixed 5-degree grid.
//
// A file map is real(73, 37), first index longitude: column 73 is the start of
// the map (longitude 360, the earliest Carrington variable), column 1 its end
// one rotation later; row j is latitude -90 + (j - 1)*5. Files fill rows 5..33
// (-70 to +70 degrees); the rest stays bad.
#pragma once

#include "util/units.h"

#include <array>
#include <string_view>

namespace hv::bfield {

inline constexpr int NLNGF = 73;            // file-map columns, 5 degrees apart, both ends present
inline constexpr int NLATF = 37;            // file-map rows, -90 to +90 in 5 degrees
inline constexpr int NBINF = NLNGF * NLATF; // 2701 values of one file map
inline constexpr int NROWFIRST = 5;         // -70 degrees
inline constexpr int NROWLAST = 33;         // +70 degrees

inline constexpr float RSS_DEFAULT = 0.06978609f; // 15 solar radii, in AU
inline constexpr float RSUN_AU = 0.004652406f;    // one solar radius, in AU
inline constexpr float FSCALE_DEFAULT = 1000.0f;  // file values to the field stage's units
// A map named by the end of its stretch was made, without better knowledge,
// this many rotations before that end.
inline constexpr float NOAA_TIME_OFFSET = 0.152f;

// List routine of a collection. FILE the full name, ICAR the Carrington offset
// of the JDCar table. T the time of the map, XB and XE the Carrington
// variables of its first and last column (all table-relative), NR its version,
// RSS its source-surface distance (AU), FSCALE the factor for its values.
// True when FILE is a map of the collection.
using BList = bool (*)(util::Units& units, std::string_view file, int icar, float& t, float& xb,
                       float& xe, int& nr, float& rss, float& fscale);
// Read routine: Z(1..NMAX) receives the file map (NMAX at least 2701), NLNGF
// and NLATF its size (73, 37).
using BRead = bool (*)(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
                       int& nlatf);

// "wso": one map per rotation, named by rotation, optional start longitude
// (360) and optional version (1). Never opens the file.
bool blist_wso(util::Units& units, std::string_view file, int icar, float& t, float& xb, float& xe,
               int& nr, float& rss, float& fscale);
// "wso_noaa", "nso_noaa": maps named by rotation, end longitude and optional
// version. The time comes from the file ("OBSTIME" of a FITS file or an
// "OBSTIME=" line of a text file), else from "datefile.dat" beside it, else it
// is estimated 0.152 rotation before the map's end. A FITS "RSS" keyword (solar
// radii) gives the source surface. A name without two or three numbers ends
// the run.
bool blist_wso_noaa(util::Units& units, std::string_view file, int icar, float& t, float& xb,
                    float& xe, int& nr, float& rss, float& fscale);
bool blist_nso_noaa(util::Units& units, std::string_view file, int icar, float& t, float& xb,
                    float& xe, int& nr, float& rss, float& fscale);

// Reads a text ("CT" records) or FITS (".fts", ".fit", ".fits") map; ".gz"
// files are read through a decompressed copy. Records or a longitude step that
// would fall outside the 73 columns are refused with a warning. Values that
// cannot be a source-surface field (NaN, Inf, beyond 1000 in size, a text
// field of asterisks) are kept as missing and counted in one warning naming
// the file. Unreadable files end the run; otherwise the result is true.
bool bread_wso(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
               int& nlatf);
bool bread_wso_noaa(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
                    int& nlatf);
bool bread_nso_noaa(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
                    int& nlatf);

// The list and read routine of each collection, ISOURCE - 1 = 0, 1, 2 in the
// order of BFIELD_KEYS.
struct BRoutines {
    BList blist;
    BRead bread;
};
inline constexpr std::array<BRoutines, 3> BFIELD_ROUTINES = {
    BRoutines{blist_wso, bread_wso}, BRoutines{blist_wso_noaa, bread_wso_noaa},
    BRoutines{blist_nso_noaa, bread_nso_noaa}};

} // namespace hv::bfield
