// The source-surface field maps of the truth: the tilted dipole and its map files.
#include "synth/fieldmaps.h"

#include "synth/truth.h"

#include <fitsio.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace hv::synth {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
// The dipole's northern pole: kTilt from the rotation axis, towards the
// longitude where the current sheet lies farthest south.
constexpr double kPoleLongitude = kTiltLongitude + 270.0;
} // namespace

// The radial component of a dipole whose pole lies kTilt degrees from the rotation axis at
// longitude kPoleLongitude. It equals kFieldStrength at that pole and its negative at the opposite
// pole, and it is zero on the tilted neutral line. Longitude enters only through a cosine, so any
// longitude, even one past 360, is valid.
double field_at(double lon, double lat) {
    return kFieldStrength * (std::sin(lat * kDeg) * std::cos(kTilt * kDeg) +
                             std::cos(lat * kDeg) * std::sin(kTilt * kDeg) *
                                 std::cos((lon - kPoleLongitude) * kDeg));
}

// Rows are equally spaced in sine-latitude: k = 1 gives asin(-29/30), about -75.2 degrees, and k =
// 30 about +75.2, so row 1 is the southernmost.
double field_row_latitude(int k) { return std::asin((2.0 * k - 31.0) / 30.0) / kDeg; }

std::string format_wso_map(int rotation) {
    char buf[128];
    std::string text = "helvox-synth source-surface field: a dipole tilted 25 degrees, fixed on "
                       "the Sun\n";
    std::snprintf(buf, sizeof buf,
                  "Carrington rotation %d, radial field in microtesla at 15 solar radii\n",
                  rotation);
    text += buf;
    text += "30 values per longitude, sine-latitude from north to south\n";
    // 73 longitudes, with both 360 and 0 written.
    for (int lon = 360; lon >= 0; lon -= 5) {
        std::snprintf(buf, sizeof buf, "CT%04d:%03d", rotation, lon);
        text += buf;
        // k counts down from 30, so the values of each longitude run from north to south.
        int k = kFieldRows;
        for (const int count : {8, 8, 8, 6}) {
            // Only the first group of 8 shares the line of the 10-character "CT" label; the later
            // groups are indented by 10 spaces to line up beneath it.
            if (count != 8 || k != kFieldRows) text += std::string(10, ' ');
            for (int n = 0; n < count; ++n, --k) {
                std::snprintf(buf, sizeof buf, "%8.4f", field_at(lon, field_row_latitude(k)));
                text += buf;
            }
            text += '\n';
        }
    }
    return text;
}

bool write_nso_map(const std::string& path, int rotation, int lon_end, const std::string& obstime,
                   std::string& error) {
    // Row-major, with row 1 (the southernmost) first and longitude varying fastest, matching the
    // axes order below.
    std::vector<float> image(std::size_t(kFieldColumns) * kFieldRows);
    for (int row = 1; row <= kFieldRows; ++row)
        for (int c = 1; c <= kFieldColumns; ++c)
            image[std::size_t(row - 1) * kFieldColumns + std::size_t(c - 1)] =
                static_cast<float>(field_at(lon_end + 5.0 * (c - 1), field_row_latitude(row)));

    // CFITSIO routines do nothing when entered with a nonzero status, so the calls run in sequence
    // and the status of the first failure is kept.
    fitsfile* f = nullptr;
    int status = 0;
    long axes[2] = {kFieldColumns, kFieldRows};
    char obs[32];
    // Copied into a writable buffer for fits_update_key; snprintf cuts it to 31 characters.
    std::snprintf(obs, sizeof obs, "%s", obstime.c_str());
    float rss = 15.0f;
    int carrot = rotation, carrlong = lon_end, steplong = 5;
    fits_create_file(&f, path.c_str(), &status);
    fits_create_img(f, FLOAT_IMG, 2, axes, &status);
    fits_update_key(f, TSTRING, "OBSTIME", obs, "time of the map, YYYY_DOY_hhmmss", &status);
    fits_update_key(f, TFLOAT, "RSS", &rss, "source surface, solar radii", &status);
    fits_update_key(f, TINT, "CARROT", &carrot, "Carrington rotation of the map's end", &status);
    fits_update_key(f, TINT, "CARRLONG", &carrlong, "Carrington longitude of the map's end",
                    &status);
    fits_update_key(f, TINT, "STEPLONG", &steplong, "longitude step, degrees", &status);
    fits_write_img(f, TFLOAT, 1, static_cast<LONGLONG>(image.size()), image.data(), &status);
    // The file is closed even after a failure, with its own status so that closing cannot replace
    // the first error.
    int close_status = 0;
    if (f) fits_close_file(f, &close_status);
    if (status == 0) status = close_status;
    if (status != 0) {
        char text[FLEN_STATUS];
        fits_get_errstatus(status, text);
        error = "cannot write " + path + ": " + text;
        return false;
    }
    return true;
}

std::string kovi_time(double jd) {
    // Rounded to the second first; the 1e-9 day, under 0.1 ms, keeps the conversion from falling
    // just below that second. A day of year of 45.5 gives "_045_120000" after the year.
    const double seconds = std::round(jd * 86400.0);
    int iyr = 0;
    double doy = 0.0;
    ydoy_of_jd(seconds / 86400.0 + 1e-9, iyr, doy);
    const auto idoy = static_cast<int>(doy);
    const long s = std::lround((doy - idoy) * 86400.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d_%03d_%02d%02d%02d", iyr, idoy, static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return buf;
}

} // namespace hv::synth
