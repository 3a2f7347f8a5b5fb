// The independent forward model: Burgers propagation along radial columns and
// fine line-of-sight integration of the IPS observables.
#include "synth/forward.h"

#include "synth/model.h"
#include "time/frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace hv::synth {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kKmPerAu = 1.495978707e8;
// Any fixed epoch serves: it only ties the non-rotating frame to the
// Carrington frame.
constexpr double kJdFrame = 2398220.0;

// Longitude in the non-rotating frame of Carrington longitude LON at JD.
double inertial_longitude(double lon, double jd) {
    // Carrington longitude plus the rotation since kJdFrame, folded into [0, 360): longitude 0 one
    // day after the epoch becomes about 14.18 degrees.
    const double x = std::fmod(lon + kCarringtonRate * (jd - kJdFrame), 360.0);
    return x < 0.0 ? x + 360.0 : x;
}

// Radial columns at fixed non-rotating longitudes and latitudes, each holding speed and n r^2 at
// nk_ levels from kRrs outward. Two copies of the state are kept and now_ names the current one,
// so a step reads one copy and writes the other, and at() can blend the two.
class Columns {
  public:
    // With the defaults this gives 72 longitudes and 37 latitudes, both poles included. a_ = 3600
    // s / (0.025 AU in km) ≈ 9.63e-4 s/km, and the upwind step stays stable while a_ v <= 1, for
    // speeds up to about 1039 km/s.
    Columns(const Truth& truth, const WindGrid& g)
        : truth_(truth), g_(g), nlon_(static_cast<int>(std::lround(360.0 / g.dlon))),
          nlat_(static_cast<int>(std::lround(180.0 / g.dlat)) + 1),
          nk_(static_cast<int>(std::ceil((g.rmax - double(kRrs)) / g.dr)) + 1),
          a_(g.dt_hours * 3600.0 / (g.dr * kKmPerAu)) {
        const std::size_t n = std::size_t(nlon_) * nlat_ * nk_;
        for (auto* s : {&v_[0], &v_[1], &m_[0], &m_[1]}) s->assign(n, 0.0f);
    }

    // Every column filled with what leaves the source surface at JD.
    void start(double jd) {
        // Each column starts filled uniformly with its foot value; the spin-up time lets this
        // state flow out before any point is sampled.
        for (int c = 0; c < nlon_ * nlat_; ++c) {
            double v = 0, m = 0;
            foot(c, jd, v, m);
            for (int k = 0; k < nk_; ++k) {
                v_[now_][idx(c, k)] = static_cast<float>(v);
                m_[now_][idx(c, k)] = static_cast<float>(m);
            }
        }
    }

    // One step to JD: conservative upwind for v (flux v^2/2) and for n r^2
    // (flux n r^2 v). The wind only flows outward, so the upwind side is
    // always the level below.
    void step(double jd) {
        const int old = now_;
        // Flipping now_ makes the older state the target of this step.
        now_ ^= 1;
        const float a = static_cast<float>(a_);
        for (int c = 0; c < nlon_ * nlat_; ++c) {
            double vb = 0, mb = 0;
            foot(c, jd, vb, mb);
            const float* v = &v_[old][idx(c, 0)];
            const float* m = &m_[old][idx(c, 0)];
            float* vn = &v_[now_][idx(c, 0)];
            float* mn = &m_[now_][idx(c, 0)];
            // Level 0 is the boundary: it is reset from the truth at the new time rather than
            // stepped.
            vn[0] = static_cast<float>(vb);
            mn[0] = static_cast<float>(mb);
            for (int k = 1; k < nk_; ++k) {
                // Flux differences between level k and level k - 1: v^2/2 for the speed and m v
                // for m = n r^2.
                vn[k] = v[k] - a * 0.5f * (v[k] * v[k] - v[k - 1] * v[k - 1]);
                mn[k] = m[k] - a * (m[k] * v[k] - m[k - 1] * v[k - 1]);
            }
        }
    }

