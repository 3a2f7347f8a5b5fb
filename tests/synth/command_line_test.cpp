// The command line of helvox-synth: its options, the usage and errors (exit
// status 2), and the same files for the same arguments.
#include "synth_support.h"

#include "synth/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using hv::testing::run_synth;

// Each case pairs an argument list with the exact error text that parse_options must leave in its
// error string.
struct BadArgs {
    std::vector<std::string> args;
    std::string message;
};

// The cases also fix the order of the checks: a wrong value count, a repeated option or a bad
// value is reported while scanning, before the final checks for a missing period or --out, so
// "--rotations 1964" alone reports two values and not the missing directory.
TEST(CommandLine, ArgumentErrors) {
    // Worked numbers from the messages: rotations 1960 to 1966 are six rotations of about 27.2
    // days, 163.4 days, over the limit of 150; 1964 to 1964.02 is about half a day, under the
    // one-day minimum; 1700 lies below the table's first rotation, 1758.
    const std::vector<BadArgs> cases = {
        {{"--out", "d"}, "a period is needed: --rotations R1 R2 or --dates YYYY-MM-DD YYYY-MM-DD"},
        {{"--rotations", "1964", "1965"}, "an output directory is needed: --out DIR"},
        {{"--rotations", "1964"}, "--rotations needs two values"},
        {{"--rotations", "1964", "x", "--out", "d"},
         "--rotations needs two Carrington rotations, found '1964' 'x'"},
        {{"--rotations", "1964", "1965", "--dates", "2000-01-01", "2000-01-02", "--out", "d"},
         "give either --rotations or --dates, not both"},
        {{"--dates", "2000-01-01", "2000-01-02", "--dates", "2000-01-01", "2000-01-02"},
         "--dates is given twice"},
        {{"--rotations", "1700", "1701", "--out", "d"},
         "rotation 1700.0000 is outside the Carrington table (1758 to 3757)"},
        {{"--rotations", "1965", "1964", "--out", "d"}, "the period ends before it begins"},
        {{"--rotations", "1964", "1964.02", "--out", "d"}, "the period must last at least one day"},
        {{"--rotations", "1960", "1966", "--out", "d"},
         "the period lasts 163.4 days, more than the 150 a data set can hold"},
        {{"--dates", "2000-02-30", "2000-03-02", "--out", "d"},
         "--dates needs two dates YYYY-MM-DD, found '2000-02-30'"},
        {{"--dates", "2000-01-01", "2000/01/05", "--out", "d"},
         "--dates needs two dates YYYY-MM-DD, found '2000/01/05'"},
        {{"--dates", "1985-06-01", "1985-06-05", "--out", "d"},
         "the period must lie within 1986-01-01 to 2049-12-31"},
        {{"--dates", "2049-12-30", "2050-01-02", "--out", "d"},
         "the period must lie within 1986-01-01 to 2049-12-31"},
        {{"--rotations", "1964", "1965", "--out", "d", "--scenario", "windy"},
         "unknown scenario 'windy' (known: steady, evolving)"},
        {{"--rotations", "1964", "1965", "--out", "d", "--scenario"},
         "--scenario needs a name: steady, evolving"},
        {{"--rotations", "1964", "1965", "--out", "d", "--seed", "-1"},
         "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--rotations", "1964", "1965", "--out", "d", "--seed", "1", "--seed", "2"},
         "--seed is given twice"},
        {{"--rotations", "1964", "1965", "--out", "d", "--noise", "11"},
         "--noise needs a factor from 0 to 10"},
        {{"--rotations", "1964", "1965", "--out", "d/??"},
         "the output directory must not contain '?' or '*'"},
        {{"--rotations", "1964", "1965", "--out", "d", "--verbose"},
         "unknown argument '--verbose'"},
        {{"--rotations", "1964", "1965", "--out", "d", "--force", "--force"},
         "--force is given twice"},
        {{"--rotations", "1964", "1965", "--out", "d", "--forward", "exact"},
         "unknown forward model 'exact' (known: independent, program)"},
        {{"--rotations", "1964", "1965", "--out", "d", "--power", "-1"},
         "--power needs an exponent from 0 to 4"},
        {{"--rotations", "1964", "1965", "--out", "d", "--power", "2", "--forward", "program"},
         "--power belongs to the independent forward model"},
    };
    for (const auto& c : cases) {
        // The views point into c.args, which lives for the whole iteration, so they stay valid
        // through the call.
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        hv::synth::Options opt;
        std::string error;
        // The clock's Carrington table is what turns rotation numbers into Julian dates and bounds
        // them.
        EXPECT_EQ(hv::synth::parse_options(args, hv::testing::synth_clock(), opt, error),
                  hv::synth::Parsed::Error)
            << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLine, PeriodsAndDefaults) {
    const auto& clock = hv::testing::synth_clock();
    auto opt = hv::testing::synth_options({"--rotations", "1964.0", "1965.5", "--out", "d"});
    // Rotation starts from the table: 1964 on 2000-06-13 07:51, 1965 on 2000-07-10 12:32.
    EXPECT_EQ(hv::synth::iso_minute(opt.jd1), "2000-06-13T07:52");
    // The start of rotation 1964 is read from the table at index 1964 - icar - 1, so the parsed
    // start must be that entry exactly.
    EXPECT_NEAR(opt.jd1, clock.jdcar[std::size_t(1964 - clock.icar - 1)], 1e-9);
    // xc_of_jd gives the rotation relative to icar as a float, so the sum is checked to 0.002
    // rotation, about an hour.
    EXPECT_NEAR(hv::synth::xc_of_jd(clock, opt.jd2) + float(clock.icar), 1965.5, 0.002);
    EXPECT_EQ(opt.period, "Carrington rotations 1964.0 to 1965.5");
    // With no --scenario, --seed, --noise or --force the defaults are steady, seed 1, noise 1.0
    // and no replacement.
    EXPECT_EQ(opt.scenario, hv::synth::Scenario::Steady);
    EXPECT_EQ(opt.seed, 1u);
    EXPECT_EQ(opt.noise, 1.0);
    EXPECT_FALSE(opt.force);
    EXPECT_EQ(opt.out, "d");

    // Options may come in any order, and the seed takes the full unsigned 64-bit range.
    opt = hv::testing::synth_options({"--seed", "18446744073709551615", "--dates", "2000-12-31",
                                      "2001-01-01", "--scenario", "evolving", "--out", "e",
                                      "--noise", "0.5", "--force"});
    // Both days are part of the period.
    EXPECT_EQ(hv::synth::iso_minute(opt.jd1), "2000-12-31T00:00");
    // The last date is inclusive, so the period ends at midnight after it: 2001-01-01 gives
    // 2001-01-02T00:00.
    EXPECT_EQ(hv::synth::iso_minute(opt.jd2), "2001-01-02T00:00");
    EXPECT_EQ(opt.scenario, hv::synth::Scenario::Evolving);
    EXPECT_EQ(opt.seed, 18446744073709551615u);
    EXPECT_EQ(opt.noise, 0.5);
    EXPECT_TRUE(opt.force);

    hv::synth::Options o;
    std::string error;
    // -h returns Help even without a period, so help is checked before the required options.
    EXPECT_EQ(hv::synth::parse_options({"--out", "x", "-h"}, clock, o, error),
              hv::synth::Parsed::Help);
}

