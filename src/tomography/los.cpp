// mkpostd_in: the sample points of IPS lines of sight and in-situ hours on the
// grid, and their foot-points on the source surface.
#include "tomography/los.h"

#include "time/carrington.h"
#include "time/frames.h"
#include "tomography/los_point.h"
#include "tomography/resample.h"
#include "util/badvalue.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <numbers>

namespace hv::tomography {

namespace {

// Nearest integer (halves away from zero) clamped to LO..HI. Clamping first
// keeps bad or far-off positions from overflowing the conversion.
int nearest_in(float x, int lo, int hi) {
    if (!(x > static_cast<float>(lo))) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    return static_cast<int>(std::lround(x));
}

// What every point needs besides its own position.
struct Frame {
    const TimeGrid& grid;
    util::View<const float, 2> xcbe;
    float rrs, dr;
    int nlng, nlat, nrad, nt;
    const float* xcshift;
    double tlo, thi;  // sample times: step centres widened by half a step
    float xclo, xchi; // Carrington variables: the maps widened by half a column
};

struct Placed {
    double xctim, xctpr;
    float xlonp, xlat, rpx, xlon, xlproj;
    int itim, lat, lon;
};

// Steps shared by both kinds of observation: the ecliptic position (LNG, LAT,
// distance R) at day D of year Y seen with the Earth at Carrington variable
// XCE becomes a grid point sampled at XCTIM, and is traced to the source surface.
Placed place(const Frame& f, int y, double d, float xce, float lng, float lat, float r,
             double xctim) {
    time::ecliptic_heliographic8(time::FrameDir::from_ecliptic, y, d, lng, lat);
    const float xc = std::clamp(time::xmap_obs_pos(xce, lng), f.xclo, f.xchi);

    float off[3];
    get4dval(3, f.xcbe.data(), f.grid.xctbeg, f.grid.xctend, f.rrs, f.dr, f.nlng, f.nlat, f.nrad,
             f.nt, f.xcshift, 1, &xctim, &xc, &lat, &r, off);

    const float bad = util::badr4();
    Placed p{};
    p.xctim = xctim;
    p.xlonp = xc;
    p.xlat = lat;
    p.rpx = r;
    p.xlon = off[0] == bad ? bad : std::clamp(xc + off[0], f.xclo, f.xchi);
    p.xlproj = off[1] == bad ? bad : std::clamp(lat + off[1], -90.0f, 90.0f);
    p.xctpr = off[2] == bad ? util::badr8() : std::clamp(xctim + double(off[2]), f.tlo, f.thi);

    const auto q = static_cast<float>((p.xctpr - f.grid.xctbeg) / (f.grid.xctend - f.grid.xctbeg));
    p.itim = nearest_in(q * static_cast<float>(f.nt - 1) + 1.0f, 1, f.nt);
    p.lat =
        nearest_in((p.xlproj + 90.0f) / 180.0f * static_cast<float>(f.nlat - 1) + 1.0f, 1, f.nlat);
    const float xb = f.xcbe(1, p.itim), xe = f.xcbe(2, p.itim);
    p.lon =
        nearest_in((xe - p.xlon) / (xe - xb) * static_cast<float>(f.nlng - 1) + 1.0f, 1, f.nlng);
    return p;
}

} // namespace

void mkpostd_in(const TimeGrid& grid, float rrs, float dr, float ds, int nlng, int nlat, int nrad,
                int nt, util::View<const float, 5> xcshift, int nips, int nlos, const ObsSet& obs,
                LosPoints& los, int nin, InSituPoints& insitu) {
    if (nips + nin < 1) return;
    assert(xcshift.extent(1) == nlng && xcshift.extent(2) == nlat && xcshift.extent(3) == nrad &&
           xcshift.extent(4) == nt && xcshift.extent(5) == 3);

    const util::View<const float, 2> xcbe(grid.xcbe.data(), 2, nt);
    const double h = (grid.xctend - grid.xctbeg) / (2.0 * (nt - 1));
    const float half_column = (xcbe(2, 1) - xcbe(1, 1)) / static_cast<float>(2 * (nlng - 1));
    const Frame f{grid,
                  xcbe,
                  rrs,
                  dr,
                  nlng,
                  nlat,
                  nrad,
                  nt,
                  xcshift.data(),
                  grid.xctbeg - h,
                  grid.xctend + h,
                  xcbe(1, 1) - half_column,
                  xcbe(2, nt) + half_column};
    constexpr float deg = std::numbers::pi_v<float> / 180.0f;

    // The day and year of observation O, a grid that runs into the next year
    // counting that year's days on.
    auto when = [&](int o, int& y, double& d) {
        y = obs.iyrs(o);
        d = obs.doys8(o);
        if (grid.xctend > grid.idaybeg && d < 180.0) {
            y -= 1;
            d += grid.idaybeg;
        }
    };

    // Every line of sight is placed by itself: they are shared out among the
    // threads. A stop met on a line (none is expected: the points' latitudes
    // come out of arcsines) is raised after the loop, the first line's.
    std::exception_ptr stop;
    int stop_at = nips + 1;
#pragma omp parallel for schedule(static)
    for (int n = 1; n <= nips; ++n) {
        try {
            int y = 0;
            double d = 0.0;
            when(n, y, d);
            const float dist = obs.dist(n);
            for (int l = 1; l <= nlos; ++l) {
                // The last point sits at the closest approach to the Sun, but
                // not nearer the observer than a quarter of its distance.
                const float s =
                    l < nlos
                        ? (static_cast<float>(l) - 0.5f) * ds
                        : std::max(0.25f, std::cos(obs.xdl(n) * deg) * std::cos(obs.xll(n) * deg));
                const double xctim =
                    std::clamp(d - double(s * dist * LIGHT_DAYS_PER_AU), f.tlo, f.thi);

                double plng = obs.xll(n), plat = obs.xdl(n), ps = s, elo = 0.0, sang = 0.0;
                int iew = 0;
                point_on_los(plng, plat, ps, elo, sang, iew);
                const float lng = static_cast<float>(plng) + (obs.xls(n) - 180.0f);
                const float r = static_cast<float>(ps) * dist;

                const Placed p =
                    place(f, y, d, obs.xce(n), lng, static_cast<float>(plat), r, xctim);
                los.xctim(l, n) = p.xctim;
                los.xlonp(l, n) = p.xlonp;
                los.xlat(l, n) = p.xlat;
                los.rpx(l, n) = p.rpx;
                los.xlon(l, n) = p.xlon;
                los.xlproj(l, n) = p.xlproj;
                los.xctpr(l, n) = p.xctpr;
                los.itim(l, n) = p.itim;
                los.lat(l, n) = p.lat;
                los.lon(l, n) = p.lon;
            }
        } catch (...) {
#pragma omp critical(mkpostd_stop)
            if (n < stop_at) {
                stop_at = n;
                stop = std::current_exception();
            }
        }
    }
    if (stop) std::rethrow_exception(stop);

    // The in-situ hours, in order.
    for (int m = 1; m <= nin; ++m) {
        const int o = nips + m;
        int y = 0;
        double d = 0.0;
        when(o, y, d);
        const float dist = obs.dist(o);
        // The spacecraft is where it is: no light time, no line of sight.
        const float lng = obs.xls(o) - 180.0f + obs.xll(o);
        const Placed p =
            place(f, y, d, obs.xce(o), lng, obs.xdl(o), dist, std::clamp(d, f.tlo, f.thi));
        insitu.xctim(m) = p.xctim;
        insitu.xlonp(m) = p.xlonp;
        insitu.xlat(m) = p.xlat;
        insitu.rpx(m) = p.rpx;
        insitu.xlon(m) = p.xlon;
        insitu.xlproj(m) = p.xlproj;
        insitu.xctpr(m) = p.xctpr;
        insitu.itim(m) = p.itim;
        insitu.lat(m) = p.lat;
        insitu.lon(m) = p.lon;
    }
}

} // namespace hv::tomography
