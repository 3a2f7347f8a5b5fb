// The Ooty record routines: ireadootyn8 and iprocessootyn8.
#include "readers/ooty.h"

#include "readers/station.h"
#include "time/carrington.h"
#include "time/frames.h"
#include "tomography/los_point.h"
#include "util/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace hv::readers {

namespace {
const util::RecordFormat& ooty_format() {
    static const util::RecordFormat format(
        "(2X,3I2,F8.3,2X,A8,1X,2(1X,6I3),F7.2,F7.3,I6,F6.1,2F7.3)");
    return format;
}

using Triple = std::array<std::int32_t, 3>;

// The last line read, its fields and its line number in the file.
struct OotyLine {
    std::int32_t iy = 0, imo = 0, id = 0;
    float ut = 0.0f;
    std::string csrce;
    Triple ira50{}, idec50{}, ira{}, idec{};
    float elo = 0.0f, size = 0.0f;
    std::int32_t ivel = 0;
    float sn = 0.0f, scindx = 0.0f, gval = 0.0f;
    std::string text;
    std::int32_t irec = 0;
    std::string raw;
};
} // namespace

float ooty_angle(std::int32_t a, std::int32_t b, std::int32_t c) {
    return static_cast<float>(a) + (static_cast<float>(b) + static_cast<float>(c) / 60.0f) / 60.0f;
}

namespace {

int ireadootyn8(util::Units& units, OotyLine& b, int iu, int ifirst, std::string& why) {
    if (!detail::next_line(units, iu, b.raw)) return ips_read::kEnd;
    // The count is carried from line to line: IFIRST 1 restarts it at 1, and any other value adds
    // one, so IREC is the line's number in the current file.
    b.irec = ifirst == 1 ? 1 : b.irec + 1;
    const auto& f = ooty_format();
    const auto status =
        util::read_record(b.raw, f, b.iy, b.imo, b.id, b.ut, b.csrce, b.ira50, b.idec50, b.ira,
                          b.idec, b.elo, b.size, b.ivel, b.sn, b.scindx, b.gval);
    if (!status) {
        why = status.text();
        return ips_read::kBad;
    }
    // TEXT is written anew from the parsed fields with the same format, so it holds the line as
    // read back rather than its raw characters.
    b.text = util::write_record(f, b.iy, b.imo, b.id, b.ut, b.csrce, b.ira50, b.idec50, b.ira,
                                b.idec, b.elo, b.size, b.ivel, b.sn, b.scindx, b.gval);
    // IY holds only two digits, so 05 is taken as 2005; a calendar fault is reported here as a bad
    // line, before date_doy, which ends the run on a bad date, sees this date when the line is
    // processed.
    if (!detail::valid_date(b.iy + 2000, b.imo, b.id, why)) return ips_read::kBad;
    return ips_read::kOk;
}

int iprocessootyn8(const OotyLine& b, int ncar, const double* jdcar, int /*icar*/, float xcend,
                   float rrs, IpsSource& out) {
    constexpr double deg = std::numbers::pi / 180.0;
    // Lines without a positive velocity are skipped before any time work, since the velocity later
    // divides the travel distance.
    if (b.ivel <= 0) return ips_process::kSkip;
    const int start =
        detail::observation_time(b.iy + 2000, b.imo, b.id, b.ut, ncar, jdcar, xcend, out);
    if (start != ips_process::kCandidate) return start;

    out.text = b.text;
    out.name = b.csrce + " ";
    out.irec = b.irec;
    out.v = static_cast<float>(b.ivel);
    out.g = b.gval;

    // Right ascension is in hours, at fifteen degrees an hour: 2 30 0 gives 2.5 h, or 37.5
    // degrees.
    const float ra = ooty_angle(b.ira[0], b.ira[1], b.ira[2]) * 15.0f;
    const float dec = ooty_angle(b.idec[0], b.idec[1], b.idec[2]);
    // The Sun lies on the ecliptic, so its latitude starts at 0 and only its longitude XLS is
    // carried into the frame of RA and DEC.
    float ra_sun = out.xls, dec_sun = 0.0f;
    time::ecliptic_equator8(time::FrameDir::from_ecliptic, out.iyr, out.doy, ra_sun, dec_sun);
    out.dra = detail::wrap_dra(ra - ra_sun);

    float elng = ra, elat = dec;
    time::ecliptic_equator8(time::FrameDir::to_ecliptic, out.iyr, out.doy, elng, elat);
    // XLL is the source's ecliptic longitude counted from the Sun, and XDL is its ecliptic
    // latitude.
    out.xll = elng - out.xls;
    out.xdl = elat;

    // The point of closest approach lies cos(elongation) along the line of
    // sight; for sources beyond about 75 degrees, where that distance shrinks
    // to nothing or turns negative, a quarter of the Earth's distance is taken.
    double lng = out.xll, lat = out.xdl;
    // For example, longitude 60 and latitude 0 give s = 0.5, while longitude 80 gives 0.17, which
    // is raised to 0.25.
    double s = std::max(0.25, std::cos(lng * deg) * std::cos(lat * deg));
    double elo = 0.0, sang = 0.0;
    int iew = 0;
    tomography::point_on_los(lng, lat, s, elo, sang, iew);
    out.xe = static_cast<float>(iew * elo);
    // S is a fraction of the Sun–Earth distance, so multiplying it by DIST gives R in AU.
    const double r = s * double(out.dist);

    float hlng = static_cast<float>(lng + 180.0 + double(out.xls)), hlat = static_cast<float>(lat);
    time::ecliptic_heliographic8(time::FrameDir::from_ecliptic, out.iyr, out.doy, hlng, hlat);
    out.yl = hlat;
    const float xp = time::xmap_obs_pos(out.xce, hlng);
    // To XP, the Carrington variable at the point, is added the rotations that the wind at IVEL
    // km/s takes from R to RRS: 0.5 AU at 400 km/s adds 0.5/400 × 68.21 ≈ 0.085.
    out.xc = static_cast<float>(
        (static_cast<double>(rrs) - r) / b.ivel * detail::kAuPerKmsInRotations + double(xp));
    return ips_process::kCandidate;
}

// The record routines on a buffer of the reader's own, so that every reading
// starts from an empty buffer and its own line count.
class OotyReader final : public IpsLineReader {
  public:
    int iread(util::Units& units, int iu, int ifirst, std::string& why) override {
        return ireadootyn8(units, line_, iu, ifirst, why);
    }
    int iprocess(int ncar, const double* jdcar, int icar, float xcend, float rrs,
                 IpsSource& out) const override {
        return iprocessootyn8(line_, ncar, jdcar, icar, xcend, rrs, out);
    }

  private:
    // IPROCESS uses whatever the last IREAD left here, so its result has meaning only after an
    // IREAD that returned kOk.
    OotyLine line_;
};

} // namespace

std::unique_ptr<IpsLineReader> ootyreader() { return std::make_unique<OotyReader>(); }

} // namespace hv::readers
