// The run state of the main program: every run parameter with its initial
// value, the answers of the dialogue that later stages read, the period of the
// run, the observation sets with their counters, the two time grids and the
// source-surface maps. It is built once at start-up and lives for the whole
// run; the stages take it by reference.
//
// Member names are the program's variable names in upper case (NITERT,
// BFORECAST, XCROT, ...), so every rule about a variable can be found by its
// name. Maps are indexed (longitude, latitude, time), 1-based.
#pragma once

#include "bfield/maptimes.h"
#include "driver/reconstruction.h"
#include "driver/workspace.h"
#include "maps/smoothing.h"
#include "output/t3d.h"
#include "output/write3d.h"
#include "readers/ips.h"
#include "tomography/grid.h"
#include "tomography/obsset.h"
#include "util/array.h"
#include "util/units.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv::driver {

// Source numbers of the dialogue's multiple-choice questions.
namespace vsource {
inline constexpr int VASK = 1, OOTY = 2, NAGOYA = 3, EISCAT = 4;
}
namespace gsource {
inline constexpr int CAMBRIDGE = 1, OOTY = 2, NAGOYA = 3;
}
// In-situ sources, the same numbering for velocity and density.
namespace insitu {
inline constexpr int ACE = 1, ACE2 = 2, WIND = 3, CELIAS = 4;
}

// Bodies of the time-series switches BEXTRACT / BEXTRACTF (1-based element
// numbers, the order of CPREFIX).
namespace body {
inline constexpr int MERCURY = 1, VENUS = 2, EARTH = 3, MARS = 4, ULYSSES = 10, STEREO_A = 13,
                     STEREO_B = 14, MESSENGER = 15;
inline constexpr int COUNT = 15;
} // namespace body

// One solar radius in AU: negative distances in the dialogue are solar radii.
inline constexpr float RSUN_AU = 0.004652406f;

// Run parameters with their initial values. An answer of the dialogue
// replaces the value; values that the dialogue derives are noted.
struct RunParameters {
    float CONSTV = 1.0f, CONSTG = 1.0f; // time hole filters
    int NTV = 44, NTG = 44;             // time values of the velocity / g-level grid
    int IOFFUT = 7;                     // local computer time to UT, hours (forecast)
    int NLVMIN = 200, NLGMIN = 200;  // least sources for a reconstruction (halved in forecast mode)
    int NITERT = 18;                 // iterations
    float RRS = -15.0f;              // source surface; AU after the dialogue
    int NLOSWV = 1, NLOSWG = 1;      // line-of-sight weighting modes
    float VVMIN = 100, VVMAX = 1500; // accepted in-situ velocities
    float DMIN = 0.1f, DMAX = 500;   // accepted in-situ densities for the fit
    int MJDLAST = 60000, MJDFRST = 46100; // MJD range of the data (Cambridge: set by setgipsy)
    float ANDAYV = 1.0f, ANDAYG = 1.0f;   // days per time step
    float ANLIMITV = 1.2f;                // V-points per bin that make a deconvolution
    int LIMITOV = -1;                     // iteration that limits V-source deviations
    float XELOWV = 11.5f, XEHIGHV = 180;  // V elongation range
    float AEMAXV = 800, AEMINV = 200, AEANGV = 135; // anti-Earth velocity limits
    float XRLIMV = 90;                              // V right-ascension limit relative to the Sun
    float VLIM = 1200, VLIL = 100;                  // limits of the tomography velocity
    float VLIMM = 1200, VLIML = 201;                // limits of the source velocity
    float ANLIMITG = 1.2f;
    int LIMITOG = -1;
    float XELOWG = 11.5f, XEHIGHG = 80;
    float AEMAXD = 10, AEMIND = 2, AEANGD = 135;
    float XRLIMG = 90;
    float GLIMP = 4, GLIMM = 0.2f, GLIMF = 1.0f; // g-level limits and factor
    float CONRD = 14, CONRV = 14;                // spatial filters
    float CONDT = 0.65f, CONVT = 0.65f;          // temporal filters
    float PWG = 0.35f, DEN1AU = 5, PWV = 0.35f;
    float PWRG = 0.2f, PWRV = 0.2f;      // radial g-level falloffs
    float SPEED = 400;                   // solar wind speed for the g-level traceback
    float RRX = 1.0f;                    // map extraction distance; AU after the dialogue
    int NC = 1;                          // rotations averaged (0 after a forecast window is set)
    bool BSOURCE = true;                 // good-source files
    bool BONEOR1 = true, BONEOR2 = true; // remove a further 1/r beyond 1 AU
    bool BWRITE3D_HR = true;
    bool BDDENER = true;
    float ERDLOS = 1.2f;
    bool BVVERER = true;
    float ERVLOS = 1.2f;
    bool BWRITE3DO = true;
    bool BDDENERB = true;
    float ERDLOSB = 1.2f;
    bool BVVERERB = true;
    float ERVLOSB = 1.2f;
    float DAV = 1.0f;
    float YLEND = 90, YLBEG = -90;
    float VUL = 1500, VLL = 100;
    float FALLOFF = 2.0f;
    float VSIG = 1.0f, VMAPSIG = 1.0f, VSIGB = 3.0f;
    float GSIG = 1.0f, DMAPSIG = 1.0f, GSIGB = 3.0f;

