// Planning of the synthetic Nagoya observations and the geometry of their records.
#include "synth/ips.h"

#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "time/sun.h"
#include "tomography/los_point.h"
#include "util/records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv::synth {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// Sidereal degrees per solar day.
constexpr double kSiderealRate = 360.98564736629;

const util::RecordFormat& nagoya_format() {
    static const util::RecordFormat format("(A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5)");
    return format;
}

int nint(double x) { return static_cast<int>(std::lround(x)); }

// The UT (hours, to 0.01) of the source's transit over the array on the day
// of year IDOY of IYR, or a negative value when it would round to 24.00.
float transit_ut(double ra_date, int iyr, int idoy) {
    const double gmst0 = time::t_gst(iyr, idoy, 0.0f);
    const double hour_angle =
        std::fmod(std::fmod(ra_date - kArrayLongitude - gmst0, 360.0) + 360.0, 360.0);
    const double ut = std::round(hour_angle / kSiderealRate * 24.0 * 100.0) / 100.0;
    return ut < 24.0 ? static_cast<float>(ut) : -1.0f;
}

// The line of sight of the source at RA, DEC (degrees, J2000) observed at
// hours UT on the day JD0 (0 UT; year IYR, day IDOY): false when the array
// does not observe it; otherwise R's geometry fields are set.
bool place_record(const RadioSource& src, const Clock& clock, double jd0, int iyr, int idoy,
                  float ut, NagoyaRecord& r) {
    if (src.dec < kMinDeclination) return false;
    // The time as the IPS reader forms it from the record.
    const double doy = idoy + static_cast<double>(ut) / 24.0;
    double ra = 0, dec = 0;
    precess_from_j2000(src.ra, src.dec, jd0 + 0.5, ra, dec);

    double xls = 0, unused = 0, dist = 0;
    time::sunnewcomb8(time::SunTheory::unperturbed, iyr, doy, xls, unused, dist);
    auto elng = static_cast<float>(ra), elat = static_cast<float>(dec);
    time::ecliptic_equator8(time::FrameDir::to_ecliptic, iyr, doy, elng, elat);
    const double xll = double(elng) - xls, xdl = elat;
    r.sun_lng = xls;
    r.sun_dist = dist;
    r.src_dlng = xll;
    r.src_lat = xdl;
    const double cos_elo = std::cos(xll * kDeg) * std::cos(xdl * kDeg);
    if (cos_elo <= 0.0) return false; // the closest approach would be behind the Earth
    const double closest = dist * std::sqrt(1.0 - cos_elo * cos_elo);
    if (closest < kMinClosest || closest > kMaxClosest) return false;

    // The point of closest approach, seen from the Sun.
    double lng = xll, lat = xdl, s = cos_elo, elo = 0, sang = 0;
    int iew = 0;
    tomography::point_on_los(lng, lat, s, elo, sang, iew);
    const double dlng = lng > 180.0 ? lng - 360.0 : lng;
    r.dp = static_cast<float>(std::round(s * dist * 100.0) / 100.0);
    r.ihla = nint(lat);
    r.ihlo = nint(dlng);

    // Its Carrington coordinates, and the rotation in which its longitude
    // faced the Earth: the Carrington variable of the point lies within half a
    // rotation of the Earth's.
    auto hlng = static_cast<float>(xls + 180.0 + lng), hlat = static_cast<float>(lat);
    time::ecliptic_heliographic8(time::FrameDir::from_ecliptic, iyr, doy, hlng, hlat);
    r.igla = nint(hlat);
    r.iglo = nint(hlng) % 360;
    const int ncar = static_cast<int>(clock.jdcar.size());
    const float xce = time::xmap_sc_pos8(orbits::earth8, iyr, doy, ncar, clock.jdcar.data());
    const double xc = clock.icar + static_cast<double>(time::xmap_obs_pos(xce, hlng));
    r.irot = nint(xc - (360.0 - r.iglo) / 360.0);
    return true;
}

} // namespace

std::string format_nagoya(const NagoyaRecord& r) {
    std::string name = r.name;
    name.resize(9, ' ');
    return util::write_record(nagoya_format(), name, r.iy, r.im, r.id, r.ut, r.dp, r.ihla, r.ihlo,
                              r.igla, r.iglo, r.irot, r.ivel, r.idvel, r.gval);
}

std::vector<NagoyaRecord> plan_observations(const std::vector<RadioSource>& sources,
                                            const Clock& clock, double jd1, double jd2) {
    std::vector<NagoyaRecord> records;
    for (double jd0 = std::floor(jd1 - 0.5) + 0.5; jd0 < jd2; jd0 += 1.0) {
        const Date date = date_of_jd(jd0 + 1e-6);
        int iyr = 0;
        double doy0 = 0.0;
        ydoy_of_jd(jd0 + 1e-6, iyr, doy0);
        const int idoy = static_cast<int>(doy0);
        for (const auto& src : sources) {
            double ra = 0, dec = 0;
            precess_from_j2000(src.ra, src.dec, jd0 + 0.5, ra, dec);
            const float ut = transit_ut(ra, iyr, idoy);
            if (ut < 0.0f) continue;
            const double jd = jd0 + static_cast<double>(ut) / 24.0;
            if (jd < jd1 || jd >= jd2) continue;
            NagoyaRecord r;
            if (!place_record(src, clock, jd0, iyr, idoy, ut, r)) continue;
            r.name = src.name;
            r.name.resize(9, ' ');
            r.iy = date.year % 100;
            r.im = date.month;
            r.id = date.day;
            r.ut = ut;
            r.year = date.year;
            r.jd = jd;
            records.push_back(r);
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const NagoyaRecord& a, const NagoyaRecord& b) {
                         return a.jd != b.jd ? a.jd < b.jd : a.name < b.name;
                     });
    return records;
}

} // namespace hv::synth
