// The read routine of the field maps: text maps in "CT" records and FITS
// images on the 73 x 37 grid, with 29 values per column copied and 30 splined
// from sine-latitudes; ".gz" files; records and longitude steps outside the
// map refused.
#include "bfield/mapfiles.h"

#include "bfield_support.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>

using namespace hv::bfield;
using hv::testing::Capture;
using hv::testing::ct_group;
using hv::testing::FitsKeys;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;

namespace {

struct Map {
    std::vector<float> z = std::vector<float>(NBINF, 0.0f);
    int nlngf = 0, nlatf = 0;
    bool ok = false;
    std::string messages;
    float operator()(int i, int j) const {
        return z[static_cast<std::size_t>((j - 1) * 73 + i - 1)];
    }
};

Map read(const std::string& file, BRead bread = bread_wso) {
    Capture out;
    Map m;
    hv::util::Units units;
    m.ok = bread(units, file, NBINF, m.z.data(), m.nlngf, m.nlatf);
    m.messages = out.text();
    return m;
}

// A read of FILE, for the cases that end the run.
void read_only(const std::string& file) {
    std::vector<float> z(NBINF);
    int nlng, nlat;
    hv::util::Units units;
    bread_wso(units, file, NBINF, z.data(), nlng, nlat);
}

float latitude(int j) { return -90.0f + 5.0f * static_cast<float>(j - 1); }

// Test values: row j of column i, exact in 4 decimals.
float value29(int i, int j) { return 0.5f * static_cast<float>(i) + static_cast<float>(j); }

// A field linear in latitude (degrees), which the natural spline through the
// 30 sine-latitude values reproduces: column i at latitude LAT.
float linear(int i, float lat) { return 0.1f * static_cast<float>(i) + 0.05f * lat; }

float sine_latitude(int k) { // k = 1..30, south to north
    return static_cast<float>(std::asin((2.0 * k - 31.0) / 30.0) * 180.0 / std::numbers::pi);
}

// The 29 values of column I from north to south, as text maps hold them.
std::vector<float> column29(int i) {
    std::vector<float> v;
    for (int j = 33; j >= 5; --j) v.push_back(value29(i, j));
    return v;
}

std::vector<float> column30(int i) {
    std::vector<float> v;
    for (int k = 30; k >= 1; --k) v.push_back(linear(i, sine_latitude(k)));
    return v;
}

// Checks that only the columns in COLUMNS hold data, with VALUE(i, j) in
// rows 5..33, and everything else is bad.
template <class F>
void expect_map(const Map& m, const std::vector<int>& columns, F value, float tolerance) {
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.nlngf, 73);
    EXPECT_EQ(m.nlatf, 37);
    for (int i = 1; i <= 73; ++i) {
        const bool filled = std::find(columns.begin(), columns.end(), i) != columns.end();
        for (int j = 1; j <= 37; ++j) {
            if (filled && j >= 5 && j <= 33)
                EXPECT_NEAR(m(i, j), value(i, j), tolerance) << i << "," << j;
            else
                EXPECT_EQ(m(i, j), hv::util::badr4()) << i << "," << j;
        }
    }
}

std::vector<int> all_columns() {
    std::vector<int> c;
    for (int i = 1; i <= 73; ++i) c.push_back(i);
    return c;
}

// A whole rotation of text records, 360 down to 0 degrees: column 73 - k for
// the record at 360 - 5k.
std::string rotation_text(bool thirty) {
    std::string text = "Wilcox Solar Observatory source surface field\nCR 1964\n";
    for (int k = 0; k <= 72; ++k) {
        const int i = 73 - k;
        text += ct_group(1964, 360 - 5 * k, thirty ? column30(i) : column29(i));
    }
    return text + "_______\n";
}

std::vector<float> fits_image(int nrow, bool thirty) {
    std::vector<float> image;
    for (int r = 1; r <= nrow; ++r)
        for (int c = 1; c <= 73; ++c)
            image.push_back(thirty ? linear(c, sine_latitude(r)) : value29(c, r + 4));
    return image;
}

} // namespace

TEST(BReadWso, TextMapOfOneRotation) {
    TempDir dir;
    // 29 values per record are the rows themselves.
    const Map m29 = read(dir.write("wso1964.txt", rotation_text(false)));
    expect_map(m29, all_columns(), value29, 0.0f);
    EXPECT_EQ(m29.messages, "");
    // 30 values lie at sine-latitudes and are splined onto the rows.
    const Map m30 = read(dir.write("wso1964b.txt", rotation_text(true)), bread_wso_noaa);
    expect_map(
        m30, all_columns(), [](int i, int j) { return linear(i, latitude(j)); }, 2e-4f);
    EXPECT_EQ(m30.messages, "");
}

