// The list routines of the field-map collections: Carrington stretch and
// version from the names, the time from a FITS header, an "OBSTIME=" line or
// the date file, and the source surface from a FITS "RSS" keyword.
#include "bfield/mapfiles.h"

#include "bfield_support.h"
#include "orbits/earth.h"
#include "time/calendar.h"
#include "time/carrington.h"
#include "util/say.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hv::bfield;
using hv::testing::Capture;
using hv::testing::FitsKeys;
using hv::testing::ScopedEnv;
using hv::testing::TempDir;

namespace {

constexpr int kIcar = 1757; // the rotation in progress on 1985 day 1.0

struct Entry {
    bool ok = false;
    float t = 0, xb = 0, xe = 0;
    int nr = 0;
    float rss = 0, fscale = 0;
    std::string messages;
};

Entry list(BList blist, const std::string& file) {
    Capture out;
    Entry e;
    hv::util::Units units;
    e.ok = blist(units, file, kIcar, e.t, e.xb, e.xe, e.nr, e.rss, e.fscale);
    e.messages = out.text();
    return e;
}

// A list call on FILE, for the cases that end the run.
void list_only(BList blist, const std::string& file) {
    float t, xb, xe, rss, fscale;
    int nr;
    hv::util::Units units;
    blist(units, file, kIcar, t, xb, xe, nr, rss, fscale);
}

// The table-relative Carrington variable of a Julian date, read off a JDCar
// table from 1985 (offset 1757).
float carrington_of_jd(double xjd) {
    static const std::vector<double> table = [] {
        std::vector<double> t(300);
        Capture quiet;
        hv::time::map_tzero(hv::orbits::earth, 1985, 1.0f, 0.0001f, 300, t.data());
        return t;
    }();
    int iyr = 0;
    double doy = 0.0, yr = 0.0;
    hv::time::julian8(hv::time::JulianMode::date_from_jd, iyr, doy, xjd, yr);
    return hv::time::xmap_sc_pos8(hv::orbits::earth8, iyr, doy, 300, table.data(),
                                  hv::time::OutsideTable::bad_value);
}

float carrington_of_date(int iyr, double doy) {
    double xjd = 0.0, yr = 0.0;
    hv::time::julian8(hv::time::JulianMode::jd_from_date, iyr, doy, xjd, yr);
    return carrington_of_jd(xjd);
}

// A text map without a time of its own.
std::string plain_map(const TempDir& dir, const std::string& name) {
    return dir.write(name, "WSO source surface field\n" +
                               hv::testing::ct_group(1964, 180, std::vector<float>(30, 1.0f)));
}

} // namespace

TEST(BListWso, NameGivesRotationStartLongitudeAndVersion) {
    struct Case {
        std::string file;
        bool ok;
        float xb; // true Carrington variable of the first column
        int nr;
    };
    // The directory's numbers do not count; the type's do when it has any.
    const Case cases[] = {{"/maps/cr2000/wso1964.txt", true, 1964.0f, 1},
                          {"wso1964_180.dat", true, 1964.5f, 1},
                          {"wso1964_90_2.dat", true, 1964.75f, 2},
                          {"wso1964_360_2.6", true, 1964.0f, 3},
                          {"/maps/datefile.dat", false, 0, 0}};
    for (const Case& c : cases) {
        const Entry e = list(blist_wso, c.file);
        EXPECT_EQ(e.ok, c.ok) << c.file;
        EXPECT_EQ(e.rss, 0.06978609f) << c.file;
        EXPECT_EQ(e.fscale, 1000.0f) << c.file;
        EXPECT_EQ(e.messages, "") << c.file;
        if (!c.ok) continue;
        EXPECT_FLOAT_EQ(e.xb, c.xb - kIcar) << c.file;
        EXPECT_FLOAT_EQ(e.t, e.xb + 0.5f) << c.file;
        EXPECT_FLOAT_EQ(e.xe, e.xb + 1.0f) << c.file;
        EXPECT_EQ(e.nr, c.nr) << c.file;
    }
}

