// Cambridge g-levels: the daily maps of each kind found through $CAM, the
// Cambridge defaults of the dialogue, and the cells of the maps as the
// g-level observations of a forecast.
#include "e2e_support.h"

namespace hv::e2e {
namespace {

const std::vector<std::pair<std::string, std::string>> kCambridgeForecast = {
    {"Forecast mode?", "yes"},
    {"Deconvolve: velocity, G-level, both?", "G-level"},
    {"Use G-level data from", "Cambridge"},
    {"Use in-situ density in the 3D reconstructions?", "no"},
    {"Modified Julian Day (0 = STOP)", "48181.5"}};

TEST_F(E2E, CambridgeDefaults) {
    helvox.setenv("CAM", "<DATA>/cambridge_unedited");
    const auto r = helvox.run_keyed(
        {{"Use G-level data from", "Cambridge"}, {"Carrington rotation (0 = STOP)", "0"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(find_prompt(r.out, "Minimum elongation for G-data").dflt, "30");
    EXPECT_EQ(find_prompt(r.out, "Maximum elongation for G-data").dflt, "80");
    EXPECT_EQ(find_prompt(r.out, "Number of hours from g UT midnight?").dflt, "0");
    EXPECT_EQ(find_prompt(r.out, "G-level power to fit density?").dflt, "0.15");
    EXPECT_EQ(find_prompt(r.out, "G-level power to fit velocity?").dflt, "0.15");
    // The maps' first day starts the offered range; 1884 is the default.
    EXPECT_TRUE(contains(r.out, " >      Please, select from range [1834.15,"));
    EXPECT_EQ(find_prompt(r.out, "Carrington rotation (0 = STOP)").dflt, "1884");
    EXPECT_FALSE(asked(r.out, "Edited data, Unedited data"));
}

TEST_F(E2E, CambridgeMapsOfEachKindInAForecast) {
    for (const char* kind : {"unedited", "edited"}) {
        helvox.setenv("CAM", std::string("<DATA>/cambridge_") + kind);
        const auto r = helvox.run_keyed(kCambridgeForecast);
        EXPECT_TRUE(r.stopped) << kind;
        EXPECT_TRUE(contains(r.out, "The Forecast cut-off time is DOY  290.5000 of 1990\n"))
            << kind;
        // The last day first, back to the first day of the maps; the cells
        // of the forecast day's afternoon are read but lie past the cut-off.
        const std::string first = std::string(kind) == "edited" ? "e48181.dat" : "g48181.";
        const std::string second = std::string(kind) == "edited" ? "e48180.dat" : "g48180.";
        EXPECT_TRUE(contains(r.out, "\n" + first + " 17-OCT-1990 806 pnts; 242 used\n" + second +
                                        " 16-OCT-1990 806 pnts; 243 used\n"))
            << r.out;
        EXPECT_TRUE(
            contains(r.out, "\nNLG, NLV, N_ING, N_INV       485         0         0         0\n"));
        // The reversed cells are in time order: the first day's, then the second's.
        EXPECT_TRUE(contains(r.out,
                             "\nG loop   26 - S#, K, XCEG, XCintG   243   243  1834.672  1834.683\n"
                             "G loop   27 - S#, K, XCEG, XCintG   242   485  1834.709  1834.719\n"))
            << r.out;
    }
}

} // namespace
} // namespace hv::e2e