    // The wind at P, W of the way from the previous state to the present one.
    WindValue at(const WindPoint& p, double w) const {
        const double x = inertial_longitude(p.lon, p.jd) / g_.dlon;
        // x is nonnegative, so truncation is the floor; the modulo wraps the last interval back to
        // column 0.
        const int i0 = static_cast<int>(x) % nlon_;
        const int i1 = (i0 + 1) % nlon_;
        const double fx = x - std::floor(x);
        const double y = std::clamp((p.lat + 90.0) / g_.dlat, 0.0, double(nlat_ - 1));
        // Capping j0 at nlat_ - 2 keeps j0 + 1 in range; at the north pole, y = nlat_ - 1 gives fy
        // = 1. The clamp of z does the same for radius, so points inside the source surface take
        // level 0 and points beyond rmax the outermost level.
        const int j0 = std::min(static_cast<int>(y), nlat_ - 2);
        const double fy = y - j0;
        const double z = std::clamp((p.r - double(kRrs)) / g_.dr, 0.0, double(nk_ - 1));
        const int k0 = std::min(static_cast<int>(z), nk_ - 2);
        const double fz = z - k0;
        double v = 0, m = 0;
        for (int s = 0; s < 2; ++s) {
            // Trilinear in space, then linear in time: weight W on the current state and 1 - W on
            // the previous one.
            const double ws = s == now_ ? w : 1.0 - w;
            for (int dj = 0; dj < 2; ++dj)
                for (int di = 0; di < 2; ++di)
                    for (int dk = 0; dk < 2; ++dk) {
                        const double wt =
                            ws * (di ? fx : 1 - fx) * (dj ? fy : 1 - fy) * (dk ? fz : 1 - fz);
                        const std::size_t at = idx((j0 + dj) * nlon_ + (di ? i1 : i0), k0 + dk);
                        v += wt * double(v_[s][at]);
                        m += wt * double(m_[s][at]);
                    }
        }
        // m holds n r^2, so dividing by r^2 gives the local density; r is floored at kRrs to match
        // the clamp of z.
        const double r = std::max(p.r, static_cast<double>(kRrs));
        return {static_cast<float>(v), static_cast<float>(m / (r * r))};
    }

  private:
    // The levels of a column are contiguous, and columns are ordered longitude fastest, then
    // latitude.
    std::size_t idx(int c, int k) const { return std::size_t(c) * nk_ + k; }

    // Speed and n r^2 (density scaled to 1 AU) leaving the source surface
    // into column C at JD.
    void foot(int c, double jd, double& v, double& m) const {
        // The inverse of inertial_longitude: the Carrington longitude that lies under column i at
        // JD.
        const int i = c % nlon_, j = c / nlon_;
        const double lon = std::fmod(i * g_.dlon - kCarringtonRate * (jd - kJdFrame), 360.0);
        truth_at(truth_, lon < 0.0 ? lon + 360.0 : lon, -90.0 + j * g_.dlat, jd, v, m);
    }

    const Truth& truth_;
    WindGrid g_;
    int nlon_, nlat_, nk_;
    double a_; // dt/dr, s/km
    int now_ = 0;
    std::array<std::vector<float>, 2> v_, m_;
};

// The response table: G at distances kZ0 * kZRatio^i AU.
constexpr double kZ0 = 1e-3;
constexpr int kZSteps = 240;
// 240 steps over four decades, from 1e-3 to 10 AU, a ratio of about 1.0391 per entry.
const double kZRatio = std::pow(10.0, 4.0 / kZSteps); // to 10 AU

