// A run answered entirely with empty lines: every question in order with its
// default, the reads of the fixtures, the counts, the time grids, the
// assignment of the observations to the time steps, the starting maps, every
// iteration pass, the removal report and the output stage, compared with a
// golden transcript; and the products of the default answers. The transcript shows
// every prompt on a line of its own and the upper end of the offered rotation range (the present)
// as <NOW>.
//
// The transcript is compared with tests/data/e2e_golden/defaults.txt by
// agrees_with_golden (transcript.h): the dialogue, the messages and the lines
// without numbers letter for letter, the progress and dump lines token by
// token with their numbers within the tolerances stated there. Every run
// leaves its transcript as build/tests/e2e-transcripts/defaults.txt. After a
// deliberate change of the output, scripts/update-golden.sh runs this test,
// copies that transcript over the golden file and shows the difference, to be
// reviewed and committed with the change; no test writes the golden file.
#include "e2e_support.h"

#include <filesystem>
#include <map>

namespace hv::e2e {
namespace {

// The upper end of the rotation range is the present: the one part of a
// non-forecast transcript that changes with the date.
std::string mask_present(std::string out) {
    const auto q = out.find("Carrington rotation (0 = STOP)");
    const auto r = out.rfind("Please, select from range [", q);
    if (q == std::string::npos || r == std::string::npos) return out;
    const auto comma = out.find(',', r + 27);
    const auto close = out.find(']', comma);
    return out.replace(comma + 1, close - comma - 1, "<NOW>");
}

const std::string kGolden = std::string(HELVOX_TEST_DATA) + "/e2e_golden/defaults.txt";

// One run serves both checks: a default run goes through every pass.
TEST_F(E2E, DefaultAnswersGiveTheGoldenTranscriptAndOfferTheInitialValues) {
#ifdef HELVOX_E2E_LOW_HR_VOLUMES
    // The sanitized program is several times slower, and the 2 GB of
    // high-resolution files would dominate its run. Their volumes stop at
    // 0.3 AU here: the same snapshots, messages and transcript (an answer is
    // never echoed), the same code, a tenth of the levels.
    const auto r =
        helvox.run(helvox.answers_for({{"Maximum high-resolution height in AU?", "0.3"}}));
#else
    const auto r = helvox.run({});
#endif
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with("\n%HLVX2020-S-Stop, program successfully completed\n"));
    const std::string transcript = mask_present(split_prompts(r.out));
    keep_transcript("defaults.txt", transcript);
    EXPECT_TRUE(agrees_with_golden(slurp(kGolden), transcript));

    // The defaults that the golden transcript fixes, spelled out: the values
    // the dialogue offers when every answer is an empty line.
    const auto& out = r.out;
    struct Case {
        const char* question;
        const char* dflt;
    };
    const Case cases[] = {
        {"Forecast mode? (YES/NO)", "NO"},
        {"Number of iterations?", "18"},
        {"Deconvolution distance (AU; 0=solar surface)?", "-15"},
        {"Use velocity data from: VASK, Ooty, Nagoya, EISCAT?", "Nagoya"},
        {"Use in-situ velocity from: ACE_L0, ACE_L2, Wind, CELIAS", "ACE_L0"},
        {"Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS", "ACE_L0"},
        {"Number of hours from V UT midnight?", "-9"},
        {"Number of hours from g UT midnight?", "-9"},
        {"Iteration at which to limit V-source deviations, -1=none", "9"},
        {"Maximum elongation for G-data", "180"},
        // The reference distances and the lowest high-resolution height
        // default to the source surface: 15 solar radii in AU.
        {"V-map reference distance in AU (0=solar surface)?", "0.069786"},
        {"Minimum high-resolution height in AU?", "0.069786"},
        {"Maximum lower limit for source velocity?", "100"},
        {"G-level power to fit density?", "0.35"},
        {"Carrington rotation (0 = STOP)", "1964.6"},
        {"Output a Ulysses parameter filled file? (YES/NO)", "YES"},
        {"Do you want to make a magnetic map? (YES/NO)", "NO"},
    };
    for (const auto& c : cases) EXPECT_EQ(find_prompt(out, c.question).dflt, c.dflt) << c.question;
    // A period in 2000: no STEREO or MESSENGER questions.
    EXPECT_FALSE(asked(out, "Output a STEREO A parameter file? (YES/NO)"));

    // The products of the default answers: error files and high-resolution
    // files, the Earth series from the maps with holes (from the maps and
    // from the 3D arrays) and from the completely filled maps; no 3D files
    // with holes, mostly or completely filled, and no high-resolution base.
    std::map<std::string, int> kinds;
    for (const auto& e : std::filesystem::directory_iterator(helvox.scratch())) {
        const std::string name = e.path().filename().string();
        ++kinds[name.substr(0, 4)];
    }
    for (const char* kind : {"er1_", "er2_", "nv3h"}) EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_EQ(kinds["er1_"], kinds["er2_"]);
    for (const char* series : {"Ea_1", "E3_1", "e3_1"}) EXPECT_EQ(kinds[series], 1) << series;
    for (const char* kind : {"nv3d", "nv3f", "nv3o", "nv3b"}) EXPECT_EQ(kinds[kind], 0) << kind;
}

} // namespace
} // namespace hv::e2e
