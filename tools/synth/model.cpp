// The truth maps, the outflow model built from them and the model observables.
#include "synth/model.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/sun.h"
#include "tomography/los.h"
#include "tomography/losarrays.h"
#include "tomography/losweights.h"
#include "tomography/model.h"
#include "tomography/outflow.h"
#include "tomography/resample.h"
#include "util/badvalue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>

namespace hv::synth {

namespace {

using tomography::NLAT;
using tomography::NLOS;
using tomography::NLOSW;
using tomography::NRAD;

// Steps are centred on 03 UT, as the program places the days of a Nagoya run.
constexpr double kStepHour = 3.0;

} // namespace

// Step 1 falls on jd_day1 + xctbeg - 1, the step time FIRST set in build_truth_model, and each
// later step is one day on. For example, xctbeg = 32.125 (1 February, 03 UT) gives jd_day1 +
// 31.125. Past the year's end the count simply keeps running.
double TruthModel::jd_of_step(int t) const { return jd_day1 + grid.xctbeg + (t - 1) - 1.0; }

// Higher column numbers have smaller Carrington variables, so the longitude grows by 360/18 = 20
// degrees per column.
double TruthModel::longitude_of_column(int i) const {
    // Column i has the Carrington variable (k2 - i + 1)/18: whole rotations
    // plus a fraction f, and the longitude 360 (1 - f).
    const int r = ((k2 - i + 1) % kColumnsPerRotation + kColumnsPerRotation) % kColumnsPerRotation;
    // The double modulo keeps R in 0..17 even when k2 - i + 1 is negative. For example, k2 = 35334
    // gives r = 0 and 0 degrees for column 1; column 2 gives r = 17 and 20 degrees; and r = 1
    // gives 340 degrees.
    return r == 0 ? 0.0 : 360.0 - r * (360.0 / kColumnsPerRotation);
}

// Rows run from -90 at j = 1 to +90 at j = NLAT, 180/(NLAT-1) degrees apart, so both poles lie on
// rows.
double TruthModel::latitude_of_row(int j) { return -90.0 + (j - 1) * 180.0 / (NLAT - 1); }

TruthModel build_truth_model(const Truth& truth, const Clock& clock, double jd1, double jd2) {
    TruthModel m;
    // Daily steps: the first kLeadDays before the period's first day, the last
    // at least kTrailDays after its end.
    const double first = std::floor(jd1 - 0.5) + 0.5 - kLeadDays + kStepHour / 24.0;
    // Adding one step after the ceiling puts the last step, at FIRST + nt - 1, no earlier than jd2
    // + kTrailDays. For example, jd2 + 2 - first = 22.3 gives 23 + 1 = 24 steps, the last at first
    // + 23.
    m.nt = static_cast<int>(std::ceil(jd2 + kTrailDays - first)) + 1;
    double doy = 0.0;
    ydoy_of_jd(first, m.grid.iyrb, doy);
    // idaybeg takes the length of year iyrb.
    m.grid.idaybeg = time::days_in_year(m.grid.iyrb);
    m.grid.nt = m.nt;
    // xctbeg and xctend are days of year iyrb. They can exceed that year's length when the period
    // crosses the new year; jd_of_step and model_wind count the same way from jd_day1.
    m.grid.xctbeg = doy;
    m.grid.xctend = doy + (m.nt - 1);
    m.jd_day1 = jd_of_ydoy(m.grid.iyrb, 1.0);

    // The map reaches 1.3 rotations behind the Earth's first position (foot-points
    // of the far points of the lines of sight, and room for the outflow model's
    // edge) and 0.7 ahead of its last one.
    const float xlo = xc_of_jd(clock, first);
    const float xhi = xc_of_jd(clock, first + (m.nt - 1));
    // The longitude edges are whole columns. For example, xlo = 1963.50 and xhi = 1965.00 give k1
    // = floor(1962.20 * 18) = 35319, which is 1962.1667 rotations. Then span = ceil(1965.70 -
    // 1962.1667) = 4, k2 = 35391, and nlng = 73. The first and last columns fall on the same
    // longitude.
    const int k1 = static_cast<int>(std::floor((xlo - 1.3f) * kColumnsPerRotation));
    const int span =
        static_cast<int>(std::ceil(xhi + 0.7f - static_cast<float>(k1) / kColumnsPerRotation));
    m.k2 = k1 + span * kColumnsPerRotation;
    m.xspan = static_cast<float>(span);
    m.nlng = span * kColumnsPerRotation + 1;
    m.grid.xcbe = util::Array<float, 2>(2, m.nt);
    // The edges are the same at every step; the map does not move with time. Indices are 1-based
    // here.
    for (int t = 1; t <= m.nt; ++t) {
        m.grid.xcbe(1, t) = static_cast<float>(k1) / kColumnsPerRotation;
        m.grid.xcbe(2, t) = static_cast<float>(m.k2) / kColumnsPerRotation;
    }

    // Each step holds nlng * NLAT cells with longitude fastest, as the index AT below lays them
    // out.
    const std::size_t cells = std::size_t(m.nlng) * NLAT;
    m.vmap.resize(cells * m.nt);
    m.dmap.resize(cells * m.nt);
    const double rrs2 = static_cast<double>(kRrs) * double(kRrs);
    for (int t = 1; t <= m.nt; ++t)
        for (int j = 1; j <= NLAT; ++j)
            for (int i = 1; i <= m.nlng; ++i) {
                double v = 0, n = 0;
                truth_at(truth, m.longitude_of_column(i), TruthModel::latitude_of_row(j),
                         m.jd_of_step(t), v, n);
                const std::size_t at = (std::size_t(t - 1) * NLAT + (j - 1)) * m.nlng + (i - 1);
                m.vmap[at] = static_cast<float>(v);
                // Dividing by kRrs squared means the inverse-square factor (kRrs/r)^2 used by
                // observe and model_wind brings the value back to the truth's n at r = 1 AU.
                m.dmap[at] = static_cast<float>(n / rrs2);
            }

    // The outflow arrays add NRAD levels to each map cell; xcshift holds three values per cell.
    const std::size_t cube = cells * NRAD * m.nt;
    m.xcshift.resize(cube * 3);
    m.dvfact.resize(cube);
    m.ddfact.resize(cube);
    std::vector<float> vtmpv(cells * m.nt * 3), dtmp(cells * m.nt),
        xlttmp(std::size_t(m.nlng) * m.nt * 5);
    // Scratch for mkshiftdn0n: three speed values per map cell, one density value per map cell,
    // and five values per column and step. The vectors must outlive the call.
    const tomography::OutflowScratch scratch{vtmpv.data(), dtmp.data(), xlttmp.data(), 1};
    maps::SmoothingTables tables;
    // kConr is passed twice, as the speed filter and as the density filter, and kVll and kVul
    // bound the speeds. The smoothing tables are local and are dropped after the call.
    tomography::mkshiftdn0n(tables, m.grid.xcbe.data(), m.grid.xctbeg, m.grid.xctend, m.xspan,
                            m.nlng, NLAT, NRAD, m.nt, kSpeed, m.vmap.data(), m.dmap.data(),
                            m.xcshift.data(), m.dvfact.data(), m.ddfact.data(), tomography::DR,
                            kConr, kConr, kVll, kVul, scratch);
    return m;
}

void add_earth_hours(const Clock& clock, const std::vector<Hour>& hours, int nips,
                     tomography::ObsSet& obs) {
    const int ncar = static_cast<int>(clock.jdcar.size());
    for (std::size_t h = 0; h < hours.size(); ++h) {
        // OBS entries are 1-based, and the hours follow the NIPS lines of sight, so hour h goes to
        // entry nips + 1 + h. OBS must already have room for nips + hours.size() entries.
        const int o = nips + 1 + static_cast<int>(h);
        const int iyr = hours[h].year;
        const double doy = hours[h].doy();
        double lng = 0, lat = 0, au = 0;
        // The Sun's geocentric longitude and distance give the Earth's place; the latitude output
        // is not stored.
        time::sunnewcomb8(time::SunTheory::unperturbed, iyr, doy, lng, lat, au);
        obs.iyrs(o) = iyr;
        obs.doys8(o) = doy;
        obs.dist(o) = static_cast<float>(au);
        obs.xls(o) = static_cast<float>(lng);
        // The three line-of-sight angle fields are zeroed for every hour.
        obs.xll(o) = 0.0f;
        obs.xdl(o) = 0.0f;
        obs.xe(o) = 0.0f;
        // Times outside the Carrington table are asked to come back as the bad value.
        obs.xce(o) = time::xmap_sc_pos8(orbits::earth8, iyr, doy, ncar, clock.jdcar.data(),
                                        time::OutsideTable::bad_value);
    }
}

ModelValues observe(const TruthModel& m, const tomography::ObsSet& obs, int nips, int nin) {
    ModelValues out;
    // With no observations of either kind, all five vectors stay empty.
    if (nips + nin < 1) return out;
    const int ntot = nips + nin;
    // The line-of-sight arrays are large; one set serves the whole period.
    auto los = std::make_unique<tomography::LosPoints>();
    auto ins = std::make_unique<tomography::InSituPoints>();
    auto wv = std::make_unique<tomography::LosWeights>();
    auto wg = std::make_unique<tomography::LosWeights>();

    const util::View<const float, 5> xcshift(m.xcshift.data(), m.nlng, NLAT, NRAD, m.nt, 3);
    // Places the NLOS sample points of each line of sight and the in-situ points, using the
    // outflow offsets.
    tomography::mkpostd_in(m.grid, kRrs, tomography::DR, kDs, m.nlng, NLAT, NRAD, m.nt, xcshift,
                           nips, NLOS, obs, *los, nin, *ins);
    // Interpolates one model array at N points in grid time and Carrington variable; calls with N
    // = 0 are skipped.
    auto sample = [&](const std::vector<float>& model, int n, const double* t, const float* xc,
                      const float* lat, const float* r, float* dst) {
        if (n > 0)
            tomography::get4dval(1, m.grid.xcbe.data(), m.grid.xctbeg, m.grid.xctend, kRrs,
                                 tomography::DR, m.nlng, NLAT, NRAD, m.nt, model.data(), n, t, xc,
                                 lat, r, dst);
    };
    const int npts = nips * NLOS;
    sample(m.ddfact, npts, los->xctim.data(), los->xlonp.data(), los->xlat.data(), los->rpx.data(),
           los->dfac.data());
    sample(m.dvfact, npts, los->xctim.data(), los->xlonp.data(), los->xlat.data(), los->rpx.data(),
           los->vfac.data());
    sample(m.ddfact, nin, ins->xctim.data(), ins->xlonp.data(), ins->xlat.data(), ins->rpx.data(),
           ins->dfac.data());
    sample(m.dvfact, nin, ins->xctim.data(), ins->xlonp.data(), ins->xlat.data(), ins->rpx.data(),
           ins->vfac.data());

    if (nips > 0) {
        tomography::IpsWeightTable integrals;
        tomography::mklosweightsm(
            integrals, kWeightMode, kDs, NLOSW, nips, obs.xe.data(), obs.dist.data(),
            util::View<float, 2>(wv->wts.data(), NLOSW, nips), kRadialFalloff);
        // The g-level weights are a copy of the speed weights, so both observables weigh each line
        // of sight alike.
        std::copy_n(wv->wts.data(), std::size_t(NLOSW) * nips, wg->wts.data());
    }
    for (int k = 1; k <= nin; ++k) {
        // Each in-situ point has weight 1 for both speed and density.
        ins->wtsv(k) = 1.0f;
        ins->wtsd(k) = 1.0f;
    }

    const tomography::MapView vmap(m.vmap.data(), m.nlng, NLAT, m.nt);
    const tomography::MapView dmap(m.dmap.data(), m.nlng, NLAT, m.nt);
    std::vector<float> vmod(std::size_t(ntot), 0.0f);
    tomography::mkvmodeltd_in(m.grid, obs.xe, *los, *wv, *ins, kPower, nips, nin, vmap, dmap, kRrs,
                              vmod);
    // mkvmodeltd_in fills the lines of sight first and the in-situ points after them, in the same
    // order as OBS.
    out.speed.assign(vmod.begin(), vmod.begin() + nips);
    out.v_earth.assign(vmod.begin() + nips, vmod.end());

    // Density at the in-situ points as the model takes it: the map at the
    // foot-point, the inverse-square fall-off and the outflow factor.
    out.n_earth.resize(std::size_t(nin));
    if (nin > 0) {
        tomography::get3dtval(m.grid.xcbe.data(), m.grid.xctbeg, m.grid.xctend, m.nlng, NLAT, m.nt,
                              m.dmap.data(), nin, ins->xlon.data(), ins->xlproj.data(),
                              ins->xctpr.data(), out.n_earth.data());
        for (int k = 1; k <= nin; ++k) {
            const float q = kRrs / ins->rpx(k);
            float& n = out.n_earth[std::size_t(k - 1)];
            // For example, a point at rpx = 1 AU with dfac = 1 gets the map value times kRrs
            // squared, which is the truth's density at 1 AU.
            n = n * (q * q) * ins->dfac(k);
        }
    }
    // Without lines of sight there is no DEN1AU or g-level to make; the Earth values are already
    // complete.
    if (nips == 0) return out;
    // The window means, and mean_all's division by NIN, need at least one hour.
    if (nin == 0) throw std::invalid_argument("observe: lines of sight need in-situ points");

    // DEN1AU of each line of sight: the mean density of the hours within a
    // rotation of it (both series run forward in time).
    auto jd_of = [&](int n) { return jd_of_ydoy(obs.iyrs(n), obs.doys8(n)); };
    double all = 0.0;
    for (const float n : out.n_earth) all += double(n);
    const auto mean_all = static_cast<float>(all / nin);
    out.den1au.resize(std::size_t(nips));
    double sum = 0.0;
    // Two pointers slide forward together, which needs both series in ascending time. Hours lo..hi
    // (1-based) are those with jd - H <= t <= jd + H, and SUM is their total.
    int lo = 1, hi = 0; // the hours lo..hi lie within the window
    for (int k = 1; k <= nips; ++k) {
        const double jd = jd_of(k);
        while (hi < nin && jd_of(nips + hi + 1) <= jd + kDen1auHalfWindow)
            sum += double(out.n_earth[std::size_t(hi++)]);
        while (lo <= hi && jd_of(nips + lo) < jd - kDen1auHalfWindow)
            sum -= double(out.n_earth[std::size_t(lo++ - 1)]);
        // When no hour lies within the window (hi < lo), the period's mean density stands in.
        out.den1au[std::size_t(k - 1)] =
            hi >= lo ? static_cast<float>(sum / (hi - lo + 1)) : mean_all;
    }

    // GMOD2 for the period's mean density, then for each line of sight's own:
    // the reference sum grows with DEN1AU to the power 2 PWG.
    std::vector<float> gmod2(std::size_t(ntot), 0.0f), gmwti(std::size_t(ntot), 0.0f);
    // One call, with mean_all as the density and no in-situ points, gives every line of sight's
    // GMOD2 at the same reference.
    tomography::mkgmodeltd_in(m.grid, *los, *wg, *ins, kPower, mean_all, nips, 0, dmap, kRrs, gmod2,
                              gmwti);
    out.glevel.resize(std::size_t(nips));
    for (std::size_t k = 0; k < std::size_t(nips); ++k)
        out.glevel[k] = gmod2[k] * std::pow(mean_all / out.den1au[k], 2.0f * kPower);
    return out;
}

std::vector<WindValue> model_wind(const TruthModel& m, const Clock& clock,
                                  const std::vector<WindPoint>& points) {
    const auto n = static_cast<int>(points.size());
    std::vector<WindValue> out(points.size());
    if (n == 0) return out;
    std::vector<double> t(points.size()), tf(points.size());
    std::vector<float> xc(points.size()), lat(points.size()), r(points.size()), xcf(points.size()),
        shift(points.size() * 3), dv(points.size()), dd(points.size()), vs(points.size()),
        ns(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const WindPoint& p = points[k];
        // Gives the grid's time axis; for example, step 1's time jd_day1 + xctbeg - 1 maps back to
        // xctbeg.
        t[k] = p.jd - m.jd_day1 + 1.0; // continuing day count of the grid's year
        xc[k] = time::xmap_obs_pos(xc_of_jd(clock, p.jd), static_cast<float>(p.lon));
        lat[k] = static_cast<float>(p.lat);
        // Points inside the source surface are sampled at the source surface.
        r[k] = static_cast<float>(std::max(p.r, static_cast<double>(kRrs)));
    }
    const float* xb = m.grid.xcbe.data();
    // Three offsets per point; the first is added to the longitude and the third to the time, and
    // the second is not used here.
    tomography::get4dval(3, xb, m.grid.xctbeg, m.grid.xctend, kRrs, tomography::DR, m.nlng, NLAT,
                         NRAD, m.nt, m.xcshift.data(), n, t.data(), xc.data(), lat.data(), r.data(),
                         shift.data());
    tomography::get4dval(1, xb, m.grid.xctbeg, m.grid.xctend, kRrs, tomography::DR, m.nlng, NLAT,
                         NRAD, m.nt, m.dvfact.data(), n, t.data(), xc.data(), lat.data(), r.data(),
                         dv.data());
    tomography::get4dval(1, xb, m.grid.xctbeg, m.grid.xctend, kRrs, tomography::DR, m.nlng, NLAT,
                         NRAD, m.nt, m.ddfact.data(), n, t.data(), xc.data(), lat.data(), r.data(),
                         dd.data());
    for (std::size_t k = 0; k < points.size(); ++k) {
        xcf[k] = xc[k] + shift[3 * k];
        tf[k] = t[k] + static_cast<double>(shift[3 * k + 2]);
    }
    // The maps are sampled at the plasma's foot-point, where it left the source surface.
    tomography::get3dtval(xb, m.grid.xctbeg, m.grid.xctend, m.nlng, NLAT, m.nt, m.vmap.data(), n,
                          xcf.data(), lat.data(), tf.data(), vs.data());
    tomography::get3dtval(xb, m.grid.xctbeg, m.grid.xctend, m.nlng, NLAT, m.nt, m.dmap.data(), n,
                          xcf.data(), lat.data(), tf.data(), ns.data());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value counts as bad if it is the library's bad marker, NaN or infinite.
    const auto is_bad = [](float x) { return x == util::badr4() || !std::isfinite(x); };
    for (std::size_t k = 0; k < points.size(); ++k) {
        const bool inside = t[k] >= m.grid.xctbeg && t[k] <= m.grid.xctend;
        const bool ok = inside && !is_bad(shift[3 * k]) && !is_bad(shift[3 * k + 2]) &&
                        !is_bad(dv[k]) && !is_bad(dd[k]) && !is_bad(vs[k]) && !is_bad(ns[k]);
        const float q = kRrs / r[k];
        // A point outside the time grid, or with any bad interpolated value, gets NaN for both
        // speed and density, never only one of them.
        out[k] = ok ? WindValue{vs[k] * dv[k], ns[k] * dd[k] * q * q} : WindValue{nan, nan};
    }
    return out;
}

} // namespace hv::synth