TEST(BReadWso, PartialRotationIsReportedAndKept) {
    TempDir dir;
    // Three records at 360, 355 and 350 degrees, then a blank line that ends
    // the data.
    const std::string text = ct_group(1964, 360, column29(73)) + ct_group(1964, 355, column29(72)) +
                             ct_group(1964, 350, column29(71)) + "\n" +
                             ct_group(1964, 345, column29(70));
    const Map m = read(dir.write("part.dat", text), bread_nso_noaa);
    expect_map(m, {71, 72, 73}, value29, 0.0f);
    EXPECT_EQ(m.messages, "%BRead_WSO-W-incomplete, rotation does not cover 360 deg\n");

    // The rotation ending in the next one's record at 360 is complete.
    std::string next;
    for (int k = 0; k < 72; ++k) next += ct_group(1964, 360 - 5 * k, column29(73 - k));
    next += ct_group(1965, 360, column29(1));
    const Map whole = read(dir.write("next.dat", next));
    expect_map(whole, all_columns(), value29, 0.0f);
    EXPECT_EQ(whole.messages, "");
}

TEST(BReadWso, RecordsOutsideTheRotationAreRefused) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    // The second record would land in column 0, the third in column 74.
    const std::string text = ct_group(1964, 360, column29(73)) + ct_group(1965, 355, column29(1)) +
                             ct_group(1964, 355, column29(72)) + ct_group(1963, 5, column29(1));
    const Map m = read(dir.write("ct.dat", text));
    expect_map(m, {72, 73}, value29, 0.0f);
    EXPECT_EQ(m.messages,
              "%BRead_WSO-W-$HVB/ct.dat, CT1965 355 outside the 73 map columns; skipped\n"
              "%BRead_WSO-W-$HVB/ct.dat, CT1963 5 outside the 73 map columns; skipped\n");
}

TEST(BReadWso, CompressedTextMapIsReadThroughACopy) {
    TempDir dir;
    ScopedEnv env;
    env.set("TEMP", dir.mkdir("temp"));
    const std::string gz = dir / "wso1964.txt.gz";
    hv::testing::write_gz(gz, rotation_text(false));
    const Map m = read(gz);
    expect_map(m, all_columns(), value29, 0.0f);
    EXPECT_EQ(m.messages, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
    EXPECT_TRUE(std::filesystem::exists(gz));
}

TEST(BReadWsoStops, UnreadableTextMapsEndTheRun) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    const std::string missing = dir / "none.dat";
    const std::string empty = dir.write("empty.dat", "");
    const std::string nodata = dir.write("nodata.dat", "header only\n");
    EXPECT_TRUE(hv::testing::stops_with([&] { read_only(missing); }, 2,
                                        "^%BRead_WSO-E-\\$HVB/none\\.dat, read error\n$"));
    // Here the file name is the code as it stands.
    for (const std::string& file : {empty, nodata})
        EXPECT_TRUE(hv::testing::stops_with([&] { read_only(file); }, 2,
                                            "^%BRead_WSO-E-" + hv::testing::literal(file) +
                                                ", read error or empty file\n$"));
}

TEST(BReadWso, FitsMaps) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    env.set("TEMP", dir.mkdir("temp"));
    // 29 rows (south first) are copied; image column c is map column c.
    const std::string f29 = dir / "m29.fts";
    hv::testing::write_fits(f29, 73, 29, fits_image(29, false), FitsKeys{});
    const Map m29 = read(f29);
    expect_map(m29, all_columns(), value29, 0.0f);
    EXPECT_EQ(m29.messages, "%BRead_WSO-I-$HVB/m29.fts, reading\n");

    // 30 rows at sine-latitudes are splined.
    const std::string f30 = dir / "m30.fits";
    hv::testing::write_fits(f30, 73, 30, fits_image(30, true), FitsKeys{});
    expect_map(
        read(f30), all_columns(), [](int i, int j) { return linear(i, latitude(j)); }, 2e-4f);

    // A compressed FITS map is FITS by the type of its decompressed copy.
    const std::string gz = dir / "m29.fit.gz";
    hv::testing::write_gz(gz, hv::testing::read_file(f29));
    const Map mgz = read(gz);
    expect_map(mgz, all_columns(), value29, 0.0f);
    EXPECT_EQ(mgz.messages, "%BRead_WSO-I-$HVB/m29.fit.gz, reading\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
}

