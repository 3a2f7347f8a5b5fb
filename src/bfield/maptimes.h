// Field-map time series: the files of one collection that bracket the
// requested times, lined up in longitude, splined in time to each time and
// resampled onto the reconstruction grid (periodically in longitude).
//
// Times TT are table-relative Carrington variables, ascending. The window of
// the output grid at a time runs from XCEND (column 1) down to XCBEG (column
// nLng). B is real(nLng, nLat, NZ, NT), first index fastest, NZ = 1.
#pragma once

#include "bfield/mapfiles.h"
#include "output/t3d.h"
#include "util/units.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace hv::bfield {

inline constexpr int NBSOURCE = 3;
// Command-line keys of the collections 1, 2, 3.
inline constexpr std::array<std::string_view, NBSOURCE> BFIELD_KEYS = {"wso", "wso_noaa",
                                                                       "nso_noaa"};

inline constexpr int NFILEMAX = 100;       // catalogue entries
inline constexpr int NBINFILEMAX = 270100; // values of all file maps together
inline constexpr int NLNGFILEMAX = 73;     // longitudes of one file map
inline constexpr int NBINTIMEMAX = 540200; // file maps interpolated to all times
inline constexpr int NBINTEMPMAX = 4033;   // one map resampled in longitude
// Requested times within this many rotations (one day) of the files' times
// are still interpolated.
inline constexpr float BFIELD_TIME_MARGIN = 0.036664f;

// The catalogue of a collection's files: name, map time, Carrington range of
// the map (first and last column), weight (always 1) and version.
struct BCatalogue {
    std::array<std::string, NFILEMAX> CFILE;
    std::array<float, NFILEMAX> TFILE{};
    std::array<float, NFILEMAX> XCFILEBEG{};
    std::array<float, NFILEMAX> XCFILEEND{};
    std::array<float, NFILEMAX> WFILE{};
    std::array<int, NFILEMAX> NR{};
};

// Work space of mapreadtimes: the catalogue, the file maps, the file maps at
// the requested times and one map resampled in longitude. The arrays are
// allocated at the first read and kept by the owner for the reads after it.
struct MapTimesWork {
    BCatalogue cat;
    std::vector<float> files, times, temp;
    std::array<float, NFILEMAX> tfile{};
};

// What the field-map stage of a run keeps: the file templates CWILD(1..3) of
// the collections named on the command line (blank when not named; filled by
// bfield_choose) and the work space of the map reads.
struct FieldMaps {
    std::array<std::string, NBSOURCE> cwild;
    MapTimesWork work;
};

// Which maps blistall keeps; the name is the code of its message.
enum class BListMode {
    overlap = 0, // the maps whose range overlaps the stretch
    bracket = 1  // the maps inside the stretch and the nearest one on or outside each end
};

// Catalogue of the files matching CWILD. MODE overlap keeps the maps whose
// range overlaps [TMIN, TMAX); MODE bracket the maps with TMIN < T < TMAX and
// the nearest one on or outside each end. Of two maps with the same
// start the higher version is kept. At most min(NMAX, 100) entries are stored,
// ordered by time (NR stays in the order the files were kept); the result is
// the number of entries kept, which may exceed what was stored. RSS and FSCALE
// are those of the last file listed, or bad when no entry was kept.
int blistall(util::Units& units, BListMode mode, std::string_view cwild, BList blist, int icar,
             float tmin, float tmax, int nmax, BCatalogue& cat, float& rss, float& fscale);

// Maps of collection CWILD at the NT times TT on the window XCBEG..XCEND, into
// B. NLNG and NLAT of 0 ask for the file maps' size; NZ is raised to 1. RSS
// receives the collection's source-surface distance. False when fewer than two
// files were found or the first cannot be read (warned), or a later file
// cannot be read.
bool mapreadtimes(util::Units& units, MapTimesWork& work, std::string_view cwild, BList blist,
                  BRead bread, int icar, int nt, const float* tt, float xcbeg, float xcend,
                  int& nlng, int& nlat, int& nz, float* b, float& rss);

// Maps of collection CWILD for the grid of the header store T3D (nLng, nLat, nTim,
// reference distance RREF, ICAR) at the times TT(1..nTim), with the windows
// XCBEG(1..nTim), XCEND(1..nTim), into B(nLng*nLat*nTim). On failure B is bad
// and the result false; a source surface that is not the reconstruction's ends
// the run.
bool t3d_read_b(util::Units& units, const output::T3dStore& t3d, MapTimesWork& work,
                std::string_view cwild, BList blist, BRead bread, const float* tt,
                const float* xcbeg, const float* xcend, float* b);

// The maps of collection ISOURCE (1..3) of MAPS (named on the command line),
// for the grid of T3D; false at once when ISOURCE is not a collection or the
// collection was not named.
bool bfield_get(util::Units& units, FieldMaps& maps, const output::T3dStore& t3d, int isource,
                const float* tt, const float* xcbeg, const float* xcend, float* b);

} // namespace hv::bfield
