// carrington: the Carrington clock and body positions for scripts, as CSV with
// one header line on standard output. Errors go to standard error with exit
// status 2.
//
//   carrington start N1 [N2]          rotation,jd,date
//   carrington at YEAR DOY            year,doy,jd,mjd,carrington,earth_hlng,...
//   carrington body NAME YEAR DOY     body,year,doy,hlng,hlat,dist
#include "time/carrington.h"
#include "orbits/earth.h"
#include "orbits/spacecraft.h"
#include "time/calendar.h"
#include "time/sun.h"
#include "time/timevalue.h"
#include "util/say.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace hv::time;
using hv::orbits::earth;
using hv::orbits::hlngearth;

// The main program's table: 2000 rotation beginnings from 1985 day 1.0.
constexpr int kTableSize = 2000;
// Start of the rotation table that map_tzero fills and n_carrington numbers.
constexpr int kTableYear = 1985;
constexpr float kTableDoy = 1.0f;

// Printed alone for refused arguments, and before kHelp for --help.
constexpr std::string_view kUsage =
    "usage: carrington start N1 [N2] | carrington at YEAR DOY | carrington body NAME YEAR DOY | "
    "carrington --help";

// The raw string begins with a newline, so the help starts on the line after the usage.
constexpr std::string_view kHelp = R"(
  start N1 [N2]       start of Carrington rotations N1..N2 (default N2 = N1), from the
                      table of 2000 rotations from 1985 (rotations 1758..3757):
                      rotation,jd,date (Julian date, date as YYYY-MM-DDThh:mm:ss UT)
  at YEAR DOY         the clock at a day of year (1.0 = January 1, 0 UT):
                      year,doy,jd,mjd,carrington,earth_hlng,earth_hlat,sun_lng,sun_dist,gmst
                      (true Carrington variable, angles in degrees, distance in AU;
                      gmst is empty outside the years 1901..2099)
  body NAME YEAR DOY  heliographic position of a body: body,year,doy,hlng,hlat,dist
                      NAME: mercury venus earth mars jupiter saturn uranus neptune pluto
                      ulysses helios1 helios2 stereoa stereob messenger, or 1..15
)";

// Entry k is body number k + 1, which cmd_body relies on for both names and numbers, so the order
// must not change.
constexpr std::array<std::string_view, 15> kBodies = {
    "mercury", "venus",   "earth",   "mars",    "jupiter", "saturn",  "uranus",   "neptune",
    "pluto",   "ulysses", "helios1", "helios2", "stereoa", "stereob", "messenger"};

// Refused arguments end the tool like a stop of the routines: main turns the
// Stop into the exit status.
[[noreturn]] void usage_error() {
    // Throwing Stop rather than exiting unwinds the stack, and main's handler then returns status
    // 2.
    std::cerr << kUsage << '\n';
    throw hv::util::Stop{2};
}

[[noreturn]] void fail(const std::string& text) {
    std::cerr << "carrington: " << text << '\n';
    throw hv::util::Stop{2};
}

