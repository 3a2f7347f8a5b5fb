// extractdn and extractd3d: the parameter files of the reconstruction along
// the paths of planets and spacecraft.
#include "output/timeseries.h"

#include "orbits/spacecraft.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "tomography/newfile.h"
#include "tomography/resample.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/freeline.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace hv::output {

namespace {

// Written for a density or velocity that is missing or out of any sense.
constexpr float MISSING = -9999.999f;
// Mean synodic rotation period, days: turns a Carrington-variable difference
// into a time difference.
constexpr double SYNODIC_DAYS = 27.2753;

using util::freeline;

// Julian date of the table-relative Carrington variable XC, interpolated
// linearly in the JDCar table.
double jd_of_xc(float xc, int ncar, const double* jdcar) {
    const util::View<const double, 1> jd(jdcar, ncar);
    const int i = static_cast<int>(xc);
    return jd(i) + (jd(i + 1) - jd(i)) * static_cast<double>(xc - static_cast<float>(i));
}

void date_of_jd(double jd, int& iyr, double& doy) {
    double yr = 0.0;
    time::julian8(time::JulianMode::date_from_jd, iyr, doy, jd, yr);
}

// The time at which body K sees the Carrington variable XCSTRT + 0.5: T0, when
// the Earth sees it, moved by the body's longitude away from the Earth.
double seen_time(int k, double t0, float xcstrt) {
    int iyr = 0;
    double doy = 0.0;
    date_of_jd(t0, iyr, doy);
    orbits::Position pos{};
    orbits::extractpositionn8(k, iyr, doy, pos);
    const float xb = time::xmap_obs_pos(xcstrt + 0.5f, pos[0]);
    return t0 + static_cast<double>(xcstrt + 0.5f - xb) * SYNODIC_DAYS;
}

// The reconstruction's continuing day count: the day of year plus the days
// from January 1 of the grid's first year to January 1 of the step's year, so
// that days keep growing past December 31. The offset comes from the grid's
// year, not from the series' own first step: a series that lies wholly in the
// year after the grid's start (periods centred in late January) would
// otherwise count its days from the wrong January 1 and miss the grid.
class ContinuingDay {
  public:
    explicit ContinuingDay(int first_year) : first_year_(first_year) {}
    double of(int iyr, double doy) const {
        int offset = 0;
        for (int y = first_year_; y < iyr; ++y) offset += time::days_in_year(y);
        for (int y = iyr; y < first_year_; ++y) offset -= time::days_in_year(y);
        return offset + doy;
    }

  private:
    int first_year_;
};

// The Carrington variable a body sees wraps back by one rotation when its
// longitude passes the rotation's start; counting those turns keeps the
// series moving on through the map instead of jumping back.
class Turns {
  public:
    Turns() = default;
    float unwrapped(float x) {
        if (has_previous_ && std::fabs(x - previous_) > 0.5f) ++count_;
        has_previous_ = true;
        previous_ = x;
        return x + static_cast<float>(count_);
    }

  private:
    bool has_previous_ = false;
    float previous_ = 0.0f;
    int count_ = 0;
};

float clamped(float x, float lo, float hi) { return std::max(lo, std::min(hi, x)); }
double clamped(double x, double lo, double hi) { return std::max(lo, std::min(hi, x)); }
float written(float v) { return v <= MISSING ? MISSING : v; }

// Name of body K's file: its code, "_" and the true Carrington variable of
// the rotation's start.
std::string file_name(std::string_view codes, int k, int icar, float xcstrt) {
    static const util::RecordFormat format("(A2,A1,F8.3)");
    const std::string_view code = codes.substr(static_cast<std::size_t>(2 * k - 2), 2);
    return std::string(util::trimmed(util::write_record(format, code, std::string_view("_"),
                                                        static_cast<float>(icar) + xcstrt)));
}

// Opens a new parameter file and writes its first line; returns the unit.
int open_parameter_file(util::Units& units, const std::string& name) {
    int iu = 0;
    if (!units.bgetlun(iu, name))
        util::say("Extract", "E", "NOUNIT", "iGetLun unable to assign logical unit number");
    units.ifreelun(iu);
    iu = tomography::open_new_or_stop(units, "Extract", name);
    units.lun_stream(iu) << "; " << name << " created on "
                         << parameter_file_stamp(util::clock_fields()) << '\n';
    return iu;
}

void write_step(std::fstream& out, int iyr, double doy, const orbits::Position& pos, float density,
                float velocity) {
    static const util::RecordFormat record("(I5,I4,3F7.3,3F9.3)");
    const auto iday = static_cast<std::int32_t>(doy);
    const double hour = (doy - iday) * 24.0;
    out << util::write_record(record, static_cast<std::int32_t>(iyr), iday, hour, pos[2], pos[1],
                              pos[0], written(density), written(velocity))
        << '\n';
}

} // namespace

