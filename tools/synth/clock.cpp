// The Carrington clock and calendar conversions of the generator.
#include "synth/clock.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "tomography/grid.h"

#include <cmath>
#include <cstdio>

namespace hv::synth {

// Fills one Julian date per table entry from 1985 day 1.0, with 0.01 passed as the precision. ICAR
// takes what n_carrington gives for that same start.
Clock make_clock() {
    Clock c;
    c.jdcar.resize(tomography::NCAR);
    int iyr = 1985;
    float doy = 1.0f;
    time::map_tzero(orbits::earth, iyr, doy, 0.01f, tomography::NCAR, c.jdcar.data());
    c.icar = time::n_carrington(orbits::earth, iyr, doy);
    return c;
}

bool jd_of_rotation(const Clock& clock, double rot, double& jd) {
    const double x = rot - clock.icar;
    const auto ncar = static_cast<double>(clock.jdcar.size());
    // Written as a negated range test so that a NaN ROT also fails; x must keep entries k - 1 and
    // k both inside the table.
    if (!(x >= 1.0 && x < ncar)) return false;
    const auto k = static_cast<std::size_t>(x);
    // x = k + f interpolates between entries k - 1 and k: ROT = ICAR + 3.25 gives jdcar[2] + 0.25
    // (jdcar[3] - jdcar[2]).
    jd = clock.jdcar[k - 1] + (x - static_cast<double>(k)) * (clock.jdcar[k] - clock.jdcar[k - 1]);
    return true;
}

float xc_of_jd(const Clock& clock, double jd) {
    int iyr = 0;
    double doy = 0.0;
    ydoy_of_jd(jd, iyr, doy);
    return time::xmap_sc_pos8(orbits::earth8, iyr, doy, static_cast<int>(clock.jdcar.size()),
                              clock.jdcar.data());
}

bool jd_of_earth_rotation(const Clock& clock, double rot, double& jd) {
    if (!jd_of_rotation(clock, rot, jd)) return false;
    // The clock runs unevenly within a rotation: correct at its mean rate.
    constexpr double kDaysPerRotation = 27.2753;
    // Three fixed-point corrections turn the residual in rotations into days at the mean rate: a
    // residual of 0.001 rotation moves jd by 0.0273 day, about 39 minutes. The corrected jd is not
    // checked against the table again.
    for (int k = 0; k < 3; ++k)
        jd += (rot - clock.icar - static_cast<double>(xc_of_jd(clock, jd))) * kDaysPerRotation;
    return true;
}

void ydoy_of_jd(double jd, int& iyr, double& doy) {
    double xjd = jd, yr = 0.0;
    time::julian8(time::JulianMode::date_from_jd, iyr, doy, xjd, yr);
}

double jd_of_ydoy(int iyr, double doy) {
    double xjd = 0.0, yr = 0.0;
    time::julian8(time::JulianMode::jd_from_date, iyr, doy, xjd, yr);
    return xjd;
}

Date date_of_jd(double jd) {
    Date d;
    double doy = 0.0;
    ydoy_of_jd(jd, d.year, doy);
    // A day of year of 32.75 splits into day 32 (February 1) and 18 hours.
    int idoy = static_cast<int>(std::floor(doy));
    d.hours = (doy - idoy) * 24.0;
    std::string cmonth;
    time::date_doy(time::DateDoy::date_from_doy, d.year, cmonth, d.month, d.day, idoy);
    return d;
}

bool jd_of_date(int year, int month, int day, double& jd) {
    // Years before 1583 and days past the month's length are rejected before the calendar routine
    // sees them.
    if (year < 1583 || month < 1 || month > 12 || day < 1 ||
        day > time::detail::month_length(year, month))
        return false;
    std::string cmonth = " ";
    int idoy = 0;
    time::date_doy(time::DateDoy::doy_from_date, year, cmonth, month, day, idoy);
    jd = jd_of_ydoy(year, idoy);
    return true;
}

std::string iso_minute(double jd) {
    // Rounding the Julian date first lets a carry at 23:59:40 reach the next day. The 1e-7 day,
    // under 0.01 s, keeps the conversion from landing just below the rounded minute.
    const double minutes = std::round(jd * 1440.0);
    const Date d = date_of_jd(minutes / 1440.0 + 1e-7);
    const long m = std::lround(d.hours * 60.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", d.year, d.month, d.day,
                  static_cast<int>(m / 60), static_cast<int>(m % 60));
    return buf;
}

std::vector<Hour> hours_between(double jd1, double jd2) {
    std::vector<Hour> hours;
    // floor(jd1 - 0.5) + 0.5 is 0 UT of the day holding jd1, because Julian days begin at noon:
    // 2451545.3 gives 2451544.5.
    for (double day = std::floor(jd1 - 0.5) + 0.5; day < jd2; day += 1.0) {
        // The 1e-6 day offset keeps midnight from converting into the previous day.
        const Date d = date_of_jd(day + 1e-6);
        double doy = 0.0;
        int iyr = 0;
        ydoy_of_jd(day + 1e-6, iyr, doy);
        for (int h = 0; h < 24; ++h) {
            const double jd = day + h / 24.0;
            // Hours of the first and last days that fall outside [jd1, jd2) are dropped; jd2 <=
            // jd1 gives an empty list.
            if (jd >= jd1 && jd < jd2)
                hours.push_back({d.year, d.month, d.day, static_cast<int>(doy), h, jd});
        }
    }
    return hours;
}

} // namespace hv::synth