// from_chars must use up the whole text, so "12x" and "" are refused; it also takes no leading
// '+'. For double it does accept "inf" and "nan".
template <class T> bool parse(std::string_view s, T& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

std::string fixed(double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

// A year and a day of year within it, as the tool accepts them.
void parse_date(std::string_view ys, std::string_view ds, int& iyr, double& doy) {
    // The finiteness check refuses the "inf" and "nan" that parse lets through.
    if (!parse(ys, iyr) || !parse(ds, doy) || !std::isfinite(doy)) usage_error();
    if (iyr < 1 || iyr > 9999) fail("year must be 1..9999");
    // DOY may run up to, but not reach, the day after the year's last day; for a 365-day year,
    // 365.99 passes and 366.0 fails.
    if (doy < 1.0 || doy >= days_in_year(iyr) + 1.0)
        fail("day of year must be 1 <= DOY < " + std::to_string(days_in_year(iyr) + 1) + " in " +
             std::to_string(iyr));
}

// The time value of a year and day of year.
TimeValue time_of(int iyr, double doy) {
    // Splits DOY into a whole day and the fraction in time units, rounded; 32.5 gives day 32 and
    // half of time2units().
    const double whole = std::floor(doy);
    DayUnits doyt{static_cast<int>(whole),
                  static_cast<int>(std::llround((doy - whole) * time2units()))};
    TimeValue t{};
    time2ydoy(TimeDir::to_time, t, iyr, doyt);
    return t;
}

int cmd_start(const std::vector<std::string_view>& args) {
    if (args.size() < 1 || args.size() > 2) usage_error();
    int n1 = 0, n2 = 0;
    if (!parse(args[0], n1)) usage_error();
    n2 = n1;
    if (args.size() == 2 && !parse(args[1], n2)) usage_error();
    if (n2 < n1) fail("N2 must not be smaller than N1");

    // The table build reports its first and last entry; that is not CSV.
    std::ostringstream discard;
    // Diverted to a local stream for the table build; output returns to standard error right after
    // n_carrington.
    hv::util::set_console_out(&discard);
    std::vector<double> jdcar(kTableSize);
    map_tzero(earth, kTableYear, kTableDoy, 0.01f, kTableSize, jdcar.data());
    int iyr = kTableYear;
    float doy = kTableDoy;
    // Gets the rotation number at the table start from copies, so the table constants stay as they
    // are.
    const int icar = n_carrington(earth, iyr, doy);
    hv::util::set_console_out(&std::cerr);

    // The table covers rotations icar + 1 to icar + kTableSize, and rotation icar + 1 sits at
    // index 0.
    if (n1 <= icar || n2 > icar + kTableSize)
        fail("rotation outside the table: rotations " + std::to_string(icar + 1) + " to " +
             std::to_string(icar + kTableSize) + " are covered");
    std::cout << "rotation,jd,date\n";
    for (int n = n1; n <= n2; ++n) {
        const double jd = jdcar[n - icar - 1];
        const double whole = std::floor(jd);
        // The Julian date becomes a whole day plus the fraction in time units, the same split as
        // in time_of.
        const TimeValue tjd{static_cast<int>(whole),
                            static_cast<int>(std::llround((jd - whole) * time2units()))};
        TimeValue t{}, rounded{};
        time2jd(OriginShift::from_fixed, tjd, t);
        // t is rounded with the Hms step before it is written, so the printed seconds come from
        // the rounded time.
        time2round(Hms{0, 0, 1, 0}, t, rounded);
        std::cout << n << ',' << fixed(jd, 5) << ',' << time2str("YYYY-MN-DDThh:mm:ss", rounded)
                  << '\n';
    }
    return 0;
}

int cmd_at(const std::vector<std::string_view>& args) {
    if (args.size() != 2) usage_error();
    int iyr = 0;
    double doy = 0.0;
    parse_date(args[0], args[1], iyr, doy);

    double jd = 0.0, mjd = 0.0, yr = 0.0;
    int y = iyr;
    double d = doy;
    julian8(JulianMode::jd_from_date, y, d, jd, yr);
    // jd and mjd come from the same year and day. yr is filled but not printed.
    julian8(JulianMode::mjd_from_date, y, d, mjd, yr);

    TimeValue t = time_of(iyr, doy);
    int ncar = 0;
    double xc = 0.0;
    // from_time gives the rotation number and its fraction, printed together as ncar + xc.
    time2carrington(hlngearth, TimeDir::from_time, t, ncar, xc);

    hv::orbits::Position earth_pos{};
    // Body 3 is earth in kBodies; its first two position values fill earth_hlng and earth_hlat.
    hv::orbits::extractpositionn8(3, iyr, doy, earth_pos);
    double sun_lng = 0.0, sun_lat = 0.0, sun_dist = 0.0;
    sunnewcomb8(SunTheory::unperturbed, iyr, doy, sun_lng, sun_lat, sun_dist);
    std::string gmst;
    // Outside these years gmst stays empty, but its column is still written, so every row has the
    // same number of fields. t_gst takes seconds of the day.
    if (iyr >= 1901 && iyr <= 2099) {
        const double whole = std::floor(doy);
        gmst = fixed(
            t_gst(iyr, static_cast<int>(whole), static_cast<float>((doy - whole) * 86400.0)), 5);
    }

    std::cout << "year,doy,jd,mjd,carrington,earth_hlng,earth_hlat,sun_lng,sun_dist,gmst\n"
              << iyr << ',' << fixed(doy, 5) << ',' << fixed(jd, 5) << ',' << fixed(mjd, 5) << ','
              << fixed(ncar + xc, 5) << ',' << fixed(earth_pos[0], 5) << ','
              << fixed(earth_pos[1], 5) << ',' << fixed(sun_lng, 5) << ',' << fixed(sun_dist, 6)
              << ',' << gmst << '\n';
    return 0;
}

int cmd_body(const std::vector<std::string_view>& args) {
    if (args.size() != 3) usage_error();
    int ibody = 0;
    // A number is taken as the body number. Otherwise the name is looked up, and an unknown name
    // leaves 0, which the range check refuses.
    if (!parse(args[0], ibody)) {
        for (std::size_t k = 0; k < kBodies.size(); ++k)
            if (args[0] == kBodies[k]) ibody = static_cast<int>(k) + 1;
    }
    if (ibody < 1 || ibody > static_cast<int>(kBodies.size())) usage_error();
    int iyr = 0;
    double doy = 0.0;
    parse_date(args[1], args[2], iyr, doy);

    const auto ranges = hv::orbits::ephemeris_ranges(ibody);
    // A body with no ranges listed gets no coverage check.
    if (!ranges.empty()) {
        double jd = 0.0, yr = 0.0;
        int y = iyr;
        float d = static_cast<float>(doy); // the ephemerides take a 4-byte day of year
        julian(JulianMode::jd_from_date, y, d, jd, yr);
        bool covered = false;
        std::string valid;
        for (const auto& r : ranges) {
            // Each range is open below and closed above. All ranges are collected for the message,
            // even once one covers the date.
            covered = covered || (jd > r.from && jd <= r.to);
            valid += (valid.empty() ? "" : ", ") + fixed(r.from, 1) + " < JD <= " + fixed(r.to, 1);
        }
        if (!covered)
            fail(std::string(kBodies[ibody - 1]) + " has no ephemeris at JD " + fixed(jd, 5) +
                 " (valid: " + valid + ")");
    }
    hv::orbits::Position pos{};
    hv::orbits::extractpositionn8(ibody, iyr, doy, pos);
    std::cout << "body,year,doy,hlng,hlat,dist\n"
              << kBodies[ibody - 1] << ',' << iyr << ',' << fixed(doy, 5) << ',' << fixed(pos[0], 5)
              << ',' << fixed(pos[1], 5) << ',' << fixed(pos[2], 6) << '\n';
    return 0;
}

} // namespace

// The function try block also catches a Stop thrown by usage_error at the end of the body.
int main(int argc, char** argv) try {
    // Messages of the routines (stops included) belong on standard error,
    // so that standard output stays CSV.
    hv::util::set_console_out(&std::cerr);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) usage_error();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage << '\n' << kHelp;
        return 0;
    }
    const auto cmd = args[0];
    // Dropping the command leaves each cmd_ function only its own arguments.
    args.erase(args.begin());
    if (cmd == "start") return cmd_start(args);
    if (cmd == "at") return cmd_at(args);
    if (cmd == "body") return cmd_body(args);
    // An unknown command ends here.
    usage_error();
} catch (const hv::util::Stop& stop) {
    // A routine's stop (its message already on standard error) or refused
    // arguments.
    return stop.status;
}
