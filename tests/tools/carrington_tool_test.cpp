// The carrington tool as scripts see it: CSV on standard output, errors and
// usage on standard error, exit status 2 on bad input.
#include "orbits/earth.h"
#include "orbits/spacecraft.h"
#include "util/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hv::testing::ToolRun;

// Runs the tool with ARGS.
ToolRun carrington(const std::vector<std::string>& args) {
    // The returned ToolRun carries the exit status and both captured streams, which every test
    // below checks.
    return hv::testing::run_tool(CARRINGTON_BINARY, args);
}

// std::getline drops a final empty field, so "a,b," splits into {"a","b"} while "a,,b" keeps its
// empty middle field; an empty string yields no parts.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) parts.push_back(item);
    return parts;
}

// The CSV rows after the header, as fields.
std::vector<std::vector<std::string>> rows(const std::string& out, const std::string& header) {
    const auto lines = split(out, '\n');
    // Empty output is recorded as a failure, and the early return keeps lines[0] from being read,
    // so the caller's size assertion fails instead.
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], header);
    std::vector<std::vector<std::string>> result;
    // The appended comma keeps a trailing empty field: "x,y," becomes "x,y,,", which splits into
    // "x","y","". Because the output ends in a newline, split also drops the empty last line, so
    // the rows match the data lines.
    for (std::size_t i = 1; i < lines.size(); ++i) result.push_back(split(lines[i] + ",", ','));
    return result;
}

// Bad arguments print exactly this on standard error, and --help prints it first on standard
// output.
const std::string kUsage = "usage: carrington start N1 [N2] | carrington at YEAR DOY | "
                           "carrington body NAME YEAR DOY | carrington --help\n";

} // namespace

