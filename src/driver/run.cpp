// Start-up of the run before the first question of the dialogue, and the
// settings of the two reconstructions derived from the answers.
#include "driver/run.h"

#include "console/cmdline.h"
#include "orbits/earth.h"
#include "output/t3d.h"
#include "time/carrington.h"

#include <algorithm>
#include <span>

namespace hv::driver {

namespace {

// The JDCar table from the start of 1985, and ICAR, the offset that makes
// entry K of the table Carrington rotation ICAR + K.
void start_carrington_table(std::span<double> jdcar, int& icar) {
    int iyr = 1985;
    float doy = 1.0f;
    time::map_tzero(orbits::earth, iyr, doy, 0.01f, static_cast<int>(jdcar.size()), jdcar.data());
    icar = time::n_carrington(orbits::earth, iyr, doy);
}

// Far beyond any table-relative time: entries no reader fills never fall
// into a time step.
void mark_unfilled_times(Reconstruction& r) {
    std::fill(r.obs.xce.begin(), r.obs.xce.end(), 5000.0f);
    for (int i = 1; i <= tomography::NTMAX; ++i) r.grid.xcint(i) = 5000.0f;
}

} // namespace

void startup(RunState& run) {
    // Every 3D file of this program carries mode bit 30.
    output::t3d_set_mode(run.t3d, output::T3D_MODE_TIME_DEPENDENT, 1);
    // The entries of the command line: their count NARG, the entries CVAR and
    // the rest CARG.
    run.cmd.NARG = console::foreignarg(run.cmd.ARGS, ' ', run.cmd.CVAR, run.cmd.CARG);
    start_carrington_table(run.JDCAR, run.ICAR);
    mark_unfilled_times(run.V);
    mark_unfilled_times(run.D);

    // Later answers to the time-value and hole-filter questions do not change
    // the widths used for entirely empty maps.
    run.V.TWID = static_cast<float>(run.p.NTV) * run.p.CONSTV;
    run.D.TWID = static_cast<float>(run.p.NTG) * run.p.CONSTG;
}

namespace {

// The velocity reconstruction's settings from the answers.
void velocity_settings(const RunParameters& p, const DialogueVars& d, Reconstruction& v) {
    v.on = d.BVCON;
    v.nt = p.NTV;
    v.s = {.CONST = p.CONSTV,
           .CONR = p.CONRV,
           .CONT = p.CONVT,
           .ANDAY = p.ANDAYV,
           .NMIDHR = p.NMIDHRV,
           .ANLIMIT = p.ANLIMITV,
           .LIMITO = p.LIMITOV,
           .SIGB = p.VSIGB,
           .PW = p.PWV,
           .PWR = p.PWRV,
           .NLOSW = p.NLOSWV,
           .NLMIN = p.NLVMIN,
           .PROXY = p.BVPROXY,
           .MV2 = p.BGMV2,
           .AEMAX = p.AEMAXV,
           .AEMIN = p.AEMINV,
           .AEANG = p.AEANGV,
           .MAPMIN = p.VLL,
           .MAPMAX = p.VUL};
    v.pass = {.SIG = p.VSIG, .MAPSIG = p.VMAPSIG, .CSTRNAME = p.CSTRVNAME, .RATION = {}};
}

// The density reconstruction's settings from the answers.
void density_settings(const RunParameters& p, const DialogueVars& d, Reconstruction& g) {
    // Densities fall off as 1/r^2: the anti-Earth limits at 1 AU and the
    // largest density are taken to the maps' distances.
    const float rrs2 = p.RRS * p.RRS;
    g.on = d.BGCON;
    g.nt = p.NTG;
    g.s = {.CONST = p.CONSTG,
           .CONR = p.CONRD,
           .CONT = p.CONDT,
           .ANDAY = p.ANDAYG,
           .NMIDHR = p.NMIDHRG,
           .ANLIMIT = p.ANLIMITG,
           .LIMITO = p.LIMITOG,
           .SIGB = p.GSIGB,
           .PW = p.PWG,
           .PWR = p.PWRG,
           .NLOSW = p.NLOSWG,
           .NLMIN = p.NLGMIN,
           .PROXY = p.BDPROXY,
           .MV2 = p.BVMV2,
           .AEMAX = p.AEMAXD / rrs2,
           .AEMIN = p.AEMIND / rrs2,
           .AEANG = p.AEANGD,
           .MAPMIN = 0.0f,
           .MAPMAX = 500.0f / (d.RRG * d.RRG)};
    g.pass = {.SIG = p.GSIG, .MAPSIG = p.DMAPSIG, .CSTRNAME = p.CSTRGNAME, .RATION = {}};
}

} // namespace

void derive_settings(RunState& run) {
    velocity_settings(run.p, run.d, run.V);
    density_settings(run.p, run.d, run.D);
    run.norm = {.DEN1AU = run.p.DEN1AU, .GM = 1.0f};
    run.window = {.YLBEG = run.p.YLBEG, .YLEND = run.p.YLEND, .NC = run.p.NC};
}

} // namespace hv::driver