TEST(BListNoaa, NameGivesEndOfStretchAndEstimatedTime) {
    TempDir dir;
    struct Case {
        BList blist;
        std::string name;
        float xe; // true Carrington variable of the last column
        int nr;
    };
    const Case cases[] = {{blist_wso_noaa, "wso1964_180.dat", 1964.5f, 1},
                          {blist_wso_noaa, "wso1964_090_3.dat", 1964.75f, 3},
                          {blist_nso_noaa, "nso1970_360_2.dat", 1970.0f, 2},
                          {blist_nso_noaa, "nso1970_000.dat", 1971.0f, 1}};
    for (const Case& c : cases) {
        // No time in the file and no date file: the map is taken as made
        // 0.152 rotation before its end.
        const Entry e = list(c.blist, plain_map(dir, c.name));
        EXPECT_TRUE(e.ok) << c.name;
        EXPECT_FLOAT_EQ(e.xe, c.xe - kIcar) << c.name;
        EXPECT_FLOAT_EQ(e.xb, e.xe - 1.0f) << c.name;
        EXPECT_FLOAT_EQ(e.t, e.xe - 0.152f) << c.name;
        EXPECT_EQ(e.nr, c.nr) << c.name;
        EXPECT_EQ(e.rss, 0.06978609f) << c.name;
        EXPECT_EQ(e.fscale, 1000.0f) << c.name;
        EXPECT_EQ(e.messages, "") << c.name;
    }
    // A map that cannot be opened has no time of its own either.
    const Entry missing = list(blist_wso_noaa, dir / "wso1964_180_1.dat");
    EXPECT_TRUE(missing.ok);
    EXPECT_FLOAT_EQ(missing.t, 1964.5f - 0.152f - kIcar);
}

TEST(BListNoaaStops, NameWithoutTwoOrThreeNumbersEndsTheRun) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    for (const char* name : {"wso1964.dat", "nso_map.dat"}) {
        const std::string file = plain_map(dir, name);
        EXPECT_TRUE(hv::testing::stops_with(
            [&] { list_only(blist_nso_noaa, file); }, 2,
            "^%BList_NSO_NOAA-E-\\$HVB/" + hv::testing::literal(name) + ", invalid file name\n$"));
    }
}

TEST(BListNoaa, ObstimeLineOfATextMap) {
    TempDir dir;
    const std::string file =
        dir.write("wso1964_180_2.dat", "WSO map\nOBSTIME=2003_123_120000\n" +
                                           hv::testing::ct_group(1964, 180, {1.0f, 2.0f}));
    const Entry e = list(blist_wso_noaa, file);
    EXPECT_TRUE(e.ok);
    EXPECT_NEAR(e.t, carrington_of_date(2003, 123.5), 1e-4);
    EXPECT_FLOAT_EQ(e.xe, 1964.5f - kIcar);
    EXPECT_EQ(e.nr, 2);
    EXPECT_EQ(e.rss, 0.06978609f); // a text map has no source surface of its own
    EXPECT_EQ(e.messages, "");
}

TEST(BListNoaaStops, TextMapEndingBeforeItsDataEndsTheRun) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    const std::string empty = dir.write("wso1964_180.dat", "");
    const std::string trailer = dir.write("wso1964_175.dat", "header\n_______\nCT1964:175\n");
    for (const std::string& file : {empty, trailer}) {
        EXPECT_TRUE(hv::testing::stops_with(
            [&] { list_only(blist_wso_noaa, file); }, 2,
            "^%BList_WSO_NOAA-E-\\$HVB/" +
                hv::testing::literal(std::filesystem::path(file).filename().string()) +
                ", read error or empty file\n$"));
    }
}

// What say writes for a message, records and all.
std::string said(std::string_view tag, std::string_view severity, std::string_view code,
                 const std::string& text) {
    std::string lines;
    for (const auto& record : hv::util::say_lines(tag, severity, code, text))
        lines += record + "\n";
    return lines;
}
// The pattern of the whole text of a message that ends the run.
std::string said(std::string_view tag, std::string_view code, const std::string& text) {
    return "^" + hv::testing::literal(said(tag, "E", code, text)) + "$";
}

// An OBSTIME that is no time makes the map unreadable, like any other
// unreadable map: the run ends with a message naming the map.
TEST(BListNoaaStops, UnreadableObstimeEndsTheRunNamingTheMap) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    FitsKeys keys;
    keys.obstime = "garbage";
    hv::testing::write_fits(dir / "nso1964_180_2.fts", 73, 29, std::vector<float>(73 * 29, 1.0f),
                            keys);
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { list_only(blist_nso_noaa, dir / "nso1964_180_2.fts"); }, 2,
        said("BList_NSO_NOAA", "#" + dir / "nso1964_180_2.fts",
             "OBSTIME 'garbage' is not a time of the form YYYY_DOY_hhmmss")));
    // Fields out of their ranges, or cut short, are no time either.
    for (const char* obstime :
         {"2003_400_120000", "2003_123_2500", "2003_123_126000", "2003-123 12:00:00"}) {
        const std::string file =
            dir.write("wso1964_180.dat", std::string("WSO map\nOBSTIME=") + obstime + "\n" +
                                             hv::testing::ct_group(1964, 180, {1.0f, 2.0f}));
        EXPECT_TRUE(
            hv::testing::stops_with([&] { list_only(blist_wso_noaa, file); }, 2,
                                    said("BList_WSO_NOAA", "#" + file,
                                         std::string("OBSTIME '") + obstime +
                                             "' is not a time of the form YYYY_DOY_hhmmss")));
    }
}