    // Switches that start false and integers that start at 0.
    bool BVMV2 = false, BGMV2 = false, BVPROXY = false, BDPROXY = false;
    bool BWRITEMS = false, BWRITELOS = false, BWRERR = false;
    bool BWRITE3D1 = false, BWRITE3D2 = false;
    bool BVDENER = false, BDVERER = false, BWRITE3D_HRB = false, BVDENERB = false, BDVERERB = false;
    bool BMAGNETIC = false;
    int NMIDHRV = 0, NMIDHRG = 0; // hours from UT midnight of the steps
    int IEORWV = 0, IEORWG = 0;   // 0 both sides of the Sun, 1 East, -1 West

    // Radial power of the Cambridge g-level normalisation handed to the
    // Cambridge reader. No question sets it; 0 leaves the g-levels as read.
    float GPOWER = 0.0f;

    // Texts.
    std::string CSTRVNAME = "vts1941_00.txt", CSTRGNAME = "gts1941_00.txt";
    std::string CPREFIX = "MeVeEaMaJuSaUrNePlUlH1H2SaSbMS";
    std::string CPREFIXF = "m1v2e3m4j5s6u7n8p9uyhahbs1s2mx";
    std::string CWILDACE, CWILDACE2, CWILDWIND, CWILDCELIAS; // in-situ file templates
    std::string CWILDNAGOYA, CWILDOOTY;                      // IPS file templates
    std::string CCAM;                                        // logical name of the Cambridge data

    // Time-series bodies: index 1..15 (element 0 unused); only Earth to start.
    std::array<bool, body::COUNT + 1> BEXTRACT{}, BEXTRACTF{};

    RunParameters() {
        BEXTRACT[body::EARTH] = true;
        BEXTRACTF[body::EARTH] = true;
    }
};

// Answers of the dialogue that later stages read, beside the run parameters.
struct DialogueVars {
    bool BFORECAST = false;
    bool BVCON = false, BGCON = false; // velocity / density reconstruction on
    int IVSOURCE = 0, IGSOURCE = 0;    // 0: not chosen
    bool BVINSITU = false, BDINSITU = false;
    bool BVACE = false, BVACE2 = false, BVWIND = false, BVCELIAS = false;
    bool BDACE = false, BDACE2 = false, BDWIND = false, BDCELIAS = false;
    bool BFITG = false;
    bool BVDAY = false, BGDAY = false;
    float RRV = 0, RRG = 0; // map reference distances, AU
    int IEDIT = -1;         // Cambridge map kind from setgipsy (0 unedited, 1 edited)
    int NINTERP = 1;
    bool BSHIFTITER = false;
    int NINTHOLES = 3, NINTFILLED = 3;
    // What the 3D writers of the files with holes and of the mostly filled
    // files do: the arrays only until the files are asked for, then the files
    // with or without the further 1/r fall-off.
    output::Write3dMode IR1HOLES = output::Write3dMode::arrays;
    output::Write3dMode IR1FILLED = output::Write3dMode::arrays;
    float HRMIN = 0, HRMAX = 3.0f, HRBASE = 0.5f;
    int NHRMIN = 0, NHRMAX = 0, NHRBASE = 0;
};

