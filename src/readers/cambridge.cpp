// The Cambridge daily g-level maps: the data directory and kind (setgipsy),
// the header of an unedited map (readghd), one day's map turned into IPS
// source records (readg), and the walk back through the days (readgips8).
#include "readers/cambridge.h"

#include "console/logdir.h"
#include "console/openfile.h"
#include "console/prompts.h"
#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "time/sun.h"
#include "tomography/los_point.h"
#include "util/badvalue.h"
#include "util/paths.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <istream>
#include <numbers>
#include <span>

namespace hv::readers {

namespace {

// Glob patterns that setlog2dir probes for; each ? matches one of the five MJD digits that
// day_file writes, so "g48180." and "e48180.dat" both match.
constexpr std::string_view kPatternUnedited = "g?????.";
constexpr std::string_view kPatternEdited = "e?????.dat";
// readghd's next cuts every header line to this many characters before any key is searched for.
constexpr std::size_t kHeaderLine = 100; // header lines are read this long
// Days per rotation over AU per (km/s): the time, in rotations, that plasma at
// 1 km/s takes to cross 1 AU.
constexpr double kTraceBack = 68.2134744988644;
// The array's local sidereal time is Greenwich sidereal time less this many
// degrees.
constexpr float kLongitude = 0.095f;
// Degrees to radians, for the cosines in readg.
constexpr double kDeg = std::numbers::pi / 180.0;

// Matches KEY anywhere in LINE, not only at its start. In readghd, the first key that matches in
// its order of tests decides what a line is.
bool has(std::string_view line, std::string_view key) {
    return line.find(key) != std::string_view::npos;
}

// File name of day MJD: "e48180.dat" when IEDIT is 1; for any other IEDIT, "g48180.". The names
// match kPatternEdited and kPatternUnedited.
std::string day_file(int mjd, int iedit) {
    char name[32];
    std::snprintf(name, sizeof name, iedit == 1 ? "e%05d.dat" : "g%05d.", mjd);
    return name;
}

// The date of the "UTSTART:" line: either "16-OCT-1990 00:00:00" (day,
// month name and year joined by hyphens, then three numbers) or "16 10 90"
// (day, month, year of the century). Returns the MJD it names.
long utstart_mjd(std::string_view line) {
    // In "16-OCT-1990 00:00:00" the five numbers read as 16, -1990, 0, 0, 0. In "16 10 90" three
    // are read (16, 10, 90) and the other two stay 0.
    std::array<float, 5> v{};
    const int n = util::str2flt(line, v);
    // A number no calendar field can hold (a damaged line) names no day.
    for (float x : v)
        if (!(std::fabs(x) < 1.0e5f)) return -1;
    int iday = 0, imonth = 0, iyr = 0;
    std::string cmonth;
    if (n == 5) {
        // The hyphen before the year reads as its sign; the month name follows
        // the hyphen after the day.
        const auto found = util::scan_numbers(line);
        // The text between the end of the day and the start of the year, e.g. "-OCT". The hyphen
        // in front of 1990 belongs to the year, so substr(1, 3) skips only the hyphen after the
        // day.
        const std::size_t from = found[0].start + found[0].length;
        const auto between = line.substr(from, found[1].start - from);
        if (between.size() < 2) return -1; // no month name: no day named
        cmonth = std::string(between.substr(1, 3));
        // In this branch imonth stays 0 and the month is named by cmonth. In the other branch
        // cmonth stays empty and the month number counts; there the year is taken in the 1900s, so
        // 90 gives 1990.
        iday = static_cast<int>(v[0]);
        iyr = -static_cast<int>(v[1]);
    } else {
        iday = static_cast<int>(v[0]);
        imonth = static_cast<int>(v[1]);
        iyr = 1900 + static_cast<int>(v[2]);
    }
    // A date that does not exist (or no date at all) names no day, so it
    // cannot be the file's: -1 is no MJD of any map.
    if (!time::date_doy_fault(time::DateDoy::doy_from_date, iyr, cmonth, imonth, iday, 0).empty())
        return -1;
    // Day of year, then Julian date at the start of that day, then MJD: 16-OCT-1990 gives 48180,
    // the first day of kCambridgeFirstMjd.
    int idoy = 0;
    time::date_doy(time::DateDoy::doy_from_date, iyr, cmonth, imonth, iday, idoy);
    float doy = static_cast<float>(idoy);
    double xjd = 0.0, yr = 0.0;
    time::julian(time::JulianMode::jd_from_date, iyr, doy, xjd, yr);
    return std::lround(xjd - 2400000.5);
}

// Cell values of one map record: the hexadecimal codes of an unedited map
// decoded with B and C, or the g-levels of an edited one; 0 or less: empty.
util::ReadStatus read_cells(std::string_view line, int iedit, float b, float c,
                            std::array<float, NGDEC>& g) {
    // Fortran-style formats, parsed once: fourteen 2-character hexadecimal codes, or fourteen
    // reals 8 characters wide.
    static const util::RecordFormat unedited("(14Z2.0)");
    static const util::RecordFormat edited("(14F8.3)");
    if (iedit == 1) return util::read_record(line, edited, g);
    std::array<std::int32_t, NGDEC> z{};
    const util::ReadStatus status = util::read_record(line, unedited, z);
    if (status)
        for (int j = 0; j < NGDEC; ++j)
            g[j] = z[j] > 0 ? std::pow(b, static_cast<float>(z[j]) / c - 1.0f) : 0.0f;
    return status;
}

// Sets every cell of DAY to bad (real, integer and double bad values alike). Cells that readg
// never fills then read as bad, which is how readg's XC range and readgips8's cell scan skip them.
void set_bad(GDayMap& d) {
    const float bad = util::badr4();
    for (auto* a :
         {&d.dist, &d.xls, &d.xll, &d.xdl, &d.xce, &d.xc, &d.yl, &d.xe, &d.xr, &d.v, &d.g})
        std::fill_n(a->data(), NGTIME * NGDEC, bad);
    std::fill_n(d.iyr.data(), NGTIME * NGDEC, util::badi4());
    std::fill_n(d.doy.data(), NGTIME * NGDEC, util::badr8());
}

} // namespace

// Steps: point the logical name at the "cambridge" subdirectory of "$dat" if it has no translation
// of its own; probe for each kind of map; ask for the kind when the probes do not settle it; then
// ask for a directory until the chosen kind is found.
void setgipsy(std::string_view clog_text, int /*id*/, int& iedit, int& mjdfrst, int& mjdlast) {
    const std::string clog(util::trimmed(clog_text));
    iedit = -1;
    std::string value;
    // igetlogical returns 0 when the name has no translation.
    if (util::igetlogical(clog, value) == 0 && util::igetlogical("$dat", value) > 0)
        util::isetlogical(clog, util::ifilepath("$dat", {"cambridge"}, ""));

    bool unedited = false, edited = false;
    if (util::igetlogical(clog, value) == 0) {
        util::say("SetGipsy", "W", clog, "no translation for logical name");
    } else {
        std::string dir;
        unedited =
            console::setlog2dir(console::LogDirMode::probe_quietly, clog, kPatternUnedited, dir);
        if (unedited) iedit = 0;
        // Both probes always run. When both succeed, edited (1) is set last, but the user is asked
        // anyway.
        edited =
            console::setlog2dir(console::LogDirMode::probe_and_warn, clog, kPatternEdited, dir);
        if (edited) iedit = 1;
        // With neither kind present, the translation is dropped, and the directory is asked for
        // further on.
        if (!unedited && !edited) util::ideletelogical(clog);
    }

    // IEDIT is still -1 when there was no translation or neither kind was found.
    if (iedit == -1 || (unedited && edited)) {
        util::console_out() << '\n';
        std::int32_t choice = 0; // options counted from 0: "Edited data" first
        console::askwhat("Edited data, Unedited data$0$0", choice);
        // Choice 0 ("Edited data") maps to IEDIT 1, and choice 1 to IEDIT 0.
        iedit = choice == 0 ? 1 : 0;
    }
    // The chosen kind was not found by the probes; setlog2dir keeps asking until a directory
    // holding that kind is given.
    if (!(iedit == 1 ? edited : unedited)) {
        std::string dir;
        console::setlog2dir(console::LogDirMode::ask_until_found, clog,
                            iedit == 1 ? kPatternEdited : kPatternUnedited, dir);
    }
    // The day range is fixed; it does not depend on which files the directory holds.
    mjdfrst = kCambridgeFirstMjd;
    mjdlast = kCambridgeLastMjd;
}

// Scans header lines in any order until "MAP:". Each key line is checked against the map layout,
// and any mismatch is reported with severity "E".
void readghd(util::Units& units, int mjd, int iu, std::string_view cfile, bool& bok, float& b,
             float& c) {
    const std::string file(util::trimmed(cfile));
    auto stop = [&](std::string_view code, std::string_view text) {
        util::say("ReadGHD", "E", code, file + std::string(text));
    };
    // BOK stays false if the stream ends before "MAP:". B and C keep the caller's values if no
    // "MAP_PARAMS:" line comes.
    bok = false;
    std::istream& in = units.lun_stream(iu);
    std::string line;
    auto next = [&] {
        if (!std::getline(in, line)) return false;
        if (line.size() > kHeaderLine) line.resize(kHeaderLine);
        return true;
    };
    // Reused by each key. Its 64 slots hold the 14 declinations of DEC_LIST.
    std::array<float, 64> v{};
    while (next()) {
        if (has(line, "UTSTART: ")) {
            if (utstart_mjd(line) != mjd) stop("ERRJD", " : inconsistent file date");
        } else if (has(line, "NDEC:")) {
            // Compared as reals: a damaged count may lie beyond any integer.
            if (util::str2flt(line, v) < 1 || std::trunc(v[0]) != static_cast<float>(NGDEC))
                stop("ERRDECL", " : funny # declinations");
            if (!next() || !has(line, "DEC_LIST:"))
                stop("ERRDECL", " : NDEC record not followed by DEC_LIST record");
            if (util::str2flt(line, v) != NGDEC)
                stop("ERRDECL", " : incorrect number of declinations read");
            if (!std::equal(v.begin(), v.begin() + NGDEC, kCambridgeDeclinations))
                stop("ERRDECL", " : unexpected declination found");
        } else if (has(line, "NTIME:")) {
            // NTIME must be 72, the record count readg reads.
            if (util::str2flt(line, v) < 1 || std::trunc(v[0]) != static_cast<float>(NGTIME))
                stop("ERRTIME", " : funny # times");
        } else if (has(line, "MAP_PARAMS:")) {
            std::array<float, 6> p{};
            // B and C are the third and fourth numbers. Numbers the line lacks stay 0.
            util::str2flt(line, p);
            b = p[2];
            c = p[3];
        } else if (has(line, "MAP:")) {
            // The stream is left just after the "MAP:" line, at the first map record that readg
            // reads.
            bok = true;
            return;
        }
    }
    util::say("ReadGHD", "W", "ERRHEADER", file + " : no proper end of header identified");
}

void readg(util::Units& units, std::string_view clog, int ncar, const double* jdcar, int mjd,
           int iedit, float rrs, float speed, float gpower, int& istat, float& xcmin, float& xcmax,
           GDayMap& day, std::string& cstr, bool bsay) {
    // The file name is built from MJD alone; the directory comes from the trimmed logical name
    // CLOG.
    if (iedit != 0 && iedit != 1) util::say("ReadG", "E", "INVTYP", "invalid type: must be 0/1");
    const std::string name = day_file(mjd, iedit);
    std::string file = util::ifilepath(util::trimmed(clog), {}, name);
    int iu = 0;
    istat = 0;
    // Open failure returns silently with ISTAT 0. From here on ISTAT is 3 until a filled cell is
    // counted.
    if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, file, 0)) return;
    istat = 3;

    float b = 0.0f, c = 0.0f;
    bool bok = false;
    std::istream& in = units.lun_stream(iu);
    // Unedited maps have a keyed header; an edited map has a single header line, which is skipped.
    if (iedit == 0) {
        readghd(units, mjd, iu, file, bok, b, c);
    } else {
        std::string header;
        bok = static_cast<bool>(std::getline(in, header));
    }
    // The return leaves ISTAT 3, and leaves DAY, XCMIN and XCMAX as they were, because set_bad has
    // not yet run.
    if (!bok) {
        units.ifreelun(iu);
        util::say("ReadG", "W", file, "is an empty file");
        return;
    }

    int iyr = 0;
    float doy0 = 0.0f;
    double xjd = mjd + 2400000.5, yr = 0.0;
    // The year and day of year of the MJD. The month name and day of month are only used for the
    // date in CSTR.
    time::julian(time::JulianMode::date_from_jd, iyr, doy0, xjd, yr);
    const int iday_of_year = static_cast<int>(std::lround(doy0));
    std::string cmonth;
    int imonth = 0, iday = 0, idoy = iday_of_year;
    time::date_doy(time::DateDoy::date_from_doy, iyr, cmonth, imonth, iday, idoy);
    set_bad(day);

    const float bad = util::badr4();
    int count = 0;
    std::string line;
    std::array<float, NGDEC> g{};
    for (int i = 1; i <= NGTIME; ++i) {
        const double t = (i - 0.5) / NGTIME;
        const double doy = iday_of_year + t;
        const float doyf = static_cast<float>(doy);
        double xls8 = 0.0, lat8 = 0.0, dist8 = 0.0;
        time::sunnewcomb(time::SunTheory::unperturbed, iyr, doyf, xls8, lat8, dist8);
        const auto xls = static_cast<float>(xls8);
        const float xce = time::xmap_sc_pos(orbits::earth, iyr, doyf, ncar, jdcar);
        // The cells of a record lie on the meridian, so their right ascension is this local
        // sidereal time.
        const float lst =
            time::t_gst(iyr, iday_of_year, static_cast<float>(t * 86400.0)) - kLongitude;
        float rasun = xls, decsun = 0.0f;
        time::ecliptic_equator(time::FrameDir::from_ecliptic, iyr, doyf, rasun, decsun);
        // The right ascension of the cell relative to the Sun, folded into -180..180: LST 350 and
        // Sun 10 give 340, then -20.
        float xr = lst - rasun;
        if (xr > 180.0f)
            xr -= 360.0f;
        else if (xr < -180.0f)
            xr += 360.0f;

        // A file shorter than 72 records ends the reading. The cells of the missing records stay
        // bad.
        if (!std::getline(in, line)) {
            util::say("ReadG", "W", "ReadError",
                      file + " ends after map record " + util::int2str(i - 1));
            break;
        }
        // An unreadable record is skipped; its 14 cells stay bad.
        if (const util::ReadStatus status = read_cells(line, iedit, b, c, g); !status) {
            util::say("ReadG", "W", "ReadError",
                      "map record " + util::int2str(i) + " of " + file +
                          " cannot be read: " + status.text());
            continue;
        }
        for (int j = 1; j <= NGDEC; ++j) {
            // Cells holding 0, a negative value or NaN are empty.
            if (!(g[j - 1] > 0.0f)) continue;
            float elng = lst, elat = kCambridgeDeclinations[j - 1];
            time::ecliptic_equator(time::FrameDir::to_ecliptic, iyr, doyf, elng, elat);
            const float xll = elng - xls, xdl = elat;
            double lng = xll, lat = xdl, elo = 0.0, sang = 0.0;
            // S starts as cos(xll)·cos(xdl), held at least 0.25: xll = 60° and xdl = 0 give 0.5,
            // and xll = 90° gives 0.25. S as it stands after point_on_los is used both for the
            // trace back and for the g-level scaling.
            double s = std::max(0.25, std::cos(double(xll) * kDeg) * std::cos(double(xdl) * kDeg));
            int iew = 0;
            tomography::point_on_los(lng, lat, s, elo, sang, iew);
            // The longitude from point_on_los is shifted by -180°, and the Sun's longitude is
            // added, before it is turned heliographic.
            float hlng = static_cast<float>(lng) - 180.0f + xls, hlat = static_cast<float>(lat);
            time::ecliptic_heliographic(time::FrameDir::from_ecliptic, iyr, doyf, hlng, hlat);
            const float xp = time::xmap_obs_pos(xce, hlng);
            // Trace back from S to RRS at SPEED. With RRS 0.01, S 0.5 and 400 km/s, xc = xp +
            // (0.01 - 0.5)·68.21/400 = xp - 0.0836 rotation.
            const float xc = speed == 0.0f
                                 ? xp
                                 : static_cast<float>(double(xp) + (double(rrs) - s) * kTraceBack /
                                                                       double(speed));
            float gval = g[j - 1];
            // With GPOWER 1 and S 0.5, the g-level is doubled. GPOWER 0 leaves it as read.
            if (gpower != 0.0f)
                gval /= static_cast<float>(std::pow(s, static_cast<double>(gpower)));

            day.iyr(i, j) = iyr;
            day.doy(i, j) = doy;
            day.dist(i, j) = static_cast<float>(dist8);
            day.xls(i, j) = xls;
            day.xll(i, j) = xll;
            day.xdl(i, j) = xdl;
            day.xce(i, j) = xce;
            day.xc(i, j) = xc;
            day.yl(i, j) = hlat;
            // Elongation from point_on_los, signed by iew.
            day.xe(i, j) = static_cast<float>(iew * elo);
            day.xr(i, j) = xr;
            day.v(i, j) = 0.0f;
            day.g(i, j) = gval;
            ++count;
        }
    }
    units.ifreelun(iu);

    // The range covers filled cells only. Both bounds stay bad when no cell was filled.
    xcmin = bad;
    xcmax = bad;
    for (const float xc : std::span(day.xc.data(), NGTIME * NGDEC)) {
        if (xc == bad) continue;
        xcmin = xcmin == bad ? xc : std::min(xcmin, xc);
        xcmax = xcmax == bad ? xc : std::max(xcmax, xc);
    }
    char date[32];
    // The summary reads like "g48180. 16-<month>-1990 823 pnts", with the month named as date_doy
    // gives it.
    std::snprintf(date, sizeof date, "%02d-%s-%d", iday, cmonth.c_str(), iyr);
    cstr = name + " " + date + " " + util::int2str(count) + " pnts";
    if (bsay) util::console_out() << cstr << '\n';
    // A file that was read but had no filled cell keeps ISTAT 3.
    if (count > 0) istat = 1;
}