std::string parameter_file_stamp(util::TimeFields t) {
    if (t.year < 100) t.year += 2000;
    t.has_fraction = true;
    t.fraction = 0.0;
    return util::time_template_fill("DD-MON-YYYY hh:mm:ss.ff", t);
}

void extractdn(util::Units& units, bool bextend, std::span<const bool> bodyon,
               std::string_view codes, int nbody, float r0, float dr, const float* xcbe,
               double xctbeg, double xctend, int iyrb, int nlng, int nlat, int nrad, int ntim,
               int nint, float falloff, const float* vmap, const float* dmap, const float* xcshift,
               const float* dvfact, const float* ddfact, int icar, float xcstrt, int ncar,
               const double* jdcar) {
    static const util::RecordFormat trace("(A,3F12.4)");
    const float bad = util::badr4();
    freeline(" Into extractdn nT, XCstrt, XCtbeg, XCtend =", ntim, xcstrt, xctbeg, xctend);

    const double dt = (xctend - xctbeg) / static_cast<double>((ntim - 1) * (nint + 1));
    const long nstep = std::lround(20.0 / dt);
    const double t0 = jd_of_xc(xcstrt + 0.5f, ncar, jdcar);
    const util::View<const float, 2> be(xcbe, 2, ntim);
    const float xclo = be(1, 1), xchi = be(2, ntim);
    const double last_day = xctend + (bextend ? 1.0 : 0.0);

    for (int k = 1; k <= nbody; ++k) {
        if (!bodyon[static_cast<std::size_t>(k - 1)]) continue;
        const double tm = seen_time(k, t0, xcstrt);
        const double whole = std::trunc(tm);
        const double tc0 = whole + static_cast<double>(std::lround((tm - whole) / dt)) * dt;
        const std::string code(codes.substr(static_cast<std::size_t>(2 * k - 2), 2));
        const int iu = open_parameter_file(units, file_name(codes, k, icar, xcstrt));
        std::fstream& out = units.lun_stream(iu);

        ContinuingDay days(iyrb);
        Turns turns;
        for (long i = -nstep; i <= nstep; ++i) {
            int iyr = 0;
            double doy = 0.0;
            date_of_jd(tc0 + static_cast<double>(i) * dt, iyr, doy);
            const double day = days.of(iyr, doy);
            if (day < xctbeg || day > last_day) continue;

            orbits::Position pos{};
            orbits::extractpositionn8(k, iyr, doy, pos);
            const float lat = pos[1], r = pos[2];
            const float xu = turns.unwrapped(time::xmap_obs_pos(xcstrt, pos[0]));
            const float xs = clamped(xu, xclo, xchi);
            const double ts = clamped(day, xctbeg, xctend);

            float shift[3]; // Carrington variable, latitude and time back to the foot-point
            tomography::get4dval(3, xcbe, xctbeg, xctend, r0, dr, nlng, nlat, nrad, ntim, xcshift,
                                 1, &ts, &xs, &lat, &r, shift);
            util::console_out() << util::write_record(trace, "XCstrt ObsXCN ObsLng",
                                                      static_cast<float>(icar) + xcstrt,
                                                      static_cast<float>(icar) + xs, pos[0])
                                << '\n'
                                << util::write_record(trace, "Doy8+DoypY, ObsTimN, dXC(1) ", day,
                                                      ts, shift[0])
                                << '\n';

            float density = MISSING, velocity = MISSING;
            if (shift[0] == bad || shift[1] == bad || shift[2] == bad) {
                freeline(code, " is out of range of the 3D matrix");
            } else {
                float df = 0.0f, vf = 0.0f;
                tomography::get4dval(1, xcbe, xctbeg, xctend, r0, dr, nlng, nlat, nrad, ntim,
                                     ddfact, 1, &ts, &xs, &lat, &r, &df);
                tomography::get4dval(1, xcbe, xctbeg, xctend, r0, dr, nlng, nlat, nrad, ntim,
                                     dvfact, 1, &ts, &xs, &lat, &r, &vf);
                const float xf = clamped(xu + shift[0], xclo, xchi);
                const float lf = lat + shift[1];
                const double tf = clamped(day + static_cast<double>(shift[2]), xctbeg, xctend);
                float ds = 0.0f, vs = 0.0f;
                tomography::get3dtval(xcbe, xctbeg, xctend, nlng, nlat, ntim, dmap, 1, &xf, &lf,
                                      &tf, &ds);
                tomography::get3dtval(xcbe, xctbeg, xctend, nlng, nlat, ntim, vmap, 1, &xf, &lf,
                                      &tf, &vs);
                // A source-surface value without its factor is no value at the
                // body (it would be off by the whole compression of the flow).
                density = ds != bad && df != bad ? ds * df * std::pow(r0 / r, falloff) : bad;
                velocity = vs != bad && vf != bad ? vs * vf : bad;
                freeline("DF VF, ObsD ObsV", df, vf, density, velocity);
            }
            write_step(out, iyr, doy, pos, density, velocity);
        }
        units.ifreelun(iu);
    }
}

