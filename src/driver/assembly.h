// The observation assembly stage: the readers of the chosen sources fill the
// velocity set and the g-level staging set for the reading window, the values
// are screened against the dialogue's limits (and, in forecast mode, the
// present), the g-level working set is made, and the stage decides whether a
// velocity and a density reconstruction can be made at all.
#pragma once

#include "driver/reconstruction.h"
#include "driver/run.h"
#include "readers/ips.h"
#include "tomography/obsset.h"
#include "util/units.h"

#include <cstdint>
#include <span>
#include <string>

namespace hv::driver {

// The whole stage, up to the line "Before MkTimes MJDcntr =". Ends the program
// (status 0) when no reconstruction has valid data.
void assemble_observations(RunState& run);

// What the readers select by: the JDCar table with the run's first rotation
// ICAR, and the reading window XCWBEG..XCWEND (table-relative Carrington
// variables) whose end is the MJD XMJDEND.
struct ReadingWindow {
    std::span<const double> JDCAR;
    int ICAR = 0;
    float XCWBEG = 0, XCWEND = 0;
    double XMJDEND = 0;
};

// A set the readers fill, with its counts: NL remote observations, then N_IN
// in-situ hours behind them.
struct ReadSet {
    tomography::ObsSet& obs;
    int& NL;
    int& N_IN;
};

// One kind's observations as the screening sees them: the set as read (the
// velocity set, or the g-level staging set), the participation flag NBS and
// the deviation SSIG of each entry, and the counts NL and N_IN.
struct ScreenedSet {
    tomography::ObsSet& obs;
    tomography::ObsColumn<std::int32_t>& NBS;
    tomography::ObsColumn<float>& SSIG;
    int NL = 0, N_IN = 0;
};

// The stages one by one, in the order assemble_observations calls them.

// The IPS reads of the velocity source into V and of the g-level source into
// G (the staging set); the counts start at 0 and take the numbers read. The
// file templates read so far are kept in TEMPLATES.
void read_ips(util::Units& units, readers::IpsTemplates& templates, const RunParameters& p,
              const DialogueVars& d, const ReadingWindow& window, const ReadSet& v,
              const ReadSet& g);
// The in-situ reads of the chosen sources behind the IPS entries of V and G.
void read_insitu(util::Units& units, const RunParameters& p, const DialogueVars& d,
                 const ReadingWindow& window, const ReadSet& v, const ReadSet& g);
// The limits of the dialogue (and in forecast mode the cut-off at the MJD XMJD
// of period T) over the velocities V and the g-levels G: a value outside
// takes no part (flag 0) and becomes bad; the g-levels are scaled by GLIMF
// first.
void screen_observations(const RunParameters& p, const DialogueVars& d, const Period& t,
                         const ScreenedSet& v, const ScreenedSet& g);
// The g-level working set WORKING from the staging set GSTAGE (NL remote
// entries, then N_IN in-situ hours); NBS, the flags of the staged entries,
// follows them.
void fill_glevel_working_set(const DialogueVars& d, const tomography::ObsSet& gstage, int NL,
                             int N_IN, tomography::ObsSet& working,
                             tomography::ObsColumn<std::int32_t>& NBS);
// The time steps of a forecast, the usable values of V and D counted (K), and
// a reconstruction switched off that has none; ends the program when neither
// has any. Period T gives the centre MJD that is reported.
void count_usable(const RunParameters& p, const DialogueVars& d, const Period& t, Reconstruction& V,
                  Reconstruction& D);

// The name of a Cambridge map cell from its sky position: XLL/5 and XDL/5
// rounded (halves away from zero), times 5, written I5 and I4.
std::string cambridge_cell_name(float xll, float xdl);

} // namespace hv::driver