int readgips8(util::Units& units, std::string_view clog, int ncar, const double* jdcar, int iedit,
              bool bforecast, float xcbeg, float xcend, double xmjdmax, int mjdfrst, int mjdlast,
              float rrs, float speed, float gpower, const IpsLimits& limits,
              tomography::ObsSet& obs) {
    constexpr std::string_view kTag = "ReadGIPS";
    std::ostream& out = util::console_out();
    int nl = 0;
    // The start is XMJDMAX truncated, capped at MJDLAST; a start before MJDFRST yields no entries.
    int m = std::min(static_cast<int>(xmjdmax), mjdlast);
    if (m < mjdfrst) return 0;

    GDayMap day;
    int istat = 0;
    float xcmin = 0.0f, xcmax = 0.0f;
    std::string cstr;
    auto read_day = [&](int mjd, bool bsay) {
        readg(units, clog, ncar, jdcar, mjd, iedit, rrs, speed, gpower, istat, xcmin, xcmax, day,
              cstr, bsay);
    };
    // Names the day M holds at the time of the call.
    auto rderr = [&] { util::say(kTag, "W", "RDERR", "error reading MJD " + util::int2str(m)); };

    // Only this first read prints its summary; later days print theirs with the adjustment or
    // "used" lines.
    read_day(m, true);
    if (istat == 0) {
        rderr();
        return 0;
    }

    if (!bforecast) {
        // Up to the first day whose map lies wholly after the window, then back
        // to the last day whose map reaches into it. A day that cannot be read
        // leaves the day map, its range and its state as they were.
        while (m < mjdlast && (istat == 3 || xcmin <= xcend)) {
            const int was = istat;
            const float wasmin = xcmin, wasmax = xcmax;
            read_day(m + 1, false);
            if (istat == 0) {
                istat = was;
                xcmin = wasmin;
                xcmax = wasmax;
                break;
            }
            ++m;
            out << cstr << "; MJD upward adjusted: " << m - 1 << " --> " << m << '\n';
        }
        // Here an unreadable day also ends the walk, leaving M on that day with ISTAT 0, from
        // which the main loop steps back.
        while (m > mjdfrst && istat != 0 && (istat == 3 || xcmin > xcend)) {
            read_day(m - 1, false);
            --m;
            if (istat != 0)
                out << cstr << "; MJD downward adjusted: " << m + 1 << " --> " << m << '\n';
        }
    }

    const auto ieorw = static_cast<float>(limits.ieorw);
    const float bad = util::badr4();
    // The loop ends at the first filled map whose largest XC lies below XCBEG, or through the
    // returns inside.
    while (istat != 1 || xcbeg <= xcmax) {
        if (istat == 1) {
            int used = 0;
            // Within a day, records are taken from the last to the first and declinations from low
            // to high; the days themselves are taken newest first.
            for (int i = NGTIME; i >= 1; --i) {
                for (int j = 1; j <= NGDEC; ++j) {
                    const float xc = day.xc(i, j);
                    if (xc == bad) continue;
                    const float xe = day.xe(i, j);
                    // IEORW 0 tests |xe|. With XELOW above 0, IEORW 1 keeps only cells with
                    // positive xe, and -1 only those with negative xe.
                    const float e = limits.ieorw == 0 ? std::fabs(xe) : ieorw * xe;
                    if (!(limits.xelow <= e && e <= limits.xehigh &&
                          std::fabs(day.xr(i, j)) <= limits.xrlim && xc >= xcbeg && xc <= xcend))
                        continue;
                    // OBS is 1-based; this check keeps NL within 1..capacity.
                    if (nl >= obs.capacity()) {
                        util::say(kTag, "I", "NLmax", "Data arrays full: not all data processed");
                        return nl;
                    }
                    const int n = ++nl;
                    // Day, record and column of the cell, so that an entry can be traced back to
                    // its map.
                    obs.imjd(n) = m;
                    obs.ixp(n) = i;
                    obs.iyp(n) = j;
                    obs.iyrs(n) = day.iyr(i, j);
                    obs.doys8(n) = day.doy(i, j);
                    obs.dist(n) = day.dist(i, j);
                    obs.xls(n) = day.xls(i, j);
                    obs.xll(n) = day.xll(i, j);
                    obs.xdl(n) = day.xdl(i, j);
                    obs.xce(n) = day.xce(i, j);
                    obs.xe(n) = xe;
                    obs.xc(n) = xc;
                    obs.yl(n) = day.yl(i, j);
                    obs.vobs(n) = 0.0f;
                    obs.gobs(n) = day.g(i, j);
                    ++used;
                }
            }
            out << cstr << "; " << used << " used\n";
        }
        // Back one day; empty maps are passed over, a day that cannot be read
        // is the user's call.
        for (;;) {
            // Reaching MJDFRST returns the count without the closing "nobs" message.
            if (m == mjdfrst) return nl;
            --m;
            read_day(m, false);
            if (istat == 1) break;
            if (istat == 0) {
                rderr();
                // The default is choice 1: step back further. Choice 0 returns 0 even when entries
                // were already filled. The third option returns the count so far.
                std::int32_t choice = 1; // "Skip to next day"
                console::askwhat("Cancel, Skip to next day, Plot map$0", choice);
                if (choice == 0) return 0;
                if (choice == 2) return nl;
            }
        }
    }
    // Reached only when a filled map lies wholly before the window.
    util::say(kTag, "I", "nobs", util::int2str(nl) + " source observations");
    return nl;
}

} // namespace hv::readers
