// The eight in-situ readers: one reading loop, parameterised by the line layout
// of the spacecraft's files and by the quantity stored (velocity or density).
#include "readers/insitu.h"

#include "console/openfile.h"
#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/sun.h"
#include "util/badvalue.h"
#include "util/paths.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <string>

namespace hv::readers {

namespace {

// Days per rotation over AU per (km/s): the time, in rotations, that plasma at
// 1 km/s takes to cross 1 AU.
constexpr double kTraceBack = 68.2134744988644;
// Lines read per file at most.
constexpr int kMaxLines = 10000;

// Selects whether a reading goes to vobs (Velocity) or gobs (Density).
enum class Kind { Velocity, Density };

// The fields are read in order: year, then month and day or day of year, then hour, then the two
// reals, whose order is set by velocity_first.
struct Layout {
    std::string_view format;  // the line format of the files
    bool day_of_year;         // lines carry a day of year (else month and day)
    bool two_digit_year;      // year field of two digits, 2000 added
    bool velocity_first;      // velocity read before density
    std::string_view letter;  // first character of the source names
    std::string_view routine; // stem of the routine name in messages ("readWind8")
    std::string_view label;   // the data set in the count line ("Wind")
};

// ACE level 0 lines carry year, month, day and hour, with density before velocity. Level 2 lines
// carry year, day of year and hour instead.
constexpr Layout kAce0{"(I4,2I3,I4,23X,2F11.1)", false, false, false, "A", "readace8", "ACE L0"};
constexpr Layout kAce2{
    "(I4,2I4,10X,E12.4,24X,E12.4)", true, false, false, "A", "readace28", "ACE L2"};
// Wind and CELIAS lines give velocity first. CELIAS years have two digits, so 5 reads as 2005.
constexpr Layout kWind{"(I6,2I6,F10.1,20X,F10.2)", true, false, true, "W", "readWind8", "Wind"};
constexpr Layout kCelias{
    "(I2,I4,1X,I2,6X,F8.1,F9.3)", true, true, true, "C", "readCELIAS8", "CELIAS"};

// XC window, inclusive velocity bounds, RRS, and the JDCar table of NCAR entries used to turn
// times into XC.
struct Window {
    float xcbeg, xcend, vvmin, vvmax, rrs;
    int ncar;
    const double* jdcar;
};

// Year and day of year of JDCar(K).
void table_date(const double* jdcar, int k, int& iyr, float& doy) {
    // K counts from 1.
    double xjd = jdcar[k - 1];
    double yr = 0.0;
    hv::time::julian(hv::time::JulianMode::date_from_jd, iyr, doy, xjd, yr);
}

std::string year_file(std::string_view cwild, int iyr) {
    std::string name(util::trimmed(cwild));
    const auto pos = name.find("????");
    if (pos != std::string::npos) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", iyr);
        name.replace(pos, 4, digits, 4);
    }
    return name;
}

// Why FILE cannot be opened, as a continuation of the message ("" when the
// reason is plainly that it does not exist, or was reported already).
std::string open_failure(const std::string& file) {
    std::string why = util::isearch_refusal(file);
    std::error_code ec;
    if (why.empty() && std::filesystem::is_directory(file, ec)) why = "it is a directory";
    // A non-empty reason is returned with "#" in front, for appending to the message.
    return why.empty() ? std::string() : "#" + why;
}

// One line taken apart: date, hour, velocity and density.
struct Hour {
    int iyr = 0, imonth = 0, iday = 0, idoy = 0, ihour = 0;
    float velocity = 0.0f, density = 0.0f;
};

// False with WHY set for a line that cannot be read with the layout or whose
// date does not exist (day of year 0, month 13, February 31).
bool read_hour(const Layout& layout, const util::RecordFormat& format, std::string_view line,
               Hour& h, std::string& why) {
    float first = 0.0f, second = 0.0f;
    const util::ReadStatus status =
        layout.day_of_year
            ? util::read_record(line, format, h.iyr, h.idoy, h.ihour, first, second)
            : util::read_record(line, format, h.iyr, h.imonth, h.iday, h.ihour, first, second);
    if (!status) {
        why = status.text();
        return false;
    }
    // The year is made four-digit before the date check, so the check and every later step see the
    // full year.
    if (layout.two_digit_year) h.iyr += 2000;
    h.velocity = layout.velocity_first ? first : second;
    h.density = layout.velocity_first ? second : first;
    const auto fault =
        layout.day_of_year
            ? hv::time::date_doy_fault(hv::time::DateDoy::date_from_doy, h.iyr, "", 0, 0, h.idoy)
            : hv::time::date_doy_fault(hv::time::DateDoy::doy_from_date, h.iyr, "", h.imonth,
                                       h.iday, 0);
    if (!fault.empty()) {
        why = std::string(fault) + " (year " + std::to_string(h.iyr) +
              (layout.day_of_year
                   ? ", day of year " + std::to_string(h.idoy)
                   : ", month " + std::to_string(h.imonth) + ", day " + std::to_string(h.iday)) +
              ")";
        return false;
    }
    if (layout.day_of_year) {
        // Month and day name the source; the day of year is rebuilt from them.
        std::string cmonth;
        hv::time::date_doy(hv::time::DateDoy::date_from_doy, h.iyr, cmonth, h.imonth, h.iday,
                           h.idoy);
    }
    return true;
}

// Maps the window to calendar years and reads the files of those years line by line. Each line
// that passes the velocity bounds and the XC window becomes entry NL+NIN+1 of SET, and NIN counts
// those entries.
void read_insitu(util::Units& units, const Layout& layout, Kind kind, std::string_view cwild,
                 const Window& w, int nsmax, int nl, int& nin, tomography::ObsSet& set) {
    const std::string tag = std::string(layout.routine) + (kind == Kind::Velocity ? "_v" : "_d");
    std::ostream& out = util::console_out();
    nin = 0;

    // The window is given on the Carrington clock; the files go by calendar year.
    const int kbeg = static_cast<int>(w.xcbeg);
    // Window ends in table entries: XCBEG 1890.3 and XCEND 1892.7 give entries 1890 and 1893. Both
    // must lie in 1..NCAR.
    const int kend = static_cast<int>(1.0f + w.xcend);
    if (kbeg < 1 || kend > w.ncar)
        util::say(tag, "E", "InvXCwin", "window outside range covered by JDCar");
    int iyr[2];
    float doy[2];
    table_date(w.jdcar, kbeg, iyr[0], doy[0]);
    table_date(w.jdcar, kend, iyr[1], doy[1]);
    static const util::RecordFormat window_format("(A,F9.4,A,I5)");
    out << util::write_record(window_format,
                              "In " + tag + ". The in-situ analysis begins after Doy", doy[0],
                              " of", iyr[0])
        << '\n';
    out << util::write_record(window_format, "In " + tag + ". The in-situ analysis ends before Doy",
                              doy[1], " of", iyr[1])
        << '\n';

    // SET entries 1..NL are already taken; new entries may fill up to the smaller of NSMAX and
    // SET's capacity.
    const int capacity = std::min(nsmax, set.capacity());
    const util::RecordFormat format(layout.format);
    static const util::RecordFormat name_format("(A1,4I2)");
    static const util::RecordFormat text_format("(A9,3I2,F6.2,28X,I5,4X,F8.5)");
    // Only the years of the two ends are read: one file, or two when they differ.
    const int nfiles = iyr[1] != iyr[0] ? 2 : 1;
    bool full = false;
    for (int f = 0; f < nfiles && !full; ++f) {
        std::string file = year_file(cwild, iyr[f]);
        out << util::trimmed(cwild) << '\n' << file << '\n';
        int iu = 0;
        if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, file, 0))
            util::say(tag, "E", "FILNOTFOUND", "cannot open file " + file + open_failure(file));
        std::istream& in = units.lun_stream(iu);
        std::string line;
        // At most kMaxLines lines per file are read; further lines are ignored without a message.
        for (int lineno = 1; lineno <= kMaxLines && std::getline(in, line); ++lineno) {
            Hour h;
            std::string why;
            if (!read_hour(layout, format, line, h, why)) {
                util::say(tag, "W", "ReadError",
                          "line " + std::to_string(lineno) + " of " + file +
                              " cannot be read: " + why);
                continue;
            }
            // The velocity bounds apply to both kinds, so density entries also depend on the
            // velocity of their line.
            if (h.velocity < w.vvmin || h.velocity > w.vvmax) continue;
            std::string cmonth; // blank: the month number counts
            // The day of year is rebuilt from month and day for both layouts. DOY8 adds the hour:
            // hour 6 of day 100 gives 100.25.
            hv::time::date_doy(hv::time::DateDoy::doy_from_date, h.iyr, cmonth, h.imonth, h.iday,
                               h.idoy);
            const double doy8 = h.idoy + h.ihour / 24.0;
            const float xce = hv::time::xmap_sc_pos8(hv::orbits::earth8, h.iyr, doy8, w.ncar,
                                                     w.jdcar, hv::time::OutsideTable::bad_value);
            // A time outside the JDCar table gives the bad value and is dropped with the
            // out-of-window lines.
            if (xce == util::badr4() || xce < w.xcbeg || xce > w.xcend) continue;

            if (nl + nin >= capacity) {
                util::say(tag, "I", "NLmax", "Data arrays full: not all in-situ data processed");
                // FULL also ends the loop over files.
                full = true;
                break;
            }
            // The rounded velocity goes into the text record and serves as the trace-back speed.
            const int vr = static_cast<int>(std::lround(h.velocity));
            const std::string name = util::write_record(name_format, layout.letter, h.iyr - 2000,
                                                        h.imonth, h.iday, h.ihour);
            std::string text = util::write_record(text_format, name, h.iyr - 2000, h.imonth, h.iday,
                                                  static_cast<float>(h.ihour), vr, h.density);
            // The text record is always 115 characters, padded with blanks or cut.
            text.resize(115, ' ');
            double rlng = 0.0, rlat = 0.0, rau = 0.0;
            hv::time::sunnewcomb8(hv::time::SunTheory::unperturbed, h.iyr, doy8, rlng, rlat, rau);

            const int n = nl + nin + 1;
            set.srcrec(n) = std::move(text);
            set.src(n) = name;
            set.iyrs(n) = h.iyr;
            set.doys8(n) = doy8;
            set.dist(n) = static_cast<float>(rau);
            set.xls(n) = static_cast<float>(rlng);
            set.xll(n) = 0.0f;
            set.xdl(n) = 0.0f;
            set.xce(n) = xce;
            set.xe(n) = 0.0f;
            // Trace back from Earth's distance to RRS at the rounded velocity. With RAU 0.99, RRS
            // 0.01 and 450 km/s, xc = xce - 0.98·68.21/450 = xce - 0.1486 rotation.
            set.xc(n) = static_cast<float>(double(xce) + (double(w.rrs) - rau) * kTraceBack / vr);
            set.yl(n) = 0.0f;
            // Only one of vobs and gobs is written; the other keeps what SET held.
            if (kind == Kind::Velocity)
                set.vobs(n) = h.velocity;
            else
                set.gobs(n) = h.density;
            ++nin;
        }
        units.ifreelun(iu);
    }

    out << "Number of " << layout.label << " in-situ "
        << (kind == Kind::Velocity ? "velocity" : "density") << " sources = " << nin << "\n\n";
}

} // namespace