TEST(BReadWso, FitsLongitudeStepOutsideTheMapIsRefused) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    struct Case {
        long steplong;
        bool refused;
    };
    // Steps of 10 degrees would reach column -71, negative steps column 145 and
    // beyond; steps up to 5 stay within the map.
    for (const Case c : {Case{10, true}, Case{-5, true}, Case{6, true}, Case{5, false}}) {
        FitsKeys keys;
        keys.steplong = c.steplong;
        const std::string name = std::string("s").append(std::to_string(c.steplong)) + ".fts";
        hv::testing::write_fits(dir / name, 73, 29, fits_image(29, false), keys);
        const Map m = read(dir / name);
        std::string expected = "%BRead_WSO-I-$HVB/" + name + ", reading\n";
        if (c.refused) {
            expected += "%BRead_WSO-W-$HVB/" + name + ", STEPLONG " + std::to_string(c.steplong) +
                        " outside the 73 map columns; image skipped\n";
            expect_map(m, {}, value29, 0.0f);
        } else {
            expect_map(m, all_columns(), value29, 0.0f);
        }
        EXPECT_EQ(m.messages, expected) << c.steplong;
    }
    // A step of 4 degrees packs the image into columns 15..73; the last image
    // column written to a map column stands.
    FitsKeys keys;
    keys.steplong = 4;
    hv::testing::write_fits(dir / "s4.fts", 73, 29, fits_image(29, false), keys);
    const Map m = read(dir / "s4.fts");
    EXPECT_EQ(m(73, 5), value29(73, 5));
    EXPECT_EQ(m(15, 5), value29(1, 5));
    EXPECT_EQ(m(14, 5), hv::util::badr4());
    EXPECT_EQ(m(71, 5), value29(70, 5)); // image columns 71 and 70 both land here
}

TEST(BReadWsoStops, InvalidFitsDimensionsEndTheRun) {
    TempDir dir;
    const std::string file = dir / "d.fts";
    hv::testing::write_fits(file, 72, 29, std::vector<float>(72 * 29, 1.0f), FitsKeys{});
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { read_only(file); }, 2,
        "%BRead_WSO-E-Invalid, dimensions: " + hv::testing::literal(file) + "\n$"));
}

namespace {

// The sine-latitude (1..30, south to north) nearest to the latitude of row J.
int nearest_sine(int j) {
    int best = 1;
    for (int k = 2; k <= 30; ++k)
        if (std::fabs(sine_latitude(k) - latitude(j)) <
            std::fabs(sine_latitude(best) - latitude(j)))
            best = k;
    return best;
}

// Checks column I of a map splined from 30 values of linear(I, .) of which
// those at the sine-latitudes BAD were missing: the rows nearest a missing
// value are bad, the others still the linear field.
void expect_column_with_gaps(const Map& m, int i, const std::vector<int>& bad) {
    for (int j = 5; j <= 33; ++j) {
        if (std::find(bad.begin(), bad.end(), nearest_sine(j)) != bad.end())
            EXPECT_EQ(m(i, j), hv::util::badr4()) << i << "," << j;
        else
            EXPECT_NEAR(m(i, j), linear(i, latitude(j)), 2e-4f) << i << "," << j;
    }
}

// A 2-D image of 8-byte reals, which can hold values no 4-byte real can.
void write_fits_double(const std::string& name, long nx, long ny, std::vector<double> image) {
    fitsfile* f = nullptr;
    int status = 0;
    long naxes[2] = {nx, ny};
    fits_create_diskfile(&f, name.c_str(), &status);
    fits_create_img(f, DOUBLE_IMG, 2, naxes, &status);
    long keys[3] = {1964, 360, 5};
    fits_write_key(f, TLONG, "CARROT", &keys[0], nullptr, &status);
    fits_write_key(f, TLONG, "CARRLONG", &keys[1], nullptr, &status);
    fits_write_key(f, TLONG, "STEPLONG", &keys[2], nullptr, &status);
    fits_write_img(f, TDOUBLE, 1, static_cast<LONGLONG>(image.size()), image.data(), &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
}

// A text-map group of rotation CR at longitude L from TOKENS (north to
// south), each behind a blank, 8 to a line.
std::string token_group(int cr, int l, const std::vector<std::string>& tokens) {
    char head[32];
    std::snprintf(head, sizeof head, "CT%04d:%03d", cr, l);
    std::string text = head;
    for (std::size_t t = 0; t < tokens.size(); ++t)
        text += (t > 0 && t % 8 == 0 ? "\n " : " ") + tokens[t];
    return text + "\n";
}

std::vector<std::string> tokens_of(const std::vector<float>& v) {
    std::vector<std::string> tokens;
    for (float x : v) {
        char number[32];
        std::snprintf(number, sizeof number, "%.4f", static_cast<double>(x));
        tokens.push_back(number);
    }
    return tokens;
}

} // namespace

// NaN, Inf, fields of asterisks and values far beyond any source-surface
// field are missing values of a text map: they keep their places, the rows
// that depend on them are bad, and one warning names the file.
TEST(BReadWso, UnusableTextValuesAreMissing) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    std::string text = "WSO map\n";
    for (int k = 0; k <= 72; ++k) {
        const int i = 73 - k;
        std::vector<float> v = column30(i);
        if (i != 40) {
            text += ct_group(1964, 360 - 5 * k, v);
            continue;
        }
        // Column 40 by hand, north to south: the marks at positions 0, 10, 20
        // and 29 stand for sine-latitudes 30, 20, 10 and 1.
        std::vector<std::string> tokens = tokens_of(v);
        tokens[0] = "NaN";
        tokens[10] = "9e+99";
        tokens[20] = "********";
        tokens[29] = "-inf";
        text += token_group(1964, 360 - 5 * k, tokens);
    }
    const Map m = read(dir.write("gaps.dat", text + "_______\n"));
    ASSERT_TRUE(m.ok);
    expect_column_with_gaps(m, 40, {30, 20, 10, 1});
    for (int i : {1, 39, 41, 73}) expect_column_with_gaps(m, i, {});
    EXPECT_EQ(m.messages,
              "%BRead_WSO-W-$HVB/gaps.dat, 4 values NaN, Inf or beyond 1000: missing\n");

