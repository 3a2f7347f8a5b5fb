// Runs that must not end as a success, and answers the dialogue refuses: a
// full disk, a velocity source without line-of-sight weights, answers outside
// what the arrays and the numerics hold; and products that must describe
// what they hold (the high-resolution base).
#include "e2e_support.h"

#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

namespace hv::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSuccess = "%HLVX2020-S-Stop, program successfully completed";

using Faults = ProductRun;

TEST_F(Faults, AFullDiskStopsTheRunAndLeavesNoPartialProduct) {
    // A 19 MB high-resolution file cannot be written; the smaller products
    // before it can.
    helvox.limit_file_size(4 << 20);
    const auto r = helvox.run_keyed({{"Number of iterations?", "0"}}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(contains(r.out, kSuccess));
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("%iFreeLun-E-WriteError, cannot write nv3h1964\\.\\d{4}_00001\n"
                          "-iFreeLun-E-WriteError, no space left or an I/O error; the file is "
                          "not kept\n$")))
        << r.out.substr(r.out.size() - 400);
    EXPECT_TRUE(files("nv3h").empty());
    EXPECT_TRUE(files(".").empty()); // no temporary copy left behind
    // What was written before is whole: the error files and the Earth series
    // to its last record.
    ASSERT_FALSE(files("er1_").empty());
    ASSERT_FALSE(files("Ea_").empty());
    const auto ea = lines(files("Ea_").front());
    ASSERT_GT(ea.size(), 10u);
    EXPECT_EQ(ea.back().size(), 57u) << ea.back();
}

TEST_F(Faults, EiscatVelocitiesAreRefusedBeforeAnyDataAreRead) {
    const auto r = helvox.run_keyed({{"Use velocity data from", "EISCAT"}}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.ends_with(
        ">%HLVX2020-E-NoWeights, EISCAT velocities have no line-of-sight weighting\n"
        "-HLVX2020-E-NoWeights, choose Ooty or Nagoya\n"))
        << r.out.substr(r.out.size() - 300);
    EXPECT_FALSE(asked(r.out, "Carrington rotation (0 = STOP)"));
}

struct OutOfRange {
    std::string question;                                   // the question refused
    std::vector<std::pair<std::string, std::string>> keyed; // the answers, one of them refused
    std::string range;                                      // the range line's bounds
    std::string dflt;                                       // offered when asked again
};

void PrintTo(const OutOfRange& c, std::ostream* os) { *os << '"' << c.question << '"'; }

// Test names: the question refused, in letters and digits.
std::string case_name(const ::testing::TestParamInfo<OutOfRange>& info) {
    std::string name;
    for (const char c : info.param.question)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + "_" + std::to_string(info.index);
}

class RefusedAnswers : public Faults, public ::testing::WithParamInterface<OutOfRange> {};

// An answer outside the range is asked again at the prompt, where the person
// can still correct it, with the nearest bound as the new default; the run
// then goes on with that bound.
TEST_P(RefusedAnswers, AreAskedAgainWithTheNearestBound) {
    const auto& c = GetParam();
    const auto r = helvox.run_keyed(c.keyed, kAfterDialogue);
    EXPECT_TRUE(r.stopped) << r.out.substr(r.out.size() - 400);
    const std::string& question = c.question;
    EXPECT_TRUE(contains(r.out, "Please, select from range [" + c.range + "]")) << question;
    std::vector<Prompt> asks;
    for (const auto& p : prompts(r.out))
        if (p.question == question) asks.push_back(p);
    ASSERT_EQ(asks.size(), 2u) << question;
    EXPECT_EQ(asks[1].dflt, c.dflt) << question;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, RefusedAnswers,
    ::testing::Values(
        OutOfRange{"Number of iterations?", {{"Number of iterations?", "-5"}}, "0,999", "0"},
        OutOfRange{
            "Number of iterations?", {{"Number of iterations?", "2147483647"}}, "0,999", "999"},
        OutOfRange{"Number of velocity time values?",
                   {{"Number of velocity time values?", "0"}},
                   "28,53",
                   "28"},
        OutOfRange{"Number of velocity time values?",
                   {{"Number of velocity time values?", "1"}},
                   "28,53",
                   "28"},
        OutOfRange{"Number of g-level time values?",
                   {{"Number of g-level time values?", "2"}},
                   "28,53",
                   "28"},
        OutOfRange{"Number of days to combine for velocity?",
                   {{"Number of days to combine for velocity?", "0"}},
                   "0.6,5",
                   "0.6"},
        OutOfRange{"Factor by which to modify G-level?",
                   {{"Factor by which to modify G-level?", "0"}},
                   "0.01,100",
                   "0.01"},
        OutOfRange{"G-level spatial filter?", {{"G-level spatial filter?", "0"}}, "5,180", "5"},
        OutOfRange{"Number of intermediate rotation densities with holes?",
                   {{"Output 3D files with holes?", "yes"},
                    {"Number of intermediate rotation densities with holes?", "-1"}},
                   "0,3",
                   "0"},
        OutOfRange{"Offset between local computer time and UT (hours)?",
                   {{"Forecast mode?", "yes"},
                    {"Offset between local computer time and UT (hours)?", "2e9"},
                    {"Modified Julian Day (0 = STOP)", "51725.5"}},
                   "-24,24",
                   "24"}),
    case_name);

TEST_F(Faults, HighResolutionBaseWithoutHighResolutionFilesStartsAtItsBase) {
    const auto r = helvox.run_keyed({{"Number of iterations?", "0"},
                                     {"Output three D error files", "no"},
                                     {"Output 3D high resolution files?", "no"},
                                     {"Output a 3D high resolution base?", "yes"},
                                     {"High-resolution base height in AU?", "2.7"}},
                                    "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(files("nv3h").empty());
    const auto base = files("nv3b");
    ASSERT_FALSE(base.empty());
    const auto l = lines(base.front());
    // Levels 27 (2.67 AU) to 30 (3 AU, the default top) with three points
    // between: 13 levels.
    EXPECT_EQ(l[13], "; Radial reference distance (AU): 2.66979");
    EXPECT_EQ(l[22], "; Dimensions (nLng,nLat,nRad,nTim): 217 37 13 44");
    // The velocities are the reconstruction's speeds, not zeros.
    ASSERT_GT(l.size(), 37u + 37 * 13);
    int speeds = 0;
    for (std::size_t n = 37; n < 37 + 37 * 13; ++n)
        for (std::size_t c = 0; c + 10 <= l[n].size(); c += 10) {
            const double v = std::stod(l[n].substr(c, 10));
            EXPECT_TRUE(v == -9999.999 || (v > 200.0 && v < 1500.0)) << n << ' ' << v;
            speeds += v > 0.0;
        }
    EXPECT_GT(speeds, 1000);
}

} // namespace
} // namespace hv::e2e
