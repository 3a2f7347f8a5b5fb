// The independent forward path of the generator.
#include "synth/independent.h"

#include "orbits/kepler.h"
#include "time/sun.h"

#include <cmath>

namespace hv::synth {

// The Earth's heliocentric place is the geocentric Sun's place turned around. Its longitude is the
// Sun's plus 180 degrees, its latitude is negated, and its distance stays the same.
void body_position(int planet, double jd, double& lng, double& lat, double& r) {
    int iyr = 0;
    double doy = 0.0;
    ydoy_of_jd(jd, iyr, doy);
    if (planet == 0) {
        double sl = 0, sb = 0, au = 0;
        time::sunnewcomb8(time::SunTheory::unperturbed, iyr, doy, sl, sb, au);
        lng = std::fmod(sl + 180.0, 360.0);
        lat = -sb;
        r = au;
        return;
    }
    orbits::Position pos{};
    orbits::Velocity vel{};
    orbits::planetorbit(planet, iyr, static_cast<float>(doy), pos, vel);
    lng = pos[0];
    lat = pos[1];
    r = pos[2];
}

void held_out_points(const std::vector<Hour>& hours, double jd1, double jd2, HeldOutTruth& held,
                     std::vector<WindPoint>& points) {
    // HELD is reset here, while POINTS is appended to, so callers can put other points ahead of
    // these.
    held = HeldOutTruth{};
    for (const auto& [name, planet] : {std::pair{"earth", 0}, std::pair{"mercury", 1},
                                       std::pair{"venus", 2}, std::pair{"mars", 4}}) {
        BodyTruth b;
        b.name = name;
        b.planet = planet;
        for (const auto& h : hours) {
            double lng = 0, lat = 0, r = 0;
            body_position(planet, h.jd, lng, lat, r);
            WindPoint p;
            p.jd = h.jd;
            p.r = r;
            carrington_of_ecliptic(h.jd, lng, lat, p.lon, p.lat);
            b.where.push_back(p);
        }
        for (const auto& p : b.where) points.push_back(p);
        // Each body adds its hourly places, then the same places one rotation earlier, in that
        // order; take_held_out relies on this.
        for (auto p : b.where) {
            p.jd -= kRotationDays;
            points.push_back(p);
        }
        held.bodies.push_back(std::move(b));
    }
    held.map_nlon = static_cast<int>(std::lround(360.0 / kMapStepDegrees));
    // The latitude rows include both poles; 5 degrees gives 72 longitudes and 37 latitudes.
    held.map_nlat = static_cast<int>(std::lround(180.0 / kMapStepDegrees)) + 1;
    // floor(jd - 0.5) + 0.5 is the preceding midnight, and adding 3/24 gives 03 UT. For jd1 =
    // 2459000.7 the first map falls at 2458971.625, and maps follow daily until jd2 + 1.
    for (double jd = std::floor(jd1 - kRotationDays - 1.0 - 0.5) + 0.5 + 3.0 / 24.0; jd < jd2 + 1.0;
         jd += 1.0) {
        held.map_jd.push_back(jd);
        for (int j = 0; j < held.map_nlat; ++j)
            for (int i = 0; i < held.map_nlon; ++i)
                points.push_back({jd, i * kMapStepDegrees, -90.0 + j * kMapStepDegrees, 1.0});
    }
}

// Reads VALUES in the order held_out_points appended them: each body's current values, then its
// values a rotation earlier, then the maps. VALUES must hold every one of these entries from AT
// on.
void take_held_out(const std::vector<WindValue>& values, std::size_t at, HeldOutTruth& held) {
    for (auto& b : held.bodies) {
        const std::size_t n = b.where.size();
        b.now.assign(values.begin() + long(at), values.begin() + long(at + n));
        b.before.assign(values.begin() + long(at + n), values.begin() + long(at + 2 * n));
        at += 2 * n;
    }
    const std::size_t n = held.map_jd.size() * std::size_t(held.map_nlon) * held.map_nlat;
    held.maps.assign(values.begin() + long(at), values.begin() + long(at + n));
}

ModelValues observe_independent(const Truth& truth, const std::vector<NagoyaRecord>& records,
                                const std::vector<Hour>& hours, double jd1, double jd2,
                                const IpsForwardOptions& ips, HeldOutTruth& held) {
    std::vector<WindPoint> points;
    LosSamples los;
    for (const auto& rec : records) {
        LineOfSight l;
        l.jd = rec.jd;
        // The observer sits opposite the Sun's longitude in the ecliptic plane, at the record's
        // Sun distance.
        l.obs_lng = rec.sun_lng + 180.0;
        l.obs_lat = 0.0;
        l.obs_dist = rec.sun_dist;
        l.src_lng = rec.sun_lng + rec.src_dlng;
        l.src_lat = rec.src_lat;
        add_line_of_sight(l, ips, points, los);
    }

    // The line-of-sight samples come first in POINTS, and the held-out points start here.
    const std::size_t held_at = points.size();
    held_out_points(hours, jd1, jd2, held, points);
    // One propagation gives the wind at every point, both samples and held-out.
    const std::vector<WindValue> values = propagate_truth(truth, points);
    take_held_out(values, held_at, held);

    ModelValues out;
    const BodyTruth& earth = held.bodies.front();
    double sum = 0.0;
    for (const auto& w : earth.now) {
        out.v_earth.push_back(w.speed);
        out.n_earth.push_back(w.density);
        sum += double(w.density);
    }
    // The g-level's reference wind: the period's mean density at Earth.
    IpsForwardOptions opt = ips;
    // If there are no hours, the n0 from IPS is kept.
    if (!earth.now.empty()) opt.n0 = sum / static_cast<double>(earth.now.size());
    // Offset 0, because the line-of-sight samples are the first entries of VALUES.
    const IpsValues v = ips_from_wind(los, values, 0, opt);
    out.speed = v.speed;
    out.glevel = v.glevel;
    out.den1au.assign(records.size(), static_cast<float>(opt.n0));
    return out;
}

} // namespace hv::synth