// A compressed map that cannot be decompressed is named, not its copy.
TEST(BListNoaaStops, DamagedCompressedFitsMapEndsTheRunNamingIt) {
    TempDir dir;
    ScopedEnv env;
    env.set("HVB", dir.path());
    env.set("TEMP", dir.mkdir("temp"));
    const std::string fts = dir / "nso1964_180_2.fts";
    hv::testing::write_fits(fts, 73, 29, std::vector<float>(73 * 29, 1.0f), FitsKeys{});
    const std::string bytes = hv::testing::read_file(fts);
    const std::string gz = dir / "nso1964_185_2.fts.gz";
    hv::testing::write_gz(gz, bytes);
    const std::string packed = hv::testing::read_file(gz);
    dir.write("nso1964_185_2.fts.gz", packed.substr(0, packed.size() / 2));
    EXPECT_TRUE(hv::testing::stops_with(
        [&] { list_only(blist_nso_noaa, gz); }, 2,
        "^" +
            hv::testing::literal(
                said("iOSGunzip", "W", "#" + gz, "decompression failed: gzip data cut short") +
                said("BList_NSO_NOAA", "E", "#" + gz, "read error")) +
            "$"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
}

TEST(BListNoaa, FitsHeaderGivesTimeAndSourceSurface) {
    TempDir dir;
    ScopedEnv env;
    env.set("TEMP", dir.mkdir("temp"));
    const std::vector<float> image(73 * 29, 1.0f);
    FitsKeys keys;
    keys.obstime = "2003_123_120000";
    keys.rss = 2.5f;
    const std::string fts = dir / "nso1964_180_2.fts";
    hv::testing::write_fits(fts, 73, 29, image, keys);
    // The same map compressed: its header is read through a decompressed copy.
    const std::string gz = dir / "nso1964_185_2.fts.gz";
    hv::testing::write_gz(gz, hv::testing::read_file(fts));
    for (const std::string& file : {fts, gz}) {
        const Entry e = list(blist_nso_noaa, file);
        EXPECT_TRUE(e.ok) << file;
        EXPECT_NEAR(e.t, carrington_of_date(2003, 123.5), 1e-4) << file;
        EXPECT_FLOAT_EQ(e.rss, 2.5f * 0.004652406f) << file;
        EXPECT_EQ(e.fscale, 1000.0f) << file;
        EXPECT_EQ(e.nr, 2) << file;
        EXPECT_EQ(e.messages, "") << file;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));

    // Without the keywords the defaults stand.
    const std::string bare = dir / "nso1964_180_3.fts";
    hv::testing::write_fits(bare, 73, 29, image, FitsKeys{});
    const Entry e = list(blist_nso_noaa, bare);
    EXPECT_FLOAT_EQ(e.t, 1964.5f - 0.152f - kIcar);
    EXPECT_EQ(e.rss, 0.06978609f);
    EXPECT_EQ(e.nr, 3);
}

TEST(BListNoaa, DateFileGivesTheTimeOfTheMatchingMap) {
    TempDir dir;
    // JD - 2440000, four unused integers, rotation, end longitude, version.
    dir.write("datefile.dat", " 12779.2500  2003  5 20  18  1963    0  1\n"
                              " 12790.7500  2003  6  1   6  1964  180  1\n"
                              " 12801.5000  2003  6 11  12  1964  180  2\n");
    struct Case {
        BList blist;
        std::string name;
        double jd; // 0: no line matches
    };
    const Case cases[] = {
        // Longitude 0 ends rotation 1963: the map calls it longitude 360 of 1964.
        {blist_wso_noaa, "wso1964_360.dat", 2452779.25},
        {blist_wso_noaa, "wso1964_360_1.dat", 2452779.25},
        {blist_wso_noaa, "wso1964_180.dat", 2452790.75},
        {blist_wso_noaa, "wso1964_180_2.dat", 2452801.5},
        {blist_wso_noaa, "wso1964_180_3.dat", 0.0},
        // The names of the other collection's maps begin with "nso".
        {blist_nso_noaa, "nso1964_180_2.dat", 2452801.5},
        {blist_nso_noaa, "nso1963_000.dat", 0.0},
    };
    for (const Case& c : cases) {
        const Entry e = list(c.blist, plain_map(dir, c.name));
        EXPECT_TRUE(e.ok) << c.name;
        if (c.jd > 0)
            EXPECT_NEAR(e.t, carrington_of_jd(c.jd), 1e-4) << c.name;
        else
            EXPECT_FLOAT_EQ(e.t, e.xe - 0.152f) << c.name;
        const std::string tag = c.blist == blist_wso_noaa ? "BList_WSO_NOAA" : "BList_NSO_NOAA";
        EXPECT_EQ(e.messages, "%" + tag + "-I-Format, (F11.4,I6,2I3,I4,I6,I5,I3)\n") << c.name;
    }
}