std::vector<double> response_table() {
    // 327 MHz; a Gaussian source of 0.1 arcsec full width; Kolmogorov
    // spectrum q^(-11/3) cut at an inner scale of 20 km.
    const double k = 2.0 * std::numbers::pi / (299792.458 / 327e6); // per km
    // A full width of 0.1 arcsec divided by 2.3548 gives the Gaussian's standard deviation, about
    // 2.06e-7 radians.
    const double sigma = 0.1 / 2.3548 / 3600.0 * kDeg;              // radians
    const double inner = 20.0;                                      // km
    std::vector<double> table(kZSteps + 1);
    for (int i = 0; i <= kZSteps; ++i) {
        const double z = kZ0 * std::pow(kZRatio, i) * kKmPerAu;
        double sum = 0.0;
        // In ln q from 1e-7 to 10 per km: q^(-11/3) q dq = q^(-5/3) d ln q.
        const int nq = 800;
        const double l0 = std::log(1e-7), l1 = std::log(10.0), dl = (l1 - l0) / nq;
        for (int n = 0; n <= nq; ++n) {
            const double q = std::exp(l0 + n * dl);
            // 4 sin^2(q^2 z / 2k) is the Fresnel filter, near zero for small z. The exponent adds
            // the source-size cutoff (q z sigma)^2 and the inner-scale cutoff (20 q)^2.
            const double fresnel = std::sin(q * q * z / (2.0 * k));
            const double e = (q * z * sigma) * (q * z * sigma) + (q * inner) * (q * inner);
            // Trapezoid rule in ln q: the end points take half weight, and the sum is scaled by dl
            // below.
            sum += std::pow(q, -5.0 / 3.0) * 4.0 * fresnel * fresnel * std::exp(-e) *
                   (n == 0 || n == nq ? 0.5 : 1.0);
        }
        table[std::size_t(i)] = sum * dl;
    }
    return table;
}

} // namespace

std::vector<WindValue> propagate_truth(const Truth& truth, const std::vector<WindPoint>& points,
                                       const WindGrid& grid) {
    std::vector<WindValue> out(points.size());
    if (points.empty()) return out;
    // Points are visited in time order through a stable index sort, so the results still land in
    // the caller's order and equal times keep their order.
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return points[a].jd < points[b].jd; });
    Columns col(truth, grid);
    const double dt = grid.dt_hours / 24.0;
    // The run starts spinup_days before the earliest point. Each pass steps to t + dt and serves
    // every remaining point with jd <= t + dt, so the loop ends once the last point is served.
    double t = points[order.front()].jd - grid.spinup_days;
    col.start(t);
    for (std::size_t next = 0; next < order.size(); t += dt) {
        col.step(t + dt);
        for (; next < order.size() && points[order[next]].jd <= t + dt; ++next) {
            const WindPoint& p = points[order[next]];
            // W is the point's fraction of the step: with dt = 1/24 day, a point half an hour
            // after t gets 0.5, and a point before t clamps to 0.
            out[order[next]] = col.at(p, std::clamp((p.jd - t) / dt, 0.0, 1.0));
        }
    }
    return out;
}

void carrington_of_ecliptic(double jd, double lng, double lat, double& clon, double& clat) {
    int iyr = 0;
    double doy = 0.0;
    ydoy_of_jd(jd, iyr, doy);
    // The frame routine works on float variables in place, so the result carries float precision.
    auto x = static_cast<float>(lng), y = static_cast<float>(lat);
    time::ecliptic_heliographic8(time::FrameDir::from_ecliptic, iyr, doy, x, y);
    clon = x;
    clat = y;
}

double scattering_response(double z) {
    // The table is built once, on the first call.
    static const std::vector<double> table = response_table();
    // Written so that zero, negative and NaN distances all give 0.
    if (!(z > 0.0)) return 0.0;
    const double x = std::log(z / kZ0) / std::log(kZRatio);
    // Below 1e-3 AU the first entry is scaled by z^2; beyond 10 AU the last entry is held.
    if (x <= 0.0) return table.front() * (z / kZ0) * (z / kZ0); // deep in the Fresnel zone
    if (x >= kZSteps) return table.back();
    const auto i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    // Linear in the table index, that is in log z: x = 10.5 averages entries 10 and 11.
    return table[i] * (1.0 - f) + table[i + 1] * f;
}

