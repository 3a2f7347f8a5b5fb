// The dialogue's paths as a user meets them: forecast mode, velocity only and
// g-level only, the station choices, the VASK and rotation stops, the time
// value limit, the derived defaults and the period's bodies.
#include "e2e_support.h"

namespace hv::e2e {
namespace {

TEST_F(E2E, ForecastModeAsksTheOffsetAndAnMjd) {
    const auto r = helvox.run_keyed(
        {{"Forecast mode?", "yes"}, {"Modified Julian Day (0 = STOP)", "51725.5"}});
    EXPECT_TRUE(r.stopped);
    const auto q = prompts(r.out);
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q[1].question, "Offset between local computer time and UT (hours)?");
    EXPECT_EQ(q[1].dflt, "7");
    EXPECT_EQ(after(r.out, "Offset between local computer time and UT (hours)?").question,
              "Number of iterations?");
    // The present is the range's upper end and the default.
    // The blank line before it ends the prompt's line.
    EXPECT_TRUE(
        contains(r.out, " >\n          First MJD = 46100   Last MJD = 60000   Current MJD ="));
    EXPECT_TRUE(contains(r.out, "      Please, select from range [46100,"));
    EXPECT_TRUE(contains(r.out, "      (This MJD is 12:00 UT 30 JUN 2000 -- DOY 182.500)\n"));
    // No rotation questions in forecast mode; the window reaches the present.
    EXPECT_FALSE(asked(r.out, "# Rotations averaged"));
    EXPECT_FALSE(asked(r.out, "Carrington rotation (0 = STOP)"));
    EXPECT_TRUE(contains(r.out, "The Forecast cut-off time is DOY  182.5000 of 2000\n"));
    // The in-situ hours after the cut-off are removed: the last one kept is
    // the hour of the cut-off itself, 2000 June 30, 12 UT; the fixture's
    // hours run on to July 5, 19 UT (127 hours later).
    EXPECT_TRUE(
        contains(r.out, "The last valid in-situ velocity was A 0 63012 on  182.5000 of 2000\n"));
    EXPECT_TRUE(
        contains(r.out, "The last valid in-situ density was A 0 63012 on  182.5000 of 2000\n"));
    EXPECT_TRUE(
        contains(r.out, "The number of in-situ density points beyond the cut-off =  127\n"));
    // Shorter time axes: 44 time values become 31.
    EXPECT_TRUE(contains(r.out, "\n Before MkTimes NTV, NTG    31   31\n"));
}

TEST_F(E2E, ForecastMjdZeroStops) {
    const auto r =
        helvox.run_keyed({{"Forecast mode?", "yes"}, {"Modified Julian Day (0 = STOP)", "0"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.ends_with(" >%HLVX2020-I-StopPlay, StopPlay\n")) << r.out;
}

TEST_F(E2E, RotationZeroStopsWithStopPlay) {
    const auto r = helvox.run_keyed({{"Carrington rotation (0 = STOP)", "0"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out.ends_with("< 1964.6 >%HLVX2020-I-StopPlay, StopPlay\n")) << r.out;
}

TEST_F(E2E, VaskEndsTheProgram) {
    const auto r = helvox.run_keyed({{"Use velocity data from", "VASK"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("<  Nagoya >Sorry: The VASK Velocity reconstructions are not yet "
                                "supported. Try another.\n"))
        << r.out;
}

TEST_F(E2E, GLevelOnlySkipsTheVelocityQuestions) {
    const auto r = helvox.run_keyed({{"Deconvolve: velocity, G-level, both?", "G-level"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(after(r.out, "Deconvolve: velocity, G-level, both?").question,
              "Do you want to make a velocity map using mv^2 = con? (YES/NO)");
    EXPECT_EQ(
        after(r.out, "Do you want to make a velocity map using mv^2 = con? (YES/NO)").question,
        "Use G-level data from: Cambridge, Ooty, Nagoya?");
    for (const char* q :
         {"Use velocity data from: VASK, Ooty, Nagoya, EISCAT?",
          "Use in-situ velocity in the 3D reconstructions? (YES/NO)",
          "Deconvolve V from one day to the next? (YES/NO)", "Number of velocity time values?",
          "Minimum elongation for V-data", "Maximum lower limit for source velocity?"})
        EXPECT_FALSE(asked(r.out, q)) << q;
    // Without an in-situ velocity source the density source defaults to ACE
    // level 0.
    EXPECT_EQ(find_prompt(r.out, "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS").dflt,
              "ACE_L0");
    EXPECT_TRUE(
        contains(r.out, "Before the in-situ reads bVACE, bVACE2, bVWind, bVCELIAS F F F F\n"));
    EXPECT_TRUE(
        contains(r.out, "Before the in-situ reads bDACE, bDACE2, bDWind, bDCELIAS T F F F\n"));
    // The density grid alone is built; the velocity side shares it.
    EXPECT_TRUE(contains(r.out, "There are no valid velocity measurements. Set bVcon to false.\n"));
    EXPECT_TRUE(contains(r.out, " XCtbegG, XCtendG, NTG 168.125 211.125 44\n"));
    EXPECT_TRUE(contains(r.out, " XCtbegV, XCtendV, NTV 168.125 211.125 44\n"));
    EXPECT_TRUE(contains(r.out, "G loop "));
    EXPECT_FALSE(contains(r.out, "V loop "));
}

TEST_F(E2E, VelocityOnlySkipsTheGLevelQuestions) {
    const auto r = helvox.run_keyed({{"Deconvolve: velocity, G-level, both?", "velocity"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(
        find_prompt(r.out, "Do you want to make a density map using mv^2 = con? (YES/NO)").dflt,
        "NO");
    EXPECT_EQ(after(r.out, "Maximum velocity for in-situ velocity values?").question,
              "Do you want to make a density map using mv^2 = con? (YES/NO)");
    for (const char* q : {"Use G-level data from: Cambridge, Ooty, Nagoya?",
                          "Use in-situ density in the 3D reconstructions? (YES/NO)",
                          "Fit mean g=level to ACE_L0? (YES/NO)", "Number of g-level time values?",
                          "Minimum elongation for G-data", "1 AU average density to fit base?"})
        EXPECT_FALSE(asked(r.out, q)) << q;
    EXPECT_TRUE(contains(r.out, "V loop "));
    EXPECT_FALSE(contains(r.out, "G loop "));
}

TEST_F(E2E, OotyVelocityOffersOotyGLevels) {
    const auto r = helvox.run_keyed({{"Use velocity data from", "Ooty"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(find_prompt(r.out, "Use G-level data from: Cambridge, Ooty, Nagoya?").dflt, "Ooty");
    EXPECT_EQ(find_prompt(r.out, "Number of hours from V UT midnight?").dflt, "-6");
    EXPECT_EQ(find_prompt(r.out, "Number of hours from g UT midnight?").dflt, "-6");
    // Only Nagoya sets the lower source velocity limit to the tomography one.
    EXPECT_EQ(find_prompt(r.out, "Maximum lower limit for source velocity?").dflt, "201");
    EXPECT_TRUE(contains(r.out, "%ReadVIPSn-I-Reading, <DATA>/ooty/daily/ooty.2000\n"));
    EXPECT_FALSE(contains(r.out, "nagoya"));
}

TEST_F(E2E, TimeValuesAboveTheAxisAreReplacedBy53) {
    const auto r = helvox.run_keyed({{"Number of g-level time values?", "60"}});
    EXPECT_TRUE(r.stopped);
    const auto repeated = after(r.out, "Number of g-level time values?");
    EXPECT_EQ(repeated.question, "Number of g-level time values?");
    EXPECT_EQ(repeated.dflt, "53");
    EXPECT_TRUE(contains(r.out, "\n Before MkTimes NTV, NTG    44   53\n"));
}

TEST_F(E2E, DerivedDefaults) {
    // Distances: 0 is the solar surface, negative answers are solar radii;
    // the source-limiting iteration is half the iterations from 9 on.
    struct Case {
        const char* iterations;
        const char* distance;
        const char* limit_iteration;
        const char* reference;
    };
    for (const Case c : {Case{"20", "0", "10", "0.004652"}, Case{"8", "-5", "-1", "0.023262"}}) {
        const auto r =
            helvox.run_keyed({{"Number of iterations?", c.iterations},
                              {"Deconvolution distance (AU; 0=solar surface)?", c.distance}});
        EXPECT_EQ(
            find_prompt(r.out, "Iteration at which to limit V-source deviations, -1=none").dflt,
            c.limit_iteration);
        EXPECT_EQ(
            find_prompt(r.out, "Iteration at which to limit G-source deviations, -1=none").dflt,
            c.limit_iteration);
        EXPECT_EQ(find_prompt(r.out, "G-map reference distance in AU (0=solar surface)?").dflt,
                  c.reference);
        EXPECT_EQ(find_prompt(r.out, "Minimum high-resolution height in AU?").dflt, c.reference);
    }
}

TEST_F(E2E, VelocitySideDefaultsFollowTheGLevelAnswers) {
    const auto r = helvox.run_keyed({{"G-level spatial filter?", "10"},
                                     {"G-level temporal filter?", "0.5"},
                                     {"G-level power to fit density?", "0.3"},
                                     {"Radial G-level falloff to fit G density?", "0.25"}});
    EXPECT_EQ(find_prompt(r.out, "Velocity spatial filter?").dflt, "10");
    EXPECT_EQ(find_prompt(r.out, "Velocity temporal filter?").dflt, "0.5");
    EXPECT_EQ(find_prompt(r.out, "G-level power to fit velocity?").dflt, "0.3");
    EXPECT_EQ(find_prompt(r.out, "Radial G-level falloff to fit V density?").dflt, "0.25");
}

TEST_F(E2E, InSituSourceChoicesAndTemplates) {
    // Wind for velocity: the density source follows, and the Wind template
    // from the command line is the one in use.
    helvox.args({"wind=<DATA>/insitu/????_WIND_hourly_averages"});
    const auto r = helvox.run_keyed({{"Use in-situ velocity from", "Wind"}});
    EXPECT_EQ(find_prompt(r.out, "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS").dflt,
              "Wind");
    EXPECT_TRUE(asked(r.out, "Fit in-situ density data to Wind? (YES/NO)"));
    EXPECT_TRUE(asked(r.out, "Fit mean g=level to Wind? (YES/NO)"));
    EXPECT_TRUE(contains(r.out, "< YES ><DATA>/insitu/????_WIND_hourly_averages\n"));
    EXPECT_TRUE(contains(r.out, "Number of Wind in-situ velocity sources = 30\n"));
    EXPECT_TRUE(contains(r.out, "Number of Wind in-situ density sources = 30\n"));

    // Without a command-line entry the built-in template is used.
    helvox.args({});
    const auto d = helvox.run_keyed({{"Use in-situ velocity from", "CELIAS"}});
    EXPECT_TRUE(contains(d.out, "< YES >/zshare/dat/insitu/celias_????.hravg\n"));
    EXPECT_NE(d.status, 0);
}

TEST_F(E2E, BodiesDependOnThePeriodsYear) {
    struct Case {
        const char* rotation;
        bool ulysses, stereo;
    };
    // Rotations in 2005, 2008 and 2010.
    for (const Case c :
         {Case{"2026.5", true, false}, Case{"2066.5", true, true}, Case{"2093.5", false, true}}) {
        const auto r = helvox.run_keyed({{"Carrington rotation (0 = STOP)", c.rotation}});
        for (const char* kind : {"file", "filled file"}) {
            const std::string k = std::string(" parameter ") + kind + "? (YES/NO)";
            EXPECT_EQ(asked(r.out, "Output a Ulysses" + k), c.ulysses) << c.rotation;
            EXPECT_EQ(asked(r.out, "Output a STEREO A" + k), c.stereo) << c.rotation;
            EXPECT_EQ(asked(r.out, "Output a STEREO B" + k), c.stereo) << c.rotation;
            EXPECT_EQ(asked(r.out, "Output a MESSENGER" + k), c.stereo) << c.rotation;
            EXPECT_TRUE(asked(r.out, "Output a Mars" + k));
        }
    }
}

} // namespace
} // namespace hv::e2e