    // 29 values are the rows themselves: exactly the rows of unusable values
    // are bad. A field of 1000 is the largest taken.
    std::vector<std::string> tokens = tokens_of(column29(73));
    tokens[0] = "1000";    // row 33
    tokens[1] = "-1000.0"; // row 32
    tokens[2] = "1000.1";  // row 31
    tokens[3] = "-3e38";   // row 30
    const Map m29 = read(dir.write("big.dat", token_group(1964, 360, tokens)));
    EXPECT_EQ(m29(73, 33), 1000.0f);
    EXPECT_EQ(m29(73, 32), -1000.0f);
    EXPECT_EQ(m29(73, 31), hv::util::badr4());
    EXPECT_EQ(m29(73, 30), hv::util::badr4());
    EXPECT_EQ(m29(73, 29), value29(73, 29));
    EXPECT_EQ(m29.messages,
              "%BRead_WSO-W-incomplete, rotation does not cover 360 deg\n"
              "%BRead_WSO-W-$HVB/big.dat, 2 values NaN, Inf or beyond 1000: missing\n");
}

TEST(BReadWso, UnusableFitsPixelsAreMissing) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    // 30 rows of 4-byte reals: NaN, Inf and 5000 at sine-latitudes 3, 14
    // and 30 of image columns 10, 20 and 30.
    std::vector<float> image = fits_image(30, true);
    const auto at = [](int c, int r) { return static_cast<std::size_t>((r - 1) * 73 + c - 1); };
    image[at(10, 3)] = std::numeric_limits<float>::quiet_NaN();
    image[at(20, 14)] = std::numeric_limits<float>::infinity();
    image[at(30, 30)] = 5000.0f;
    const std::string f30 = dir / "bad30.fts";
    hv::testing::write_fits(f30, 73, 30, image, FitsKeys{});
    const Map m = read(f30);
    ASSERT_TRUE(m.ok);
    expect_column_with_gaps(m, 10, {3});
    expect_column_with_gaps(m, 20, {14});
    expect_column_with_gaps(m, 30, {30});
    expect_column_with_gaps(m, 11, {});
    EXPECT_EQ(m.messages,
              "%BRead_WSO-I-$HVB/bad30.fts, reading\n"
              "%BRead_WSO-W-$HVB/bad30.fts, 3 values NaN, Inf or beyond 1000: missing\n");

    // 29 rows of 8-byte reals with a fill value no 4-byte real can hold.
    std::vector<double> image29;
    for (float x : fits_image(29, false)) image29.push_back(x);
    image29[at(5, 7)] = 9e99;
    const std::string f29 = dir / "fill29.fts";
    write_fits_double(f29, 73, 29, image29);
    const Map m29 = read(f29);
    ASSERT_TRUE(m29.ok);
    for (int i = 1; i <= 73; ++i)
        for (int j = 5; j <= 33; ++j)
            EXPECT_EQ(m29(i, j), i == 5 && j == 11 ? hv::util::badr4() : value29(i, j))
                << i << "," << j;
    EXPECT_EQ(m29.messages,
              "%BRead_WSO-I-$HVB/fill29.fts, reading\n"
              "%BRead_WSO-W-$HVB/fill29.fts, 1 values NaN, Inf or beyond 1000: missing\n");
}

// A stop in the middle of a FITS read unwinds to the program's main; on the
// way it leaves the map's file closed (a harness feeding map after map to one
// process relies on that).
TEST(BReadWso, StoppedFitsReadLeavesNoFileOpen) {
    const auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    TempDir dir;
    const std::string file = dir / "d.fts";
    hv::testing::write_fits(file, 72, 29, std::vector<float>(72 * 29, 1.0f), FitsKeys{});
    const auto before = open_files();
    EXPECT_TRUE(hv::testing::stops_with([&] { read_only(file); }, 2, "-E-Invalid, dimensions"));
    EXPECT_EQ(open_files(), before);
}
