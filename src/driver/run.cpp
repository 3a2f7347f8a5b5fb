// Start-up of the run before the first question of the dialogue.
#include "driver/run.h"

#include "console/cmdline.h"
#include "orbits/earth.h"
#include "output/t3d.h"
#include "time/carrington.h"

#include <algorithm>

namespace hv::driver {

void startup(RunState& run) {
    // Every 3D file of this program carries mode bit 30.
    output::t3d_set_mode(run.t3d, output::T3D_MODE_TIME_DEPENDENT, 1);

    run.cmd.NARG = console::foreignarg(run.cmd.ARGS, ' ', run.cmd.CVAR, run.cmd.CARG);

    int iyr = 1985;
    float doy = 1.0f;
    time::map_tzero(orbits::earth, iyr, doy, 0.01f, tomography::NCAR, run.JDCAR.data());
    run.ICAR = time::n_carrington(orbits::earth, iyr, doy);

    // Far beyond any table-relative time: entries no reader fills never fall
    // into a time step.
    std::fill(run.vset.xce.begin(), run.vset.xce.end(), 5000.0f);
    std::fill(run.gwork.xce.begin(), run.gwork.xce.end(), 5000.0f);
    for (int i = 1; i <= tomography::NTMAX; ++i) {
        run.vgrid.xcint(i) = 5000.0f;
        run.dgrid.xcint(i) = 5000.0f;
    }

    // Later answers to the time-value and hole-filter questions do not change
    // the widths used for entirely empty maps.
    run.TWIDV = static_cast<float>(run.p.NTV) * run.p.CONSTV;
    run.TWIDG = static_cast<float>(run.p.NTG) * run.p.CONSTG;
}

} // namespace hv::driver
