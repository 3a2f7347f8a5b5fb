// The read routine of the field-map collections: one synoptic map, text ("CT"
// records of the Wilcox Solar Observatory layout) or FITS, on the fixed grid of
// 73 longitudes by 37 latitudes, 5 degrees apart.
#include "bfield/mapfiles.h"

#include "bfield/mapfile_io.h"
#include "console/openfile.h"
#include "console/say_fts.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"
#include "util/tables.h"
#include "util/text.h"
#include "util/units.h"

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <numbers>
#include <string>
#include <utility>

namespace hv::bfield {

namespace {

constexpr std::string_view kTag = "BRead_WSO";
constexpr int kNSine = 30;                      // values at evenly spaced sine-latitudes
constexpr int kNRow = NROWLAST - NROWFIRST + 1; // 29 values at -70, -65, ..., +70
constexpr int kMaxGroup = 32;                   // four lines of at most 8 numbers

bool begins_with(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

// The 30 values of a map column sit at sine-latitudes (2k - 31)/30, k = 1..30;
// their latitudes in degrees.
const std::array<float, kNSine>& sine_latitudes() {
    static const std::array<float, kNSine> lat = [] {
        std::array<float, kNSine> a{};
        for (int k = 0; k < kNSine; ++k) {
            const float s = -0.9666666f + static_cast<float>(k) * 0.0666666f;
            a[static_cast<std::size_t>(k)] =
                std::asin(s) * static_cast<float>(180.0 / std::numbers::pi);
        }
        return a;
    }();
    return lat;
}

const std::array<float, kNRow>& row_latitudes() {
    static const std::array<float, kNRow> lat = [] {
        std::array<float, kNRow> a{};
        for (int k = 0; k < kNRow; ++k)
            a[static_cast<std::size_t>(k)] = -70.0f + 5.0f * k;
        return a;
    }();
    return lat;
}

// One map column from N values running south to north: 30 values are at the
// sine-latitudes and are splined onto the 29 rows; otherwise the first 29 are
// the rows themselves (rows without a value stay bad).
void column_values(const float* v, int n, std::array<float, kNRow>& col) {
    if (n == kNSine) {
        util::nrinterpol(util::InterpMethod::spline, kNSine, sine_latitudes().data(), v, kNRow,
                         row_latitudes().data(), col.data());
        return;
    }
    for (int k = 0; k < kNRow; ++k)
        col[static_cast<std::size_t>(k)] = k < n ? v[k] : util::badr4();
}

void store_column(util::View<float, 2>& z, int il, const std::array<float, kNRow>& col) {
    for (int j = NROWFIRST; j <= NROWLAST; ++j)
        z(il, j) = col[static_cast<std::size_t>(j - NROWFIRST)];
}

// Column of a record of rotation CR at longitude L, the map starting at CR1,
// L1 in column 73; 5 degrees per column.
int text_column(int cr, int l, int cr1, int l1) {
    const float d = static_cast<float>(cr - cr1) - static_cast<float>(l - l1) / 360.0f;
    return NLNGF - static_cast<int>(std::lround(d * 72.0f));
}

// Rotation (columns 3-6) and longitude (8-10) of a "CT" record.
bool ct_position(std::string_view line, int& cr, int& l) {
    static const util::RecordFormat format("(2X,I4,1X,I3)");
    return static_cast<bool>(util::read_record(line, format, cr, l));
}

void read_text(const std::string& cfile, util::View<float, 2>& z) {
    int iu = 0;
    std::string name = cfile;
    if (!console::bopenfile(util::opn::kOld | util::opn::kNoPrompt, iu, name, 0))
        util::say(kTag, "E", "#" + cfile, "read error");
    std::istream& in = util::lun_stream(iu);
    std::string line;
    do {
        if (!std::getline(in, line)) util::say(kTag, "E", cfile, "read error or empty file");
    } while (!begins_with(line, "CT"));
    int cr1 = 0, l1 = 0;
    if (!ct_position(line, cr1, l1)) util::say(kTag, "E", cfile, "read error or empty file");

    int cr = cr1, l = l1;
    for (;;) {
        // A group: the "CT" record and three more lines, up to 8 numbers each,
        // from north to south.
        int crk = 0, lk = 0;
        if (!ct_position(line, crk, lk)) break;
        cr = crk;
        l = lk;
        std::array<float, kMaxGroup> v{};
        int n = util::str2flt(line.size() > 10 ? std::string_view(line).substr(10, 70) : "",
                              std::span(v).first(8));
        bool whole = true;
        for (int k = 0; k < 3 && whole; ++k) {
            whole = static_cast<bool>(std::getline(in, line));
            if (whole)
                n += util::str2flt(line, std::span(v).subspan(static_cast<std::size_t>(n), 8));
        }
        if (!whole) break; // a group cut short by the end of the file is not stored
        std::reverse(v.begin(), v.begin() + n);
        const int il = text_column(cr, l, cr1, l1);
        if (il < 1 || il > NLNGF) {
            // A record beyond the map's one rotation has no column.
            util::say(kTag, "W", "#" + cfile,
                      "CT" + std::to_string(cr) + " " + std::to_string(l) +
                          " outside the 73 map columns; skipped");
        } else {
            std::array<float, kNRow> col{};
            column_values(v.data(), n, col);
            store_column(z, il, col);
        }
        if (!std::getline(in, line) || begins_with(line, "_______") || util::itrim(line) == 0)
            break;
    }
    iu = util::ifreelun(iu);

    const int d = cr - cr1;
    const int e = l - l1;
    const bool complete = (d == 0 && e == -360) || (d == 1 && e == 0);
    if ((d == 0 || d == 1) && !complete)
        util::say(kTag, "W", "incomplete", "rotation does not cover 360 deg");
}

void read_fits(const std::string& cfile, util::View<float, 2>& z) {
    MapCopy copy = map_copy(cfile);
    util::say(kTag, "I", "#" + cfile, "reading");
    fitsfile* fptr = nullptr;
    const FitsCloser closer{fptr};
    int status = 0;
    // Opened as a plain disk file: a map's name is never read as CFITSIO's
    // extended file syntax.
    if (fits_open_diskfile(&fptr, copy.name.c_str(), READONLY, &status) != 0) {
        map_copy_free(copy);
        util::say(kTag, "E", cfile, "read error");
    }
    long naxes[2] = {0, 0};
    if (fits_get_img_size(fptr, 2, naxes, &status) != 0) console::say_fts(kTag, "E", status);
    if (naxes[0] != NLNGF || (naxes[1] != kNRow && naxes[1] != kNSine))
        util::say(kTag, "E", "Invalid", "dimensions: " + cfile);
    long carrot = 0, carrlong = 0, steplong = 0;
    if (fits_read_key_lng(fptr, "CARROT", &carrot, nullptr, &status) != 0 ||
        fits_read_key_lng(fptr, "CARRLONG", &carrlong, nullptr, &status) != 0 ||
        fits_read_key_lng(fptr, "STEPLONG", &steplong, nullptr, &status) != 0)
        console::say_fts(kTag, "E", status);
    const int nrow = static_cast<int>(naxes[1]);
    std::array<float, NLNGF * kNSine> image{};
    int anynul = 0;
    if (fits_read_img_flt(fptr, 0, 1, static_cast<LONGLONG>(NLNGF) * nrow, 0.0f, image.data(),
                          &anynul, &status) != 0)
        console::say_fts(kTag, "E", status);
    if (fits_close_file(std::exchange(fptr, nullptr), &status) != 0)
        console::say_fts(kTag, "E", status);
    map_copy_free(copy);

    // Image column c lies (73 - c) steps of STEPLONG degrees after the map's
    // start. A step that takes the last column outside the map's one rotation
    // (any step other than 0..5 degrees) is refused.
    auto column = [&](int c) {
        const double e = -static_cast<double>(NLNGF - c) * static_cast<double>(steplong);
        return static_cast<double>(NLNGF) - std::round(-e / 360.0 * 72.0);
    };
    if (column(1) < 1.0 || column(1) > NLNGF) {
        util::say(kTag, "W", "#" + cfile,
                  "STEPLONG " + std::to_string(steplong) +
                      " outside the 73 map columns; image skipped");
        return;
    }
    for (int c = NLNGF; c >= 1; --c) {
        std::array<float, kNSine> v{};
        for (int r = 0; r < nrow; ++r)
            v[static_cast<std::size_t>(r)] = image[static_cast<std::size_t>(r * NLNGF + c - 1)];
        std::array<float, kNRow> col{};
        column_values(v.data(), nrow, col);
        store_column(z, static_cast<int>(column(c)), col);
    }
}

} // namespace

bool bread_wso(std::string_view file, int nmax, float* z, int& nlngf, int& nlatf) {
    if (nmax < NBINF) util::say(kTag, "E", "Not enough", "scratch space. Increase nBinFileMax");
    std::fill(z, z + NBINF, util::badr4());
    const std::string cfile(util::trimmed(file));
    util::View<float, 2> map(z, NLNGF, NLATF);
    // The format is that of the file as it is read, a ".gz" file's
    // decompressed copy.
    if (is_fits_name(map_copy_name(cfile)))
        read_fits(cfile, map);
    else
        read_text(cfile, map);
    nlngf = NLNGF;
    nlatf = NLATF;
    return true;
}

bool bread_wso_noaa(std::string_view file, int nmax, float* z, int& nlngf, int& nlatf) {
    return bread_wso(file, nmax, z, nlngf, nlatf);
}

bool bread_nso_noaa(std::string_view file, int nmax, float* z, int& nlngf, int& nlatf) {
    return bread_wso(file, nmax, z, nlngf, nlatf);
}

} // namespace hv::bfield
