// The radio-source catalogue: the built-in list and its format.
#include "synth/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using hv::synth::parse_catalogue;

// Every source of the built-in catalogue, its position precessed back to 1950,
// falls in the cell its B1950 designation names (minutes of right ascension
// and tenths of a degree of declination, truncated): a check of each position
// against a second, independent record of it.
TEST(Catalogue, BuiltinPositionsAgreeWithTheirB1950Designations) {
    std::string error;
    const auto sources = parse_catalogue(hv::synth::builtin_catalogue(), error);
    ASSERT_EQ(error, "");
    EXPECT_GE(sources.size(), 250u);
    std::set<std::string> names;
    int north = 0;
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(names.insert(s.name).second);
        EXPECT_LE(s.name.size(), 9u);
        ASSERT_EQ(s.b1950.size(), 8u);
        north += s.dec >= -20.0;
        double ra = 0, dec = 0;
        hv::synth::precess_from_j2000(s.ra, s.dec, 2433282.4235, ra, dec); // B1950.0
        const double minutes = ra / 15.0 * 60.0;
        const int named_minutes =
            std::stoi(s.b1950.substr(0, 2)) * 60 + std::stoi(s.b1950.substr(2, 2));
        const double named_dec =
            std::stoi(s.b1950.substr(5, 2)) + std::stoi(s.b1950.substr(7, 1)) / 10.0;
        // Precession alone, without the E-terms and the FK4 equinox, is good to
        // a few arcseconds: a small allowance at the cell borders.
        EXPECT_GE(minutes - named_minutes, -0.05);
        EXPECT_LT(minutes - named_minutes, 1.05);
        EXPECT_GE(std::fabs(dec) - named_dec, -0.02);
        EXPECT_LT(std::fabs(dec) - named_dec, 0.12);
        if (named_dec > 0.05) {
            EXPECT_EQ(dec < 0, s.b1950[4] == '-');
        }
    }
    EXPECT_GE(north, 200);
}

TEST(Catalogue, PrecessionOfAKnownSource) {
    // 3C 273: J2000 12 29 06.70 +02 03 08.6, B1950 12 26 33.25 +02 19 43.3.
    double ra = 0, dec = 0;
    hv::synth::precess_from_j2000((12 + 29 / 60.0 + 6.70 / 3600.0) * 15.0,
                                  2 + 3 / 60.0 + 8.6 / 3600.0, 2433282.4235, ra, dec);
    EXPECT_NEAR(ra, (12 + 26 / 60.0 + 33.25 / 3600.0) * 15.0, 2.0 / 3600.0 * 15.0);
    EXPECT_NEAR(dec, 2 + 19 / 60.0 + 43.3 / 3600.0, 2.0 / 3600.0);
    // At the reference epoch the position is unchanged.
    hv::synth::precess_from_j2000(187.0, -5.5, 2451545.0, ra, dec);
    EXPECT_NEAR(ra, 187.0, 1e-9);
    EXPECT_NEAR(dec, -5.5, 1e-9);
}

TEST(Catalogue, Format) {
    std::string error;
    const auto two =
        parse_catalogue("# comment\n\n3C273 1226+023 12 29 06.70 +02 03 08.6 # quasar\n"
                        "0003-066 0003-066 00 06 13.89 -00 23 35.3\n",
                        error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].name, "3C273");
    EXPECT_EQ(two[0].b1950, "1226+023");
    EXPECT_NEAR(two[0].ra, (12 + 29 / 60.0 + 6.70 / 3600.0) * 15.0, 1e-12);
    EXPECT_NEAR(two[0].dec, 2 + 3 / 60.0 + 8.6 / 3600.0, 1e-12);
    // "-00" degrees: the sign of a declination above -1 degree is kept.
    EXPECT_NEAR(two[1].dec, -(23 / 60.0 + 35.3 / 3600.0), 1e-12);

    struct Bad {
        std::string text, error;
    };
    const std::vector<Bad> cases = {
        {"3C273 1226+023 12 29 06.70 +02 03\n",
         "line 1: expected NAME B1950 HH MM SS +DD MM SS, found 7 items"},
        {"# x\n3C273 1226+023 24 00 00 +02 03 08\n",
         "line 2: right ascension of 3C273 is not HH MM SS below 24 hours"},
        {"3C273 1226+023 12 60 00 +02 03 08\n",
         "line 1: right ascension of 3C273 is not HH MM SS below 24 hours"},
        {"3C273 1226+023 12 29 06.70 02 03 08\n", "line 1: declination of 3C273 has no sign"},
        {"3C273 1226+023 12 29 06.70 +91 03 08\n",
         "line 1: declination of 3C273 is not +DD MM SS within 90 degrees"},
        {"3C273 1226+023 12 29 06.70 +02 03 x\n",
         "line 1: declination of 3C273 is not +DD MM SS within 90 degrees"},
        {"ABCDEFGHIJ 1226+023 12 29 06.70 +02 03 08\n",
         "line 1: name ABCDEFGHIJ is longer than 9 characters"},
        {"A 1226+023 12 29 06.70 +02 03 08\nA 1226+023 12 29 06.70 +02 03 08\n",
         "line 2: source A is listed twice"},
        {"# nothing\n", "no sources in the catalogue"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(parse_catalogue(c.text, error).empty()) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