// Each wrapper ignores ICAR, picks the layout and kind, and passes VVMAX and VVMIN into Window in
// the order min, max.
void readace8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                int nsmax, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kAce0, Kind::Velocity, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readace28_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                 int nsmax, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kAce2, Kind::Velocity, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readwind8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                 int nsmax, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kWind, Kind::Velocity, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readcelias8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                   float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                   int nsmax, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kCelias, Kind::Velocity, cwild,
                {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar}, nsmax, nl, nin, set);
}
// The density wrappers also ignore NSMAX2; only NSMAX limits the entries.
void readace8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                int nsmax, int /*nsmax2*/, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kAce0, Kind::Density, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readace28_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                 int nsmax, int /*nsmax2*/, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kAce2, Kind::Density, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readwind8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                 int nsmax, int /*nsmax2*/, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kWind, Kind::Density, cwild, {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar},
                nsmax, nl, nin, set);
}
void readcelias8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                   float xcbeg, float xcend, float vvmax, float vvmin, int /*icar*/, float rrs,
                   int nsmax, int /*nsmax2*/, int nl, int& nin, tomography::ObsSet& set) {
    read_insitu(units, kCelias, Kind::Density, cwild,
                {xcbeg, xcend, vvmin, vvmax, rrs, ncar, jdcar}, nsmax, nl, nin, set);
}

} // namespace hv::readers
