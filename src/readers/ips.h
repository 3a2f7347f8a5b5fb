// The generic IPS reader: yearly station files found from a wildcard
// template, read line by line through a station's read and process routines
// (nagoya.h, ooty.h), screened with the run's limits and stored in an
// observation set.
#pragma once

#include "tomography/obsset.h"
#include "util/units.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace hv::readers {

// One observation as a station's process routine makes it from its buffered
// line: an IPS source record before it is stored.
struct IpsSource {
    std::int32_t irec = 0; // 1-based line number in the file
    std::string text;      // the line re-written with the station's format
    std::string name;      // source name, 9 characters
    std::int32_t iyr = 0;  // year of the observation
    double doy = 0.0;      // day of year with fraction
    float xce = 0.0f;      // table-relative Carrington variable of the observation time
    float xc = 0.0f;       // the same of the point of closest approach traced to the source surface
    float yl = 0.0f;       // heliographic latitude of that point, degrees
    float v = 0.0f;        // velocity, km/s
    float g = 0.0f;        // g-value
    float dra = 0.0f;      // right ascension of the source direction minus the Sun's, -180..180
    float xls = 0.0f;      // geocentric ecliptic longitude of the Sun, degrees
    float dist = 0.0f;     // Earth-Sun distance, AU
    float xll = 0.0f;      // ecliptic longitude of the source direction minus the Sun's
    float xdl = 0.0f;      // ecliptic latitude of the source direction
    float xe = 0.0f;       // elongation, signed by the side of the Sun
};

// Results of a station read routine.
namespace ips_read {
inline constexpr int kOk = 0;   // a line is buffered
inline constexpr int kEnd = -1; // end of file
inline constexpr int kBad = 1;  // a line was read but cannot be interpreted; WHY says why
} // namespace ips_read

// Results of a station process routine.
namespace ips_process {
inline constexpr int kSkip = 0;      // not an observation to use
inline constexpr int kCandidate = 1; // the outputs are set
inline constexpr int kStop = 2;      // later than the window: stop reading
} // namespace ips_process

// A station's pair of record routines with the station's own line buffer.
// IREAD reads the next line of unit IU of UNITS into the buffer (IFIRST 1 for the
// first line of a file, else 0). IPROCESS turns the buffered line into OUT,
// given the JDCar table of NCAR entries, the Carrington offset ICAR, the window
// end XCEND and the source-surface distance RRS (AU).
class IpsLineReader {
  public:
    virtual ~IpsLineReader() = default;
    virtual int iread(util::Units& units, int iu, int ifirst, std::string& why) = 0;
    virtual int iprocess(int ncar, const double* jdcar, int icar, float xcend, float rrs,
                         IpsSource& out) const = 0;
};

// A station: READER makes the line reader of one reading, with an empty
// buffer and no line counted yet.
struct IpsStation {
    std::unique_ptr<IpsLineReader> (*reader)();
};

// What the first use of a template finds out: where the year goes in it and
// the earliest year that has a file.
struct IpsTemplateInfo {
    std::size_t wildpos = 0;
    int first_year = 0;
};
// The templates a run has read, by template text. The owner keeps them for
// the reads after the first, so that a template's files are listed once.
struct IpsTemplates {
    std::map<std::string, IpsTemplateInfo, std::less<>> known;
};

// Which lines of sight a run takes: elongation range XELOW..XEHIGH (degrees),
// the side of the Sun IEORW (0 both, +1 only positive, -1 only negative
// elongations) and the largest difference of right ascension from the Sun
// XRLIM (degrees).
struct IpsLimits {
    float xelow = 11.5f;
    float xehigh = 180.0f;
    std::int32_t ieorw = 0;
    float xrlim = 90.0f;
};

// Fills OBS from entry 1 with the observations of STATION's yearly files that
// fall in the window XCBEG..XCEND (table-relative Carrington variables of the
// table JDCAR of NCAR entries, offset ICAR) and pass LIMITS; XMJDMAX, when not
// 0, is the latest MJD taken. CWILD names the files with "????" where the year
// goes. Returns the number of entries filled (at most OBS's capacity).
// The template's first year and wildcard position are found on its first use
// and kept in TEMPLATES for later calls. A template without "????", a template that
// matches no file, and a window outside the table end the run.
int readvipsn8(util::Units& units, IpsTemplates& templates, const IpsStation& station,
               std::string_view cwild, int ncar, const double* jdcar, float xcbeg, float xcend,
               int icar, double xmjdmax, float rrs, const IpsLimits& limits,
               tomography::ObsSet& obs);

} // namespace hv::readers
