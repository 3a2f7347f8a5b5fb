// Block (F) of the dialogue: the period of the run, a Carrington rotation or,
// in forecast mode, a Modified Julian Day; the JDCar table rebuilt around it,
// the reading window and the centre MJD of the time grids.
#include "console/prompts.h"
#include "driver/dialogue.h"
#include "driver/report.h"
#include "orbits/earth.h"
#include "output/t3d.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "util/records.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace hv::driver {

namespace {

namespace slot = output::t3d_slot;

// Julian date of the table-relative Carrington variable XC, interpolated
// linearly in the JDCar table.
double jd_of_xc(std::span<const double> jdcar, double xc) {
    const int k = static_cast<int>(xc);
    const double j0 = jdcar[static_cast<std::size_t>(k - 1)];
    const double j1 = jdcar[static_cast<std::size_t>(k)];
    return j0 + (xc - k) * (j1 - j0);
}

void stop_play() { util::say("HLVX2020", "I", "StopPlay", "StopPlay"); }

// The first line of rotation K of the table (ICAR + K): the date its table
// entry gives.
void write_rotation_start(std::span<const double> jdcar, int icar, int k) {
    int iyr = 0;
    double doy = 0.0, jd = jdcar[static_cast<std::size_t>(k - 1)], yr = 0.0;
    time::julian8(time::JulianMode::date_from_jd, iyr, doy, jd, yr);
    std::string cmonth;
    int imonth = 0, iday = 0, idoy = static_cast<int>(doy);
    time::date_doy(time::DateDoy::date_from_doy, iyr, cmonth, imonth, iday, idoy);
    static const util::RecordFormat fmt("(10X,A,I4,A,I2,1X,A3,1X,I4,A,I3,A)");
    putline("");
    putline(util::write_record(fmt, "Carrington rotation ", icar + k, " starts on date ", iday,
                               cmonth, iyr, " ( Doy ", idoy, " )"));
    putline("");
}

// The rotation of the period; the JDCar table and ICAR are rebuilt around it.
void ask_rotation(Answers& a, Period& t, std::span<double> jdcar, int& icar) {
    auto& p = a.p;
    auto& d = a.d;
    const int ncar = static_cast<int>(jdcar.size());

    int iyr = 0;
    float doy = 0.0f;
    double xjd = p.MJDFRST, yr = 0.0;
    time::julian(time::JulianMode::date_from_mjd, iyr, doy, xjd, yr);
    const float c1 = time::xmap_sc_pos(orbits::earth, iyr, doy, ncar, jdcar.data());
    t.XCRANGE1 = static_cast<float>(icar) + c1 - 0.5f;
    time::local2ut(p.NMIDHRV, iyr, doy);
    const float c2 = time::xmap_sc_pos(orbits::earth, iyr, doy, ncar, jdcar.data());
    t.XCRANGE2 = std::max(t.XCRANGE1, static_cast<float>(icar) + c2 - 1.0f);

    static const util::RecordFormat range("(A,F7.2,A,F7.2,A)");
    t.XCROT = d.IGSOURCE == gsource::CAMBRIDGE ? 1884.0f : 1964.6f;
    console::askr4(util::write_record(range, "Carrington rotation (0 = STOP)$", t.XCRANGE1, "$",
                                      t.XCRANGE2, "$0$"),
                   t.XCROT);
    if (t.XCROT <= 0.0f) stop_play();

    console::aski4(ranged("# Intermediate rotations interpolated", 0, 10), d.NINTERP);
    // The maps span three rotations around the period: at most two rotations
    // of window fit on them.
    console::aski4(ranged("# Rotations averaged", 1, 2), p.NC);

    // No more rotations than the data can reach.
    const int ncmax = static_cast<int>(t.XCRANGE2 - t.XCROT) + 1;
    t.XCROT -= static_cast<float>(icar);
    p.NC = std::min(p.NC, ncmax);
    time::adjustjdcar(orbits::earth, t.XCROT, ncar, jdcar.data(), icar);

    write_rotation_start(jdcar, icar, static_cast<int>(t.XCROT));

    const double jd = jd_of_xc(jdcar, static_cast<double>(t.XCROT) + 0.5);
    double xj = jd, doy8 = 0.0;
    time::julian8(time::JulianMode::date_from_jd, t.IYR, doy8, xj, yr);
    t.DOY = static_cast<float>(doy8);
    t.MJDCNTR = jd - 2400000.5;
    t.XCWBEG = t.XCROT - 0.5f;
    t.XCWEND = t.XCROT + static_cast<float>(p.NC) + 0.5f;
    t.XMJDEND = jd_of_xc(jdcar, static_cast<double>(t.XCWEND)) - 2400000.5;
}

// "(This MJD is hh:mm UT dd MON yyyy -- DOY ddd.ddd)". The minutes are
// rounded, carrying into the hour and the day, so no "60" is shown.
void write_mjd_time(double xmjd) {
    const long long minutes = std::llround(xmjd * 1440.0);
    const long long day = minutes / 1440 - (minutes % 1440 < 0 ? 1 : 0);
    const int minute_of_day = static_cast<int>(minutes - day * 1440);
    int iyr = 0;
    double doy = 0.0, xj = static_cast<double>(day), yr = 0.0;
    time::julian8(time::JulianMode::date_from_mjd, iyr, doy, xj, yr);
    std::string cmonth;
    int imonth = 0, iday = 0, idoy = static_cast<int>(doy);
    time::date_doy(time::DateDoy::date_from_doy, iyr, cmonth, imonth, iday, idoy);
    int iyr_exact = 0;
    double doy_exact = 0.0;
    xj = xmjd;
    time::julian8(time::JulianMode::date_from_mjd, iyr_exact, doy_exact, xj, yr);
    static const util::RecordFormat fmt("(A,I2.2,A,I2.2,A,I2.2,1X,A,I5,A,F8.3,A)");
    putline(util::write_record(fmt, "      (This MJD is ", minute_of_day / 60, ":",
                               minute_of_day % 60, " UT ", iday, cmonth, iyr, " -- DOY", doy_exact,
                               ")"));
}

// The forecast MJD of the period; the JDCar table and ICAR are rebuilt around
// it and the forecast time goes into the 3D headers.
void ask_forecast_mjd(RunParameters& p, Period& t, std::span<double> jdcar, int& icar,
                      output::T3dStore& t3d) {
    const int ncar = static_cast<int>(jdcar.size());

    int iyr = 0;
    float doy = 0.0f;
    double xjd = 0.0, yr = 0.0;
    time::local2ut(p.IOFFUT, iyr, doy);
    time::julian(time::JulianMode::mjd_from_date, iyr, doy, xjd, yr);
    t.XMJDNOW = xjd;
    static const util::RecordFormat now("(10X,A,I6,A,I6,A,F11.3)");
    putline("");
    putline(util::write_record(now, "First MJD =", p.MJDFRST, "   Last MJD =", p.MJDLAST,
                               "   Current MJD =", t.XMJDNOW));

    static const util::RecordFormat range("(A,I5,A,F7.1,A)");
    t.XMJD = t.XMJDNOW;
    console::askr8(util::write_record(range, "Modified Julian Day (0 = STOP)$", p.MJDFRST, "$",
                                      t.XMJDNOW, "$0$"),
                   t.XMJD);
    if (t.XMJD <= 0.0) stop_play();
    write_mjd_time(t.XMJD);

    double doy8 = 0.0, xj = t.XMJD;
    time::julian8(time::JulianMode::date_from_mjd, t.IYR, doy8, xj, yr);
    t.DOY = static_cast<float>(doy8);
    t.XCROT = time::xmap_sc_pos8(orbits::earth8, t.IYR, doy8, ncar, jdcar.data()) - 0.5f;
    time::adjustjdcar(orbits::earth, t.XCROT, ncar, jdcar.data(), icar);
    // Table-relative, as every Carrington slot of the 3D header: the header
    // writes it in the Carrington form, beside the Carrington offset.
    const float rotation = t.XCROT + 0.5f;
    output::t3d_set(t3d, slot::FORECAST_TIME, 0, &rotation);
    t.MJDCNTR = t.XMJD;
    t.XCWBEG = t.XCROT - 0.5f;
    t.XCWEND = t.XCROT + static_cast<float>(p.NC) + 0.5f;
    t.XMJDEND = t.XMJD;
    p.NC = 0;
}

} // namespace

void ask_period(Answers& a, Period& t, std::span<double> jdcar, int& icar, output::T3dStore& t3d) {
    if (a.d.BFORECAST)
        ask_forecast_mjd(a.p, t, jdcar, icar, t3d);
    else
        ask_rotation(a, t, jdcar, icar);
}

} // namespace hv::driver
