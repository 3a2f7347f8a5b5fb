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
#include "util/splines.h"
#include "util/tables.h"
#include "util/text.h"
#include "util/units.h"

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cctype>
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

// The maps hold the radial field on the source surface in microtesla (the
// field stage multiplies by 1000 for nanotesla). The Sun's open flux, a few
// 1e14 Wb, spread over a source surface of 2.5 solar radii or more gives
// some 20 microtesla there (about 1 at the usual 15 radii), and a potential
// field is nowhere stronger than at the photosphere, where even sunspots
// stay below 0.5 T. A value beyond 1000 (microtesla; or gauss, were a map
// written in gauss) is therefore a fill code (9999, 9e+99) or a corrupted
// number, not a field; it is missing, as NaN and Inf are.
constexpr double kFieldLimit = 1000.0;

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= kFieldLimit; }

// A map value as it is kept: the bad value where the file's value is not
// usable, counting those in NBAD.
float field_value(double v, int& nbad) {
    if (usable(v)) return static_cast<float>(v);
    ++nbad;
    return util::badr4();
}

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
            a[static_cast<std::size_t>(k)] = -70.0f + 5.0f * static_cast<float>(k);
        return a;
    }();
    return lat;
}

// One map column from N values running south to north: 30 values are at the
// sine-latitudes and are splined onto the 29 rows; otherwise the first 29 are
// the rows themselves (rows without a value stay bad). Bad values among the
// 30 are left out of the spline, and a row whose nearest sine-latitude has no
// value has none either.
void column_values(const float* v, int n, std::array<float, kNRow>& col) {
    if (n == kNSine) {
        if (std::find(v, v + n, util::badr4()) == v + n)
            util::nrinterpol(util::InterpMethod::spline, kNSine, sine_latitudes().data(), v, kNRow,
                             row_latitudes().data(), col.data());
        else
            util::splinex(kNSine, 1, v, sine_latitudes().data(), kNRow, row_latitudes().data(),
                          col.data(), util::spline_badnearest);
        return;
    }
    for (int k = 0; k < kNRow; ++k) col[static_cast<std::size_t>(k)] = k < n ? v[k] : util::badr4();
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

// The numbers of a line of a text map. A writer marks a value it could not
// write with NaN, Inf or a field of asterisks; each such mark stands in its
// place as a number beyond any field, so that the values after it keep their
// latitudes and the mark itself becomes missing.
std::string marks_as_numbers(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        std::size_t e = i + 1;
        if (c == '*') {
            while (e < line.size() && line[e] == '*') ++e;
            out += " 1e99 ";
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            while (e < line.size() && std::isalpha(static_cast<unsigned char>(line[e])) != 0) ++e;
            const std::string word = util::lower(line.substr(i, e - i));
            // Letters glued to a number (its exponent) are the number's own.
            const bool alone = i == 0 || std::isdigit(static_cast<unsigned char>(line[i - 1])) == 0;
            out += alone && (word == "nan" || word == "inf" || word == "infinity")
                       ? " 1e99 "
                       : std::string(line.substr(i, e - i));
        } else {
            out += c;
        }
        i = e;
    }
    return out;
}

// The values of a text-map line into V (up to its size), unusable ones bad.
int line_values(std::string_view line, std::span<float> v, int& nbad) {
    const int n = util::str2flt(marks_as_numbers(line), v);
    for (int k = 0; k < n; ++k) {
        float& x = v[static_cast<std::size_t>(k)];
        x = field_value(x, nbad);
    }
    return n;
}

void read_text(util::Units& units, const std::string& cfile, util::View<float, 2>& z, int& nbad) {
    int iu = 0;
    std::string name = cfile;
    if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, name, 0))
        util::say(kTag, "E", "#" + cfile, "read error");
    std::istream& in = units.lun_stream(iu);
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
        int n = line_values(line.size() > 10 ? std::string_view(line).substr(10, 70) : "",
                            std::span(v).first(8), nbad);
        bool whole = true;
        for (int k = 0; k < 3 && whole; ++k) {
            whole = static_cast<bool>(std::getline(in, line));
            if (whole)
                n += line_values(line, std::span(v).subspan(static_cast<std::size_t>(n), 8), nbad);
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
    iu = units.ifreelun(iu);

    const int d = cr - cr1;
    const int e = l - l1;
    const bool complete = (d == 0 && e == -360) || (d == 1 && e == 0);
    if ((d == 0 || d == 1) && !complete)
        util::say(kTag, "W", "incomplete", "rotation does not cover 360 deg");
}

void read_fits(util::Units& units, const std::string& cfile, util::View<float, 2>& z, int& nbad) {
    MapCopy copy = map_copy(units, cfile);
    util::say(kTag, "I", "#" + cfile, "reading");
    if (copy.name.empty()) util::say(kTag, "E", cfile, "read error");
    fitsfile* fptr = nullptr;
    const FitsCloser closer{fptr};
    int status = 0;
    // Opened as a plain disk file: a map's name is never read as CFITSIO's
    // extended file syntax.
    if (fits_open_diskfile(&fptr, copy.name.c_str(), READONLY, &status) != 0) {
        map_copy_free(units, copy);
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
    // Read in 8 bytes: a value too large for 4 bytes is then a missing value
    // like any other unusable one, not a failed read.
    std::array<double, NLNGF * kNSine> image{};
    int anynul = 0;
    if (fits_read_img_dbl(fptr, 0, 1, static_cast<LONGLONG>(NLNGF) * nrow, 0.0, image.data(),
                          &anynul, &status) != 0)
        console::say_fts(kTag, "E", status);
    if (fits_close_file(std::exchange(fptr, nullptr), &status) != 0)
        console::say_fts(kTag, "E", status);
    map_copy_free(units, copy);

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
            v[static_cast<std::size_t>(r)] =
                field_value(image[static_cast<std::size_t>(r * NLNGF + c - 1)], nbad);
        std::array<float, kNRow> col{};
        column_values(v.data(), nrow, col);
        store_column(z, static_cast<int>(column(c)), col);
    }
}

} // namespace

bool bread_wso(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
               int& nlatf) {
    if (nmax < NBINF) util::say(kTag, "E", "Not enough", "scratch space. Increase nBinFileMax");
    std::fill(z, z + NBINF, util::badr4());
    const std::string cfile(util::trimmed(file));
    util::View<float, 2> map(z, NLNGF, NLATF);
    int nbad = 0; // values that cannot be a field
    // The format is that of the file as it is read, a ".gz" file's
    // decompressed copy.
    if (is_fits_name(map_copy_name(cfile)))
        read_fits(units, cfile, map, nbad);
    else
        read_text(units, cfile, map, nbad);
    if (nbad > 0)
        util::say(kTag, "W", "#" + cfile,
                  std::to_string(nbad) + " values NaN, Inf or beyond 1000: missing");
    nlngf = NLNGF;
    nlatf = NLATF;
    return true;
}

bool bread_wso_noaa(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
                    int& nlatf) {
    return bread_wso(units, file, nmax, z, nlngf, nlatf);
}

bool bread_nso_noaa(util::Units& units, std::string_view file, int nmax, float* z, int& nlngf,
                    int& nlatf) {
    return bread_wso(units, file, nmax, z, nlngf, nlatf);
}

} // namespace hv::bfield