TEST(CarringtonTool, StartOfRotations) {
    const ToolRun r = carrington({"start", "1758", "1760"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto table = rows(r.out, "rotation,jd,date");
    // Both bounds are included, so rotations 1758 to 1760 give three rows.
    ASSERT_EQ(table.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(table[k][0], std::to_string(1758 + k));
        EXPECT_THAT(table[k][1], ::testing::MatchesRegex("[0-9]{7}\\.[0-9]{5}"));
        EXPECT_THAT(table[k][2], ::testing::MatchesRegex(
                                     "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"));
    }
    EXPECT_NEAR(std::stod(table[0][1]), 2446090.12, 0.01);
    // 2446090.12 is 1985 January 24, 14:52:48 UT.
    EXPECT_EQ(table[0][2].substr(0, 14), "1985-01-24T14:");
    // Consecutive rotation starts lie about 27.3 days apart.
    EXPECT_NEAR(std::stod(table[1][1]) - std::stod(table[0][1]), 27.3, 0.3);

    const ToolRun one = carrington({"start", "1941"});
    ASSERT_EQ(one.status, 0);
    const auto r1941 = rows(one.out, "rotation,jd,date");
    ASSERT_EQ(r1941.size(), 1u);
    EXPECT_NEAR(std::stod(r1941[0][1]), 2451081.32, 0.01);
    EXPECT_EQ(r1941[0][2].substr(0, 11), "1998-09-24T");
}

TEST(CarringtonTool, ClockAtADate) {
    const ToolRun r = carrington({"at", "2000", "1.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table =
        rows(r.out, "year,doy,jd,mjd,carrington,earth_hlng,earth_hlat,sun_lng,sun_dist,gmst");
    ASSERT_EQ(table.size(), 1u);
    const auto& f = table[0];
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], "2000");
    EXPECT_EQ(f[1], "1.50000");
    EXPECT_EQ(f[2], "2451545.00000");
    EXPECT_EQ(f[3], "51544.50000");
    const double hlng = hv::orbits::earth8(2000, 1.5);
    // The carrington column is rotation 1957 plus the fraction still ahead, one minus the
    // longitude over 360; for example, longitude 90 gives 1957.75.
    EXPECT_NEAR(std::stod(f[4]), 1957.0 + 1.0 - hlng / 360.0, 2e-5);
    EXPECT_NEAR(std::stod(f[5]), hlng, 1e-4);
    EXPECT_NEAR(std::stod(f[6]), -3.01, 0.01); // the B-angle early in January
    EXPECT_NEAR(std::stod(f[7]), 280.3796, 1e-4);
    EXPECT_NEAR(std::stod(f[8]), 0.983307, 1e-6);
    EXPECT_NEAR(std::stod(f[9]), 280.4599, 1e-4);

    const ToolRun old = carrington({"at", "1850", "1"});
    ASSERT_EQ(old.status, 0) << old.err;
    // For 1850 the last field is left empty, so the line ends in ",\n", and rows still sees ten
    // fields thanks to the appended comma.
    EXPECT_EQ(old.out.back(), '\n');
    EXPECT_EQ(old.out.substr(old.out.size() - 2), ",\n"); // no sidereal time outside 1901..2099
}

TEST(CarringtonTool, BodyPositions) {
    const ToolRun r = carrington({"body", "jupiter", "2000", "1.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = rows(r.out, "body,year,doy,hlng,hlat,dist");
    ASSERT_EQ(table.size(), 1u);
    hv::orbits::Position pos{};
    hv::orbits::extractpositionn8(5, 2000, 1.5, pos);
    EXPECT_EQ(table[0][0], "jupiter");
    EXPECT_NEAR(std::stod(table[0][3]), pos[0], 1e-5);
    EXPECT_NEAR(std::stod(table[0][4]), pos[1], 1e-5);
    EXPECT_NEAR(std::stod(table[0][5]), 4.9677, 5e-5);
    // The body number 5, as passed to extractpositionn8 above, gives output identical to the name
    // jupiter.
    EXPECT_EQ(carrington({"body", "5", "2000", "1.5"}).out, r.out);

    const ToolRun stereo = carrington({"body", "stereoa", "2010", "100"});
    ASSERT_EQ(stereo.status, 0) << stereo.err;
    EXPECT_NEAR(std::stod(rows(stereo.out, "body,year,doy,hlng,hlat,dist")[0][5]), 0.96, 0.01);
}

// Each case must exit with status 2, print nothing on standard output and print exactly its
// message on standard error. The stereoa lower bound is strict, so 2007 day 1.0 (JD 2454101.5) is
// refused. Ulysses day 39 of 1992 falls in the gap between its two intervals. Day 366 is refused
// in 2001, which has 365 days.
TEST(CarringtonTool, ClearErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"start", "1757"},
         "carrington: rotation outside the table: rotations 1758 to 3757 are covered\n"},
        {{"start", "3700", "3758"},
         "carrington: rotation outside the table: rotations 1758 to 3757 are covered\n"},
        {{"start", "1800", "1790"}, "carrington: N2 must not be smaller than N1\n"},
        {{"body", "stereoa", "2007", "1.0"},
         "carrington: stereoa has no ephemeris at JD 2454101.50000 (valid: 2454101.5 < JD <= "
         "2459580.5)\n"},
        {{"body", "ulysses", "1992", "39"},
         "carrington: ulysses has no ephemeris at JD 2448660.50000 (valid: 2448180.5 < JD <= "
         "2448620.5, "
         "2448700.5 < JD <= 2454831.5)\n"},
        {{"at", "2001", "366"}, "carrington: day of year must be 1 <= DOY < 366 in 2001\n"},
        {{"at", "0", "1"}, "carrington: year must be 1..9999\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = carrington(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// Malformed input gets the usage text rather than a specific message: missing or extra arguments,
// "1.5x" with trailing characters, the unknown name "pluto2", the body number 16 (while 5 is
// accepted) and an unknown command.
TEST(CarringtonTool, UsageOnBadArguments) {
    const std::vector<std::vector<std::string>> bad = {{},
                                                       {"start"},
                                                       {"start", "x"},
                                                       {"start", "1800", "1801", "1802"},
                                                       {"at", "2000"},
                                                       {"at", "2000", "1.5x"},
                                                       {"body", "pluto2", "2000", "1"},
                                                       {"body", "16", "2000", "1"},
                                                       {"frobnicate"}};
    for (const auto& args : bad) {
        const ToolRun r = carrington(args);
        // The empty argument list has no args[0], so its label falls back to an empty string.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kUsage);
    }
    const ToolRun help = carrington({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help succeeds with status 0, and the usage text may be followed by more text, so only the
    // prefix is compared.
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    EXPECT_NE(help.out.find("body NAME YEAR DOY"), std::string::npos);
}
