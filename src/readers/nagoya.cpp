// The Nagoya record routines: ireadnagoyan8 and iprocessnagoyan8.
#include "readers/nagoya.h"

#include "readers/station.h"
#include "time/frames.h"
#include "tomography/los_point.h"
#include "util/records.h"

#include <cstdint>

namespace hv::readers {

namespace {
const util::RecordFormat& nagoya_format() {
    static const util::RecordFormat format("(A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5)");
    return format;
}

// The last line read, its fields and its line number in the file.
struct NagoyaLine {
    std::string csrce;
    std::int32_t iy = 0, im = 0, id = 0;
    float ut = 0.0f, dp = 0.0f;
    std::int32_t ihla = 0, ihlo = 0, igla = 0, iglo = 0, irot = 0, ivel = 0, idvel = 0;
    float gval = 0.0f;
    std::string text;
    std::int32_t irec = 0;
    std::string raw;
};
} // namespace

namespace {

int ireadnagoyan8(util::Units& units, NagoyaLine& b, int iu, int ifirst, std::string& why) {
    if (!detail::next_line(units, iu, b.raw)) return ips_read::kEnd;
    b.irec = ifirst == 1 ? 1 : b.irec + 1;
    const auto& f = nagoya_format();
    const auto status = util::read_record(b.raw, f, b.csrce, b.iy, b.im, b.id, b.ut, b.dp, b.ihla,
                                          b.ihlo, b.igla, b.iglo, b.irot, b.ivel, b.idvel, b.gval);
    if (!status) {
        why = status.text();
        return ips_read::kBad;
    }
    b.text = util::write_record(f, b.csrce, b.iy, b.im, b.id, b.ut, b.dp, b.ihla, b.ihlo, b.igla,
                                b.iglo, b.irot, b.ivel, b.idvel, b.gval);
    if (b.iy < 50) b.iy += 100;
    if (!detail::valid_date(b.iy + 1900, b.im, b.id, why)) return ips_read::kBad;
    return ips_read::kOk;
}

int iprocessnagoyan8(const NagoyaLine& b, int ncar, const double* jdcar, int icar, float xcend,
                     float rrs, IpsSource& out) {
    if (b.ivel == 0) return ips_process::kSkip;
    const int start =
        detail::observation_time(b.iy + 1900, b.im, b.id, b.ut, ncar, jdcar, xcend, out);
    if (start != ips_process::kCandidate) return start;

    out.text = b.text;
    out.name = b.csrce;
    out.irec = b.irec;
    out.v = static_cast<float>(b.ivel);
    out.g = b.gval;

    // The line gives the point's Carrington longitude and rotation; tracing it
    // back to the source surface at the observed speed takes it later in time.
    out.xc = static_cast<float>(
        b.irot + (360.0 - b.iglo) / 360.0 +
        (static_cast<double>(rrs) - double(b.dp)) * detail::kAuPerKmsInRotations / b.ivel - icar);
    out.yl = static_cast<float>(b.igla);

    // Seen from the Sun, the point lies at DP in the direction (IHLO, IHLA)
    // from the Earth's longitude; with the Sun and the Earth exchanged the
    // same geometry gives the point's direction from the Earth relative to the
    // Sun, and the angle at the Earth is the elongation.
    double lng = b.ihlo, lat = b.ihla, s = b.dp, elo = 0.0, sang = 0.0;
    int iew = 0;
    tomography::point_on_los(lng, lat, s, elo, sang, iew);
    out.xll = static_cast<float>(lng);
    out.xdl = static_cast<float>(lat);
    out.xe = static_cast<float>(-iew * sang);

    float ra = out.xls + out.xll, dec = out.xdl;
    time::ecliptic_equator(time::FrameDir::from_ecliptic, out.iyr, static_cast<float>(out.doy), ra,
                           dec);
    float ra_sun = out.xls, dec_sun = 0.0f;
    time::ecliptic_equator(time::FrameDir::from_ecliptic, out.iyr, static_cast<float>(out.doy),
                           ra_sun, dec_sun);
    out.dra = detail::wrap_dra(ra - ra_sun);
    return ips_process::kCandidate;
}

// The record routines on a buffer of the reader's own, so that every reading
// starts from an empty buffer and its own line count.
class NagoyaReader final : public IpsLineReader {
  public:
    int iread(util::Units& units, int iu, int ifirst, std::string& why) override {
        return ireadnagoyan8(units, line_, iu, ifirst, why);
    }
    int iprocess(int ncar, const double* jdcar, int icar, float xcend, float rrs,
                 IpsSource& out) const override {
        return iprocessnagoyan8(line_, ncar, jdcar, icar, xcend, rrs, out);
    }

  private:
    NagoyaLine line_;
};

} // namespace

std::unique_ptr<IpsLineReader> nagoyareader() { return std::make_unique<NagoyaReader>(); }

} // namespace hv::readers
