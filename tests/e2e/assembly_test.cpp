// The observation assembly stage as the user sees it: screening against the
// dialogue's limits, the stage's counts, and the ends of a run without enough
// sources.
#include "e2e_support.h"

namespace hv::e2e {
namespace {

TEST_F(E2E, NoValidVelocitiesLeaveTheDensityReconstruction) {
    // The fixtures' velocities (IPS and in-situ) all lie above 300 km/s.
    const auto r = helvox.run_keyed({{"Maximum upper limit for source velocity?", "300"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(contains(r.out, "\nThere are no valid velocity measurements. Set bVcon to false.\n"
                                "Before MkTimes MJDcntr = 51738.25055\n"));
    // Only the density grid is built; the velocity side shares it.
    EXPECT_TRUE(contains(r.out,
                         " After MkTimes IYRBV, IYRBG, IdaybegV, IdaybegG 2000 2000 366 366\n"
                         " XCtbegV, XCtendV, NTV 168.125 211.125 44\n"
                         " XCtbegG, XCtendG, NTG 168.125 211.125 44\n"));
    EXPECT_TRUE(
        contains(r.out, "\nG loop    3 - S#, K, XCEG, XCintG     1     1  1964.176  1964.195\n"));
}

TEST_F(E2E, NoValidGLevelsLeaveTheVelocityReconstruction) {
    // Neither the IPS g-levels nor the in-situ densities reach 10.
    const auto r = helvox.run_keyed({{"Minimum limit for G deconvolution?", "10"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(
        contains(r.out, "\nThere are no valid g-level measurements. Set bGcon to false.\n"));
    EXPECT_TRUE(contains(r.out, "\nNLVEND = 6 NLGEND = 6\n"));
    EXPECT_TRUE(contains(r.out, "V loop"));
}

TEST_F(E2E, NoValidDataAtAllStops) {
    const auto r = helvox.run_keyed({{"Maximum upper limit for source velocity?", "300"},
                                     {"Minimum limit for G deconvolution?", "10"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("\nThere are no valid velocity measurements. Set bVcon to false.\n"
                                "There are no valid g-level measurements. Set bGcon to false.\n"
                                " STOP!!!!!!!\n"
                                " There are no sources for either a velocity\n"
                                " or a g-level deconvolution during this interval\n"))
        << r.out;
}

TEST_F(E2E, TooFewVelocitySourcesSwitchTheVelocityReconstructionOff) {
    // Without in-situ velocities only the fixture's Nagoya velocities remain:
    // six in the window, one of them above the source velocity limit.
    const auto r = helvox.run_keyed({{"Use in-situ velocity in the 3D reconstructions?", "no"}});
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(
        contains(r.out, "\nNLG, NLV, N_ING, N_INV         6         6       259         0\n"));
    EXPECT_TRUE(contains(
        r.out, "\nThere are too few (  5) sources for a velocity deconvolution. NLV set to zero.\n"
               " \n"
               "NLVEND = 0 NLGEND = 6\n"));
    EXPECT_FALSE(contains(r.out, "V loop"));
}

TEST_F(E2E, TooFewSourcesForBothStops) {
    const auto r = helvox.run_keyed({{"Use in-situ velocity in the 3D reconstructions?", "no"},
                                     {"Use in-situ density in the 3D reconstructions?", "no"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with(
        "\nThere are too few (  5) sources for a velocity deconvolution. NLV set to zero.\n"
        " \n"
        "There are too few (  6) sources for a g-level deconvolution. NLG set to zero.\n"
        " \n"
        " STOP!!!!!!!\n"
        "NLV = 0  NLG = 0\n"
        " There are too few sources for either a velocity\n"
        " or a g-level deconvolution\n"
        " You will need to set the lower limit of either the velocity\n"
        " or g-level LOS (or both) to a smaller number.\n"))
        << r.out;
}

} // namespace
} // namespace hv::e2e