// The period of the run (block F of the dialogue).
struct Period {
    float XCROT = 0;    // rotation, table-relative after the dialogue
    double XMJD = 0;    // forecast mode: the MJD answered
    double XMJDNOW = 0; // forecast mode: the present UT date as MJD
    double MJDCNTR = 0; // centre MJD of the time grids
    float XCWBEG = 0;   // reading window, table-relative Carrington variables
    float XCWEND = 0;
    double XMJDEND = 0;               // MJD of the window end (forecast: XMJD)
    float XCRANGE1 = 0, XCRANGE2 = 0; // offered rotation range
    int IYR = 0;                      // year and day of year of the period's reference time
    float DOY = 0;
};

// Command-line entries (foreignarg), read again by foreignfile and
// bfield_choose.
struct CommandLine {
    std::vector<std::string> ARGS; // the process arguments after the program name
    std::vector<std::string> CVAR = std::vector<std::string>(3);
    std::string CARG;
    int NARG = 0;
};

// The 1 AU density and the g-level mean: the answer and 1.0 to start, moved
// to the means of the in-situ densities after each density half.
struct Normalisation {
    float DEN1AU = 5.0f;
    float GM = 1.0f; // g-level mean that the g-level 1.0 is moved to
};

// The latitude range and the rotations averaged of the gridding of the
// starting maps: mapgrid clamps them (NC at least 1, so that a forecast's 0
// becomes 1 once a map is gridded), and the high-resolution files count their
// windows with the NC that results.
struct GriddingWindow {
    float YLBEG = -90, YLEND = 90;
    int NC = 1;
};

// The parameters and the dialogue's answers, as the dialogue sets them.
struct Answers {
    RunParameters p;
    DialogueVars d;
};

// Everything the main program owns for the run. The parameters and the
// dialogue's answers are constants for every stage: only the dialogue writes
// them, through answers(). What the run derives from them lives in the two
// reconstructions and the normalisation.
struct RunState {
    RunState() = default;
    // p and d refer to this run's own answers: a copy would refer to another's.
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

  private:
    Answers answers_;

  public:
    const RunParameters& p = answers_.p;
    const DialogueVars& d = answers_.d;
    // For the dialogue (and tests that stand in for it).
    Answers& answers() { return answers_; }

    Period period;
    CommandLine cmd;
    // The logical units of the run's files; main closes them when the run
    // stops.
    util::Units units;

    std::vector<double> JDCAR = std::vector<double>(tomography::NCAR);
    int ICAR = 0;

    // The velocity and the density reconstruction.
    Reconstruction V{Kind::velocity}, D{Kind::density};
    // The g-level observations as the readers deliver them; D.obs is the
    // working set made from them.
    tomography::ObsSet gstage;
    // The gridded g-levels of the density maps started from observations.
    Map PPGMAP{tomography::NLNG, tomography::NLAT, tomography::NTMAX};

    Normalisation norm;
    GriddingWindow window;
    // The reconstruction's arrays and the state that the passes carry on.
    Workspace w;
    // The smoothing's grid and weight tables, shared by every smoothing of the
    // run so that they are built once per grid.
    maps::SmoothingTables smoothing;
    // The 3D-file header store of the run's products.
    output::T3dStore t3d;
    // The field-map collections named on the command line and the work space
    // of their reads.
    bfield::FieldMaps fieldmaps;
    // The IPS file templates read so far, with what their first read found.
    readers::IpsTemplates ips_templates;
    // The upper limit of the last high-resolution window, for a later window
    // with a negative number of rotations.
    float HRWINDOW = 0.0f;
};

// Start-up before the first question of the dialogue: the 3D-file header mode
// bit, the command line, the JDCar table and ICAR, the observation times and
// interval boundaries set to 5000, and the fill time widths.
void startup(RunState& run);

// After the dialogue: the settings, switches and step counts of the two
// reconstructions and the start of the normalisation, from the answers.
void derive_settings(RunState& run);

} // namespace hv::driver
