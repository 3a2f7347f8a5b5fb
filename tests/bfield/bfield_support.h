// Shared by the field-map tests: FITS maps written with CFITSIO (among them
// the test maps of a known field), gzip copies written with zlib, text maps in
// "CT" records, and the text of a message as a pattern of a stop's text.
#pragma once

#include "util/test_support.h"

#include <fitsio.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace hv::testing {

// Keywords of a test FITS map; absent ones are not written.
struct FitsKeys {
    std::optional<long> carrot = 1964, carrlong = 360, steplong = 5;
    std::optional<std::string> obstime;
    std::optional<float> rss;
};

// Writes a 2-D float image of NX x NY (first axis fastest) to the new file NAME.
inline void write_fits(const std::string& name, long nx, long ny, const std::vector<float>& image,
                       const FitsKeys& keys) {
    fitsfile* f = nullptr;
    int status = 0;
    long naxes[2] = {nx, ny};
    fits_create_diskfile(&f, name.c_str(), &status);
    fits_create_img(f, FLOAT_IMG, 2, naxes, &status);
    auto put_long = [&](const char* key, const std::optional<long>& v) {
        if (!v) return;
        long value = *v;
        fits_write_key(f, TLONG, key, &value, nullptr, &status);
    };
    put_long("CARROT", keys.carrot);
    put_long("CARRLONG", keys.carrlong);
    put_long("STEPLONG", keys.steplong);
    if (keys.obstime)
        fits_write_key(f, TSTRING, "OBSTIME", const_cast<char*>(keys.obstime->c_str()), nullptr,
                       &status);
    if (keys.rss) {
        float value = *keys.rss;
        fits_write_key(f, TFLOAT, "RSS", &value, nullptr, &status);
    }
    fits_write_img(f, TFLOAT, 1, static_cast<LONGLONG>(image.size()),
                   const_cast<float*>(image.data()), &status);
    fits_close_file(f, &status);
    if (status != 0) throw std::runtime_error("writing the test FITS file failed");
}

// Writes BYTES gzip-compressed to the file NAME.
inline void write_gz(const std::string& name, const std::string& bytes) {
    gzFile out = gzopen(name.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("gzopen failed");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

// One group of a text map: the "CT" record of rotation CR at longitude L and
// its values (north to south), 8 to a line, the record holding the first 8
// from column 11.
inline std::string ct_group(int cr, int l, const std::vector<float>& v) {
    char head[32];
    std::snprintf(head, sizeof head, "CT%04d:%03d", cr, l);
    std::string text = head;
    for (int line = 0; line < 4; ++line) {
        if (line > 0) text += "\n  ";
        for (std::size_t k = 8 * static_cast<std::size_t>(line);
             k < std::min(v.size(), 8 * static_cast<std::size_t>(line + 1)); ++k) {
            char number[32];
            std::snprintf(number, sizeof number, "%8.4f", static_cast<double>(v[k]));
            text += number;
        }
    }
    return text + "\n";
}

// Value of test map K at map column I (longitude, periodic over the 72
// columns of a rotation) and row J.
inline double field(int k, int i, int j) {
    const double phase = 2.0 * std::numbers::pi * (i - 1) / 72.0;
    return 3.0 * std::cos(phase) + 1.5 * std::sin(phase) + 0.1 * (j - 19) + 2.0 * k;
}

// A FITS map of 73 x 29 holding test map K, its longitudes starting SHIFT
// columns later than those of a map starting on a whole rotation.
inline void write_map(const std::string& file, int k, int shift = 0) {
    std::vector<float> image;
    for (int j = 5; j <= 33; ++j)
        for (int i = 1; i <= 73; ++i)
            image.push_back(static_cast<float>(field(k, 1 + (i - 1 + 72 - shift) % 72, j)));
    write_fits(file, 73, 29, image, FitsKeys{});
}

// TEXT with the characters a regular expression gives meaning to escaped.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

} // namespace hv::testing
