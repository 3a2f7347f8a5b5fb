// mktimes: the time grid of one reconstruction.
#include "tomography/timegrid.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "util/say.h"

#include <cmath>

namespace hv::tomography {

namespace {

// Integer nearest to X, halves away from zero.
int nearest(float x) { return static_cast<int>(std::lround(x)); }
int nearest(double x) { return static_cast<int>(std::lround(x)); }

// Leap years as the time grid counts them: every fourth year, without the
// Gregorian exceptions before 1582.
int leap(int y) {
    if (y % 4 != 0) return 0;
    if (y >= 1582 && y % 100 == 0 && y % 400 != 0) return 0;
    return 1;
}

} // namespace

void mktimes(bool bforecast, double mjdcntr, int nmidhr, float anday, int ntmax, float xspan,
             int nlng, int ncar, const double* jdcar, int ntfix, int& nt, TimeGrid& grid) {
    // The request is a number of days; the steps are ANDAY days long.
    nt = nearest(static_cast<float>(nt) / anday);

    for (int i = 1; i <= ntmax; ++i) {
        grid.iyr(i) = 0;
        grid.doy(i) = 0.0f;
        grid.xcint(i) = 0.0f;
        grid.xcbe(1, i) = 0.0f;
        grid.xcbe(2, i) = 0.0f;
        grid.xcintd(i) = 0.0;
    }

    // Centre: the nearest whole day, at NMIDHR hours from UT midnight plus half a day.
    int iyrc = 0;
    double doyc = 0.0, xjd = mjdcntr, yr = 0.0;
    time::julian8(time::JulianMode::date_from_mjd, iyrc, doyc, xjd, yr);
    doyc = static_cast<double>(nearest(doyc)) +
           static_cast<double>(static_cast<float>(nmidhr) / 24.0f + 0.5f);

    // At most one synodic rotation before the centre and a look-ahead after it.
    const int nrot = nearest(27.2753f / anday);
    const int nextra = bforecast ? nearest(5.0f / anday) : nearest(20.0f / anday);
    if (nt >= nrot + nextra + 1) nt = nrot + nextra + 1;
    if (ntfix > 0) nt = ntfix - 1;
    if (nt % 2 != 0) nt = nt + 1;
    if (nt >= ntmax) {
        util::console_out() << "Errror! nT = " << nt << ' ' << "  is greater than NTmax-1 =" << ' '
                            << ntmax << '\n';
        nt = ntmax - 1;
    }
    grid.nt = nt;

    // The grid starts one rotation before the centre, possibly in the year before.
    double db = doyc - static_cast<double>(static_cast<float>(nrot) * anday);
    if (db < 1.0) {
        grid.iyrb = iyrc - 1;
        grid.idaybeg = 365 + leap(grid.iyrb);
        db += grid.idaybeg;
    } else {
        grid.iyrb = iyrc;
        grid.idaybeg = 365 + leap(grid.iyrb);
    }
    grid.xctbeg = db;
    grid.xctend = db + static_cast<double>(static_cast<float>(nt - 1) * anday);
    const double step = (grid.xctend - grid.xctbeg) / (nt - 1);
    const double half = 0.5 * step;

    // Every map spans XSPAN rotations around the Earth at the centre time,
    // snapped to the longitude grid.
    const float xcc = time::xmap_sc_pos8(orbits::earth8, iyrc, doyc, ncar, jdcar);
    const float g = static_cast<float>(nlng - 1) / xspan;
    const float xcmid = static_cast<float>(nearest(xcc * g)) / g;

    // One entry more than there are steps: the end of the last step.
    for (int i = 1; i <= nt + 1; ++i) {
        grid.xcintd(i) = grid.xctbeg + (i - 1) * step;
        double w = grid.xctbeg - half + (i - 1) * step;
        int y = grid.iyrb;
        if (w > grid.idaybeg) {
            y = grid.iyrb + 1;
            w -= grid.idaybeg;
        }
        grid.doy(i) = static_cast<float>(w);
        grid.iyr(i) = y;
        grid.xcint(i) = time::xmap_sc_pos8(orbits::earth8, y, w, ncar, jdcar);
        if (i <= nt) {
            grid.xcbe(1, i) = xcmid - 0.5f * xspan;
            grid.xcbe(2, i) = xcmid + 0.5f * xspan;
        }
    }
}

} // namespace hv::tomography
