// The source-surface field maps of a data set, read as the magnetic-field
// stage reads the two collections: the WSO text layout ("wso") and FITS maps
// named by rotation and end longitude ("nso_noaa").
#include "synth_support.h"

#include "synth/fieldmaps.h"
#include "synth/truth.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>

namespace {

using hv::synth::field_at;

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(FieldMaps, TiltedDipoleWithTheCurrentSheetAsNeutralLine) {
    for (double lon = 0; lon < 360; lon += 15) {
        // The neutral line is the current sheet of the speed truth without its warp.
        const double sheet = std::atan(std::tan(hv::synth::kTilt * kDeg) *
                                       std::sin((lon - hv::synth::kTiltLongitude) * kDeg)) /
                             kDeg;
        EXPECT_NEAR(field_at(lon, sheet), 0.0, 1e-12) << lon;
        EXPECT_GT(field_at(lon, sheet + 5.0), 0.0);
        EXPECT_LT(field_at(lon, sheet - 5.0), 0.0);
        // A dipole: opposite points have opposite fields.
        EXPECT_NEAR(field_at(lon, 40.0), -field_at(lon + 180.0, -40.0), 1e-12);
    }
    // Its poles, 25 degrees from the rotation axis, carry the full strength.
    EXPECT_NEAR(field_at(330.0, 65.0), 0.6, 1e-12);
    EXPECT_NEAR(field_at(150.0, -65.0), -0.6, 1e-12);
    // Rows of the maps: sine-latitudes (2k - 31)/30.
    EXPECT_NEAR(std::sin(hv::synth::field_row_latitude(1) * kDeg), -29.0 / 30.0, 1e-15);
    EXPECT_NEAR(std::sin(hv::synth::field_row_latitude(30) * kDeg), 29.0 / 30.0, 1e-15);
}

TEST(FieldMaps, KoviTime) {
    double jd = 0;
    ASSERT_TRUE(hv::synth::jd_of_date(2000, 6, 13, jd));
    EXPECT_EQ(hv::synth::kovi_time(jd), "2000_165_000000");
    EXPECT_EQ(hv::synth::kovi_time(jd + (7 * 3600 + 51 * 60 + 48.4) / 86400.0), "2000_165_075148");
    EXPECT_EQ(hv::synth::kovi_time(jd - 0.6 / 86400.0), "2000_164_235959");
}

// A WSO text map read as the "wso" collection reads it: lines up to the first
// "CT" line skipped; each "CT" line (rotation in columns 3-6, longitude in
// 8-10, values from column 11) and the three lines after it give 30 values
// from north to south at the sine-latitudes; the column of a group is
// 73 - nint(((CR - CR1) - (L - L1)/360) 72).
TEST(FieldMaps, WsoTextMapsReadAsTheCollectionReadsThem) {
    const auto& g = hv::testing::noiseless_june();
    ASSERT_EQ(g.status, 0) << g.error;
    // The Earth is at rotations 1964.26 to 1964.33: maps from a rotation
    // before to a rotation after.
    for (const int rotation : {1963, 1964, 1965}) {
        const std::string rel = "bfield/wso/CR" + std::to_string(rotation) + ".txt";
        ASSERT_NE(std::find(g.ds.files.begin(), g.ds.files.end(), rel), g.ds.files.end()) << rel;
        const auto lines = hv::testing::lines_of(g.file(rel));
        std::size_t n = 0;
        while (n < lines.size() && lines[n].rfind("CT", 0) != 0) ++n;
        ASSERT_EQ(n, 3u);
        const int cr1 = std::stoi(lines[n].substr(2, 4)), l1 = std::stoi(lines[n].substr(7, 3));
        EXPECT_EQ(cr1, rotation);
        EXPECT_EQ(l1, 360);
        int groups = 0, cr = 0, l = 0;
        for (; n + 3 < lines.size() + 0 && lines[n].rfind("CT", 0) == 0; n += 4, ++groups) {
            cr = std::stoi(lines[n].substr(2, 4));
            l = std::stoi(lines[n].substr(7, 3));
            std::vector<double> values;
            for (int m = 0; m < 4; ++m) {
                std::istringstream in(m == 0 ? lines[n].substr(10, 70) : lines[n + m]);
                for (double v = 0; in >> v;) values.push_back(v);
            }
            ASSERT_EQ(values.size(), 30u) << lines[n];
            const long column = 73 - std::lround(((cr - cr1) - (l - l1) / 360.0) * 72.0);
            EXPECT_EQ(column, 73 - groups);
            for (int k = 1; k <= 30; ++k) {
                const double lat = std::asin((2.0 * k - 31.0) / 30.0) / kDeg;
                EXPECT_NEAR(values[std::size_t(30 - k)], field_at(l, lat), 5.1e-5);
            }
        }
        // The map covers the rotation: from longitude 360 down to 0.
        EXPECT_EQ(groups, 73);
        EXPECT_EQ(cr - cr1, 0);
        EXPECT_EQ(l - l1, -360);
        EXPECT_EQ(n, lines.size());
    }
}

struct FitsMap {
    long naxis[2] = {0, 0};
    std::string obstime;
    float rss = 0;
    int carrot = 0, carrlong = 0, steplong = 0;
    std::vector<float> image;
    int status = 0;
};

FitsMap read_fits(const std::string& path) {
    FitsMap m;
    fitsfile* f = nullptr;
    int& s = m.status;
    fits_open_file(&f, path.c_str(), READONLY, &s);
    int naxis = 0;
    fits_get_img_dim(f, &naxis, &s);
    fits_get_img_size(f, 2, m.naxis, &s);
    char text[FLEN_VALUE] = "";
    fits_read_key(f, TSTRING, "OBSTIME", text, nullptr, &s);
    m.obstime = text;
    fits_read_key(f, TFLOAT, "RSS", &m.rss, nullptr, &s);
    fits_read_key(f, TINT, "CARROT", &m.carrot, nullptr, &s);
    fits_read_key(f, TINT, "CARRLONG", &m.carrlong, nullptr, &s);
    fits_read_key(f, TINT, "STEPLONG", &m.steplong, nullptr, &s);
    m.image.resize(std::size_t(m.naxis[0] * m.naxis[1]));
    float null = 0;
    int anynull = 0;
    fits_read_img(f, TFLOAT, 1, static_cast<LONGLONG>(m.image.size()), &null, m.image.data(),
                  &anynull, &s);
    int close = 0;
    if (f) fits_close_file(f, &close);
    return m;
}

// The FITS maps of "nso_noaa": named by the rotation R and the longitude L at
// which they end (their last column at R + 1 - L/360), made 0.152 rotation
// before that, every twelfth of a rotation from a rotation before the period
// to a rotation after it.
TEST(FieldMaps, NsoNoaaFitsMaps) {
    const auto& g = hv::testing::noiseless_june();
    const auto& clock = hv::testing::synth_clock();
    std::vector<double> ends;
    for (const auto& rel : g.ds.files) {
        if (rel.rfind("bfield/nso_noaa/", 0) != 0) continue;
        SCOPED_TRACE(rel);
        int r = 0, l = 0, v = 0;
        ASSERT_EQ(std::sscanf(rel.c_str(), "bfield/nso_noaa/nso%4d_%3d_%1d.fts", &r, &l, &v), 3);
        EXPECT_EQ(rel.size(), std::string("bfield/nso_noaa/nso1964_360_1.fts").size());
        EXPECT_EQ(v, 1);
        EXPECT_GE(l, 30);
        EXPECT_LE(l, 360);
        const double end = r + 1.0 - l / 360.0;
        if (!ends.empty()) {
            EXPECT_NEAR(end - ends.back(), 1.0 / 12.0, 1e-9);
        }
        ends.push_back(end);

        const FitsMap m = read_fits(g.dir / rel);
        ASSERT_EQ(m.status, 0);
        EXPECT_EQ(m.naxis[0], 73);
        EXPECT_EQ(m.naxis[1], 30);
        EXPECT_EQ(m.rss, 15.0f);
        EXPECT_EQ(m.carrot, r);
        EXPECT_EQ(m.carrlong, l);
        EXPECT_EQ(m.steplong, 5);
        // OBSTIME, YYYY_DOY_hhmmss, on the Carrington clock.
        int year = 0, doy = 0, hms = 0;
        ASSERT_EQ(std::sscanf(m.obstime.c_str(), "%4d_%3d_%6d", &year, &doy, &hms), 3) << m.obstime;
        const double jd = hv::synth::jd_of_ydoy(
            year, doy + (hms / 10000 * 3600.0 + hms / 100 % 100 * 60.0 + hms % 100) / 86400.0);
        EXPECT_NEAR(float(clock.icar) + hv::synth::xc_of_jd(clock, jd), end - 0.152, 1e-4);
        // Column c at longitude L + 5 (c - 1) (the last column ends the map
        // one rotation after the first), row 1 southernmost.
        for (int row = 1; row <= 30; ++row)
            for (int c = 1; c <= 73; ++c)
                EXPECT_NEAR(
                    m.image[std::size_t((row - 1) * 73 + (c - 1))],
                    field_at(l + 5.0 * (c - 1), std::asin((2.0 * row - 31.0) / 30.0) / kDeg), 1e-6);
    }
    ASSERT_FALSE(ends.empty());
    EXPECT_LT(ends.front() - 0.152,
              double(hv::synth::xc_of_jd(clock, g.opt.jd1) + float(clock.icar)) - 0.9);
    EXPECT_GT(ends.back() - 0.152,
              double(hv::synth::xc_of_jd(clock, g.opt.jd2) + float(clock.icar)) + 0.9);
}

} // namespace