TEST(CommandLine, BinaryUsageAndErrors) {
    // run_synth runs the program itself and captures its exit status, standard output and standard
    // error.
    const auto help = run_synth({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind at position 0 returns 0 only when the text starts with the usage followed by the
    // description.
    EXPECT_EQ(help.out.rfind(std::string(hv::synth::kUsage) + "\n\nWrites a synthetic data set", 0),
              0u);

    const auto bad = run_synth({"--rotations", "1964", "1965"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // An argument error goes to standard error as the program name, the message and then the
    // usage, with nothing on standard output.
    EXPECT_EQ(bad.err, "helvox-synth: an output directory is needed: --out DIR\n" +
                           std::string(hv::synth::kUsage) + "\n");

    const auto none = run_synth({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("helvox-synth: a period is needed", 0), 0u);

    // A catalogue that cannot be used is an error of the input.
    hv::testing::TempDir tmp;
    const auto cat =
        tmp.write("sources.txt", "# two sources\n3C273 1226+023 12 29 06.70 +02 03 08.6\n"
                                 "3C279 1253-055 12 56 11.17 05 47 21.5\n");
    const auto r =
        run_synth({"--dates", "2000-06-20", "2000-06-20", "--out", tmp / "out", "--sources", cat});
    EXPECT_EQ(r.status, 2);
    // Catalogue errors carry the file path before the parser's line message, and they exit with
    // status 2 like argument errors.
    EXPECT_EQ(r.err, "helvox-synth: " + cat + ": line 3: declination of 3C279 has no sign\n");
    const auto missing = run_synth({"--dates", "2000-06-20", "2000-06-20", "--out", tmp / "out",
                                    "--sources", tmp / "none.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "helvox-synth: cannot read the source catalogue " + (tmp / "none.txt") + "\n");
}

// The same arguments give the same files, byte for byte; another seed other
// noise on the same truth; an earlier data set is replaced only with --force.
TEST(CommandLine, SameArgumentsSameBytes) {
    hv::testing::TempDir tmp;
    const std::vector<std::string> period = {"--dates",  "2000-06-20", "2000-06-20", "--scenario",
                                             "evolving", "--seed",     "7"};
    auto with_out = [&](std::vector<std::string> args, const std::string& out) {
        args.push_back("--out");
        args.push_back(out);
        return args;
    };
    // Two runs with the same arguments into different directories; their files must match byte for
    // byte.
    const auto a = run_synth(with_out(period, tmp / "a"));
    const auto b = run_synth(with_out(period, tmp / "b"));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.err, "");
    auto other = period;
    // Index 6 of the period arguments is the seed value, so run c differs from a only in the seed.
    other[6] = "8";
    ASSERT_EQ(run_synth(with_out(other, tmp / "c")).status, 0);
    const std::vector<std::string> files = {"nagoya/daily/nagoya.2000", "insitu/acesw_2000.hravg",
                                            "truth/ss_speed.txt",       "truth/ss_density.txt",
                                            "truth/earth.txt",          "truth/scenario.txt"};
    for (const auto& f : files) {
        const std::string fa = hv::testing::read_file(tmp / ("a/" + f));
        ASSERT_FALSE(fa.empty()) << f;
        EXPECT_EQ(fa, hv::testing::read_file(tmp / ("b/" + f))) << f;
        const std::string fc = hv::testing::read_file(tmp / ("c/" + f));
        // The truth files other than scenario.txt, and any field maps, do not depend on the seed
        // and must match; the observed files and scenario.txt must differ.
        if ((f.rfind("truth/", 0) == 0 && f != "truth/scenario.txt") ||
            f.rfind("bfield/", 0) == 0) {
            EXPECT_EQ(fa, fc) << f;
        } else {
            EXPECT_NE(fa, fc) << f;
        }
    }
    // The summary names the files.
    EXPECT_NE(
        a.out.find("helvox-synth: evolving scenario, the days 2000-06-20 to 2000-06-20, seed 7\n"),
        std::string::npos)
        << a.out;
    // The summary lists each written file on its own line, indented by two spaces and prefixed
    // with the output directory.
    EXPECT_NE(a.out.find("  " + (tmp / "a") + "/nagoya/daily/nagoya.2000\n"), std::string::npos);

    // Running again into a refuses to overwrite without --force, exits with status 2 and names the
    // folders that would be replaced.
    const auto again = run_synth(with_out(period, tmp / "a"));
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "helvox-synth: " + (tmp / "a/nagoya") +
                             " already exists: choose another --out directory, or give --force to "
                             "replace nagoya/, insitu/, truth/ and bfield/ there\n");
    // With --force the folders are made anew: nothing of the earlier run stays.
    tmp.write("a/nagoya/daily/nagoya.1999", "left over\n");
    auto forced = with_out(period, tmp / "a");
    forced.push_back("--force");
    ASSERT_EQ(run_synth(forced).status, 0);
    // The leftover file written before the forced run is gone, so --force deletes the folders
    // rather than writing over them.
    EXPECT_FALSE(std::filesystem::exists(tmp / "a/nagoya/daily/nagoya.1999"));
    // After the forced run, directory a again matches b byte for byte.
    for (const auto& f : files)
        EXPECT_EQ(hv::testing::read_file(tmp / ("a/" + f)),
                  hv::testing::read_file(tmp / ("b/" + f)));
}

} // namespace
