// The list routines of the field-map collections: the time, Carrington stretch,
// version and source surface of one map, from its name, its own header or the
// date file that the observatory keeps beside its maps.
#include "bfield/mapfiles.h"

#include "bfield/mapfile_io.h"
#include "console/openfile.h"
#include "console/say_fts.h"
#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "time/sun.h"
#include "time/timevalue.h"
#include "util/paths.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <fitsio.h>

#include <array>
#include <cmath>
#include <istream>
#include <string>

namespace hv::bfield {

namespace {

int nint(float x) { return static_cast<int>(std::lround(x)); }

bool begins_with(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

// A collection named by the end of each map's stretch.
struct NoaaCollection {
    std::string_view tag;    // message tag
    std::string_view prefix; // first letters of the map names in the date file
};
constexpr NoaaCollection kWsoNoaa{"BList_WSO_NOAA", "wso"};
constexpr NoaaCollection kNsoNoaa{"BList_NSO_NOAA", "nso"};

// The "OBSTIME" and "RSS" keywords of a FITS map (RSS in solar radii). A
// missing keyword leaves its default; failing to open or close the file ends
// the run.
bool fits_obstime(util::Units& units, std::string_view tag, const std::string& cfile,
                  std::string& obstime, float& rss) {
    MapCopy copy = map_copy(units, cfile);
    if (copy.name.empty()) util::say(tag, "E", "#" + cfile, "read error");
    fitsfile* fptr = nullptr;
    int status = 0;
    // Opened as a plain disk file: a map's name is never read as CFITSIO's
    // extended file syntax. CFITSIO's messages may name a decompressed copy,
    // so the map itself is named last.
    if (fits_open_diskfile(&fptr, copy.name.c_str(), READONLY, &status) != 0) {
        map_copy_free(units, copy);
        console::say_fts(tag, "W", status);
        util::say(tag, "E", "#" + cfile, "read error");
    }
    bool found = false;
    char value[FLEN_VALUE] = {};
    if (fits_read_key_str(fptr, "OBSTIME", value, nullptr, &status) == 0) {
        obstime = util::trimmed(value);
        found = true;
    } else {
        status = 0;
        fits_clear_errmsg();
    }
    float radii = 0.0f;
    if (fits_read_key_flt(fptr, "RSS", &radii, nullptr, &status) == 0) {
        rss = radii * RSUN_AU;
    } else {
        status = 0;
        fits_clear_errmsg();
    }
    if (fits_close_file(fptr, &status) != 0) console::say_fts(tag, "E", status);
    map_copy_free(units, copy);
    return found;
}

// The text after "OBSTIME=" in the lines before a text map's first "CT"
// record. A file that cannot be opened gives no time; one that ends (or
// reaches its "_______" trailer) before either line ends the run.
bool text_obstime(util::Units& units, std::string_view tag, const std::string& cfile,
                  std::string& obstime) {
    int iu = 0;
    std::string name = cfile;
    if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, name, 0))
        return false;
    std::istream& in = units.lun_stream(iu);
    std::string line;
    bool found = false;
    for (;;) {
        if (!std::getline(in, line) || begins_with(line, "_______")) {
            iu = units.ifreelun(iu);
            util::say(tag, "E", "#" + cfile, "read error or empty file");
            return false;
        }
        if (begins_with(line, "CT")) break;
        if (begins_with(line, "OBSTIME=")) {
            obstime = util::trimmed(std::string_view(line).substr(8));
            found = true;
            break;
        }
    }
    iu = units.ifreelun(iu);
    return found;
}

// True when TEXT reads as a time in the form "YYYY_DOY_hhmmss": each field a
// number in its range, as the time library reads it by columns. Anything else
// in an OBSTIME would stop that library with a message that names no map.
bool obstime_readable(std::string_view text) {
    struct Field {
        std::size_t start, width;
        int lo, hi;
    };
    constexpr Field fields[] = {
        {0, 4, 0, 9999}, {5, 3, 1, 366}, {9, 2, 0, 23}, {11, 2, 0, 59}, {13, 2, 0, 60}};
    for (const Field& f : fields) {
        if (f.start >= text.size()) return false;
        std::string_view s = text.substr(f.start, f.width);
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
        const int v = std::stoi(std::string(s));
        if (v < f.lo || v > f.hi) return false;
    }
    return true;
}

// The Carrington variable (table-relative) at which the Earth saw the date
// JD: Carrington rotation in progress plus 1 - (Earth's heliographic
// longitude)/360.
float earth_carrington(double xjd, int icar) {
    int iyr = 0;
    float doy = 0.0f;
    double yr = 0.0;
    time::julian(time::JulianMode::date_from_jd, iyr, doy, xjd, yr);
    double sun_lng = 0.0, sun_lat = 0.0, rau = 0.0;
    time::sunnewcomb(time::SunTheory::unperturbed, iyr, doy, sun_lng, sun_lat, rau);
    // The Earth is opposite the Sun; the Sun's latitude comes in arcseconds.
    float lng = std::fmod(static_cast<float>(sun_lng) + 180.0f, 360.0f);
    float lat = -static_cast<float>(sun_lat) / 3600.0f;
    time::ecliptic_heliographic(time::FrameDir::from_ecliptic, iyr, doy, lng, lat);
    int jyr = iyr;
    float jdoy = doy;
    const int n = time::n_carrington(orbits::earth, jyr, jdoy);
    return 1.0f - lng / 360.0f + static_cast<float>(n - icar);
}

// The time of the map NAME from the collection's date file DATEFILE: each line
// holds JD - 2440000, four unused integers, the rotation, the end longitude and
// the version of one map. Without a matching line T is left as it is.
void datefile_time(util::Units& units, const NoaaCollection& c, const std::string& datefile,
                   std::string_view name, int icar, float& t) {
    int iu = 0;
    std::string dname = datefile;
    if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, dname, 0)) return;
    std::istream& in = units.lun_stream(iu);
    std::string line;
    if (!std::getline(in, line)) {
        iu = units.ifreelun(iu);
        return;
    }
    // The first line's number layout is the layout of every line.
    const std::string layout = util::str2flt_format(line);
    util::say(c.tag, "I", "Format", layout);
    const util::RecordFormat format(layout);
    static const util::RecordFormat name_format("(A3,I4.4,A1,I3.3,A1,I1)");
    if (format.data_fields() > 0) {
        do {
            std::array<double, 8> d{};
            if (!util::read_record(line, format, d)) break;
            if (std::fabs(d[5]) > 1.0e6 || std::fabs(d[6]) > 1.0e6 || std::fabs(d[7]) > 1.0e6)
                continue; // no map name has such numbers
            auto rr = static_cast<std::int32_t>(std::lround(d[5]));
            auto ll = static_cast<std::int32_t>(std::lround(d[6]));
            const auto vv = static_cast<std::int32_t>(std::lround(d[7]));
            // Longitude 0 ends a rotation: the map carries it as 360 of the next.
            if (ll == 0) {
                rr += 1;
                ll = 360;
            }
            const std::string built = util::write_record(
                name_format, c.prefix, rr, std::string_view("_"), ll, std::string_view("_"), vv);
            if (built == name || (vv == 1 && built == std::string(name) + "_1")) {
                t = earth_carrington(d[0] + 2440000.0, icar);
                break;
            }
        } while (std::getline(in, line));
    }
    iu = units.ifreelun(iu);
}