void extractd3d(util::Units& units, std::span<const bool> bodyon, float r0, float dr,
                const float* xcbe, double xctbeg, double xctend, int iyrb, int nlng, int nlat,
                int nrad, int ntim, int nsub, const float* v3, const float* d3, int icar,
                float xcstrt, int ncar, const double* jdcar) {
    constexpr double DT = 0.25; // days
    constexpr int NSTEP = 60;   // steps each side of the centre: 15 days
    const float bad = util::badr4();
    freeline(" INTO EXTRACTD3D XCstrt, XCtbeg, XCtend =", xcstrt, xctbeg, xctend);

    // The output indices are NSUB to a time step, the first at XCTBEG and the
    // last NSUB - 1 sub-steps after the last step's centre; sampling over
    // XCTBEG..XCTLAST puts every index at its own time.
    const int nout = ntim * nsub;
    const double xctlast = xctbeg + static_cast<double>(nout - 1) * (xctend - xctbeg) /
                                        static_cast<double>((ntim - 1) * nsub);
    const double t0 = jd_of_xc(xcstrt + 0.5f, ncar, jdcar);
    const util::View<const float, 2> be(xcbe, 2, nout);
    const float xclo = be(1, 1), xchi = be(2, ntim);
    // Sampling times repeat only where the series has run off the
    // reconstruction's time range; the value there is given once.
    double previous_ts = 0.0;

    for (int k = 1; k <= NBODIES; ++k) {
        if (!bodyon[static_cast<std::size_t>(k - 1)]) continue;
        const double tm = seen_time(k, t0, xcstrt);
        const double whole = std::trunc(tm);
        const double tc0 = whole + static_cast<double>(std::lround((tm - whole) * 4.0)) * 0.25;
        const int iu = open_parameter_file(units, file_name(EXTRACTD3D_CODES, k, icar, xcstrt));
        std::fstream& out = units.lun_stream(iu);
        out << PARAMETER_FILE_TITLE << '\n';

        ContinuingDay days(iyrb);
        // Turns are counted from the first step on, as in extractdn: a turn
        // counted before it would put the whole series one rotation ahead of
        // the body, into a part of the maps the body never sees.
        Turns turns;
        for (int i = -NSTEP; i <= NSTEP; ++i) {
            int iyr = 0;
            double doy = 0.0;
            date_of_jd(tc0 + i * DT, iyr, doy);
            orbits::Position pos{};
            orbits::extractpositionn8(k, iyr, doy, pos);
            const float lat = pos[1], r = pos[2];
            const float xs =
                clamped(turns.unwrapped(time::xmap_obs_pos(xcstrt, pos[0])), xclo, xchi);
            const double ts = clamped(days.of(iyr, doy), xctbeg, xctend);

            // The arrays hold the density at each grid point's own distance
            // already: it is sampled as it is.
            float density = bad, velocity = bad;
            if (ts != previous_ts) {
                tomography::get4dval(1, xcbe, xctbeg, xctlast, r0, dr, nlng, nlat, nrad, nout, d3,
                                     1, &ts, &xs, &lat, &r, &density);
                tomography::get4dval(1, xcbe, xctbeg, xctlast, r0, dr, nlng, nlat, nrad, nout, v3,
                                     1, &ts, &xs, &lat, &r, &velocity);
            }
            previous_ts = ts;
            write_step(out, iyr, doy, pos, density, velocity);
        }
        units.ifreelun(iu);
    }
}

} // namespace hv::output