void add_line_of_sight(const LineOfSight& los, const IpsForwardOptions& opt,
                       std::vector<WindPoint>& points, LosSamples& s) {
    const double ol = los.obs_lng * kDeg, ob = los.obs_lat * kDeg;
    const double sl = los.src_lng * kDeg, sb = los.src_lat * kDeg;
    // e is the observer's position and u the unit direction to the source, both in ecliptic
    // Cartesian coordinates. closest is the distance along the line to its point nearest the Sun.
    const std::array<double, 3> e{los.obs_dist * std::cos(ob) * std::cos(ol),
                                  los.obs_dist * std::cos(ob) * std::sin(ol),
                                  los.obs_dist * std::sin(ob)};
    const std::array<double, 3> u{std::cos(sb) * std::cos(sl), std::cos(sb) * std::sin(sl),
                                  std::sin(sb)};
    const double closest = -(e[0] * u[0] + e[1] * u[1] + e[2] * u[2]);
    for (int i = 0; i < 100000; ++i) {
        // Samples sit at step midpoints. For an observer at 1 AU looking at right angles to the
        // Sun, closest is 0 and r first exceeds 3.2 AU at z = 3.045, so the line gets 305 samples.
        const double z = (i + 0.5) * opt.step;
        const std::array<double, 3> p{e[0] + z * u[0], e[1] + z * u[1], e[2] + z * u[2]};
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double cosine = (p[0] * u[0] + p[1] * u[1] + p[2] * u[2]) / r;
        WindPoint w;
        w.jd = los.jd - z * kLightDaysPerAu; // the light left the point that much earlier
        w.r = r;
        carrington_of_ecliptic(w.jd, std::atan2(p[1], p[0]) / kDeg, std::asin(p[2] / r) / kDeg,
                               w.lon, w.lat);
        points.push_back(w);
        s.z.push_back(static_cast<float>(z));
        s.r.push_back(static_cast<float>(r));
        // Clamped at 0 because rounding can push cosine^2 slightly above 1.
        s.sine.push_back(static_cast<float>(std::sqrt(std::max(0.0, 1.0 - cosine * cosine))));
        // The 100000-sample cap also bounds the loop, at 1000 AU with the default step.
        if (z > closest && r > opt.rmax) break;
    }
    // The closing offset of this line, which is also where the next line starts.
    s.first.push_back(s.z.size());
}

IpsValues ips_from_wind(const LosSamples& s, const std::vector<WindValue>& values,
                        std::size_t offset, const IpsForwardOptions& opt) {
    IpsValues out;
    // first holds one more entry than there are lines, starting at 0.
    const std::size_t lines = s.first.size() - 1;
    out.speed.resize(lines);
    out.glevel.resize(lines);
    for (std::size_t l = 0; l < lines; ++l) {
        double power = 0.0, flow = 0.0, reference = 0.0;
        for (std::size_t i = s.first[l]; i < s.first[l + 1]; ++i) {
            // Samples inside the source surface add nothing to either power.
            if (s.r[i] < kRrs) continue;
            const WindValue& w = values[offset + i];
            const double g = scattering_response(s.z[i]);
            // With power = 1, dn^2 is n^2. The reference uses the mean wind n0/r^2 at the same
            // distance, so a wind equal to it gives a g-level of 1.
            const double dn2 = std::pow(static_cast<double>(w.density), 2.0 * opt.power);
            const double mean = opt.n0 / (double(s.r[i]) * double(s.r[i]));
            power += g * dn2;
            flow += g * dn2 * double(w.speed) * double(s.sine[i]);
            reference += g * std::pow(mean, 2.0 * opt.power);
        }
        // A line with no power gets a speed and a g-level of 0.
        out.speed[l] = power > 0.0 ? static_cast<float>(flow / power) : 0.0f;
        out.glevel[l] = reference > 0.0 ? static_cast<float>(std::sqrt(power / reference)) : 0.0f;
    }
    return out;
}

} // namespace hv::synth