bool blist_noaa(util::Units& units, const NoaaCollection& c, std::string_view file, int icar,
                float& t, float& xb, float& xe, int& nr, float& rss, float& fscale) {
    const std::string cfile(util::trimmed(file));
    const util::FileSpec fs = util::isetfilespec(cfile);
    std::array<float, 3> v{};
    const int n = util::str2flt(fs.name, v);
    if (n != 2 && n != 3) util::say(c.tag, "E", "#" + cfile, "invalid file name");
    if (n == 2) v[2] = 1.0f;

    // The name gives the end of the map's stretch.
    const float x = v[0] + 1.0f - v[1] / 360.0f - static_cast<float>(icar);
    xb = x - 1.0f;
    xe = x;
    t = x - NOAA_TIME_OFFSET;
    nr = nint(v[2]);
    rss = RSS_DEFAULT;
    fscale = FSCALE_DEFAULT;

    std::string obstime;
    const bool found = is_fits_name(map_copy_name(cfile))
                           ? fits_obstime(units, c.tag, cfile, obstime, rss)
                           : text_obstime(units, c.tag, cfile, obstime);
    if (found) {
        if (!obstime_readable(obstime))
            util::say(c.tag, "E", "#" + cfile,
                      "OBSTIME '" + obstime + "' is not a time of the form YYYY_DOY_hhmmss");
        time::TimeValue tv{};
        time::time2split("KOVI", obstime, tv);
        int ncar = 0;
        double fraction = 0.0;
        time::time2carrington(orbits::hlngearth, time::TimeDir::from_time, tv, ncar, fraction);
        t = static_cast<float>(fraction) + static_cast<float>(ncar - icar);
    } else {
        datefile_time(units, c, fs.directory + "datefile.dat", fs.name, icar, t);
    }
    return true;
}

} // namespace

bool blist_wso(util::Units& /*units*/, std::string_view file, int icar, float& t, float& xb,
               float& xe, int& nr, float& rss, float& fscale) {
    rss = RSS_DEFAULT;
    fscale = FSCALE_DEFAULT;
    std::array<float, 3> v{};
    const int n =
        util::str2flt(util::igetfilespec(util::trimmed(file), util::fs_part::kNameType), v);
    if (n < 1 || n > 3) return false;
    // Rotation, start longitude (a whole rotation by default) and version.
    const float l = n >= 2 ? v[1] : 360.0f;
    const float ver = n == 3 ? v[2] : 1.0f;
    xb = v[0] + 1.0f - l / 360.0f - static_cast<float>(icar);
    t = xb + 0.5f;
    xe = xb + 1.0f;
    nr = nint(ver);
    return true;
}

bool blist_wso_noaa(util::Units& units, std::string_view file, int icar, float& t, float& xb,
                    float& xe, int& nr, float& rss, float& fscale) {
    return blist_noaa(units, kWsoNoaa, file, icar, t, xb, xe, nr, rss, fscale);
}

bool blist_nso_noaa(util::Units& units, std::string_view file, int icar, float& t, float& xb,
                    float& xe, int& nr, float& rss, float& fscale) {
    return blist_noaa(units, kNsoNoaa, file, icar, t, xb, xe, nr, rss, fscale);
}

} // namespace hv::bfield
