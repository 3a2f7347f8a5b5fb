// Runs through the iteration passes on the fixture period: the report lines of
// every pass, the files of the last pass and the removal report. The runs stop
// where the products begin.
#include "e2e_support.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace hv::e2e {
namespace {

// No stop marker: the run goes on to its end.
const std::string kWholeRun;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

class Iterations : public E2E {
  protected:
    std::string file(const std::string& name) const { return helvox.scratch() + "/" + name; }
};

TEST_F(Iterations, ThreePassesReportConvergenceAndWriteTheLastPassFiles) {
    const auto r = helvox.run_keyed({{"Number of iterations?", "2"},
                                     {"Do you want to output model-source files", "yes"},
                                     {"Do you want to output l.o.s. source surface maps", "yes"}},
                                    kProductsStart);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.err, "");
    const std::string& out = r.out;
    for (const char* pass : {"Iteration 0\n", "Iteration 1\n", "Iteration 2\n"})
        EXPECT_TRUE(contains(out, std::string("\n%HLVX2020-I-Info, ") + pass)) << pass;
    EXPECT_FALSE(contains(out, "Iteration 3"));
    // Both halves of every pass compare model and observations.
    EXPECT_EQ(count(out, "-FixModeltdn-I-Info, Summed model to observed velocity ratio"), 3);
    EXPECT_EQ(count(out, "-FixModeltdn-I-Info, Summed model to observed density ratio"), 3);
    EXPECT_EQ(count(out, "%MkVMap-I-Info, velocity sources above 3.0 sigma:"), 3);
    EXPECT_EQ(count(out, "%MkDMapn-I-Info, density sources above 3.0 sigma:"), 3);
    // The fixture's six IPS sources are too few: only in-situ hours take part.
    EXPECT_TRUE(contains(out,
                         "There are too few velocity (5) remote sources for a good deconvolution.\n"
                         "All remote sources set bad.\n"));
    EXPECT_TRUE(contains(
        out,
        "%helvox_20n_inp-I-Info,  \n-helvox_20n_inp-I-Info,  good in-situ V observations 259\n"));
    // The 1 AU density follows the in-situ densities; the last pass says so.
    EXPECT_TRUE(
        std::regex_search(out, std::regex("\nThe final 1 AU density has been set to 4\\.7\\d+\n")));
    EXPECT_TRUE(contains(out, "\nThe final G-level mean of 1.0 has been set to"));

    // Velocity and g-levels come from the same Nagoya list: one good-source
    // file with both markers, named after the input file.
    EXPECT_TRUE(contains(out, "\nInto write good sources gv\n"));
    const std::string good = slurp(file("negoya.2000"));
    EXPECT_EQ(good.substr(0, good.find('\n') + 1),
              "0431+206  0 618  2.50 0.45   5  -60  12  300 1964 -999  40 0.00000\n");
    // The model comparison of the last pass, named after the first whole
    // rotation of the time grid and the pass.
    EXPECT_TRUE(std::filesystem::exists(file("vts1965_02.txt")));
    EXPECT_TRUE(std::filesystem::exists(file("gts1965_02.txt")));
    EXPECT_TRUE(std::filesystem::exists(file("v_los.txt")));
    EXPECT_TRUE(std::filesystem::exists(file("g_los.txt")));

    EXPECT_TRUE(contains(out, " Bad V 3C48      source removed, # =    4, elongation =  -44.4\n"));
    EXPECT_TRUE(contains(
        out, " There were       6 bad V sources removed.\n"
             " There are      259 good in-situ velocities. 1'st DOY = 177.0 Final DOY = 187.8\n"));
    EXPECT_TRUE(contains(out, kProductsStart));
}

TEST_F(Iterations, ResultFilesAreNeverOverwritten) {
    { std::ofstream(file("negoya.2000")) << "kept\n"; }
    const auto r = helvox.run_keyed({{"Number of iterations?", "0"}}, kWholeRun);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.out, "negoya.2000")) << r.out.substr(r.out.size() - 400);
    EXPECT_EQ(slurp(file("negoya.2000")), "kept\n");
    EXPECT_FALSE(contains(r.out, kProductsStart));
}

// A negative number of iterations would make no pass at all and write the
// starting maps as a reconstruction: it is asked again, with 0 (one pass) as
// the default.
TEST_F(Iterations, NegativeIterationsAreAskedAgainAndOnePassIsMade) {
    const auto r = helvox.run_keyed({{"Number of iterations?", "-1"}}, kProductsStart);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(contains(r.out, "Please, select from range [0,999]"));
    EXPECT_EQ(count(r.out, "%HLVX2020-I-Info, Iteration "), 1);
    EXPECT_TRUE(contains(r.out, "%HLVX2020-I-Info, Iteration 0\n"));
}

TEST_F(Iterations, VelocityAloneKeepsConstantDensityMaps) {
    const auto r = helvox.run_keyed(
        {{"Number of iterations?", "0"}, {"Deconvolve: velocity, G-level, both?", "velocity"}},
        kProductsStart);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\nAll 44  DMAPs beginning with .not. bGcon are \\S+ \\S+\n")))
        << r.out;
    EXPECT_EQ(count(r.out, "Summed model to observed velocity ratio"), 1);
    EXPECT_EQ(count(r.out, "Summed model to observed density ratio"), 0);
    EXPECT_TRUE(contains(r.out, "\nInto write good sources V\n"));
}

} // namespace
} // namespace hv::e2e
