// helvox: tomographic reconstruction of the inner-heliosphere solar wind from
// interplanetary scintillation and in-situ observations.
#include "console/cmdline.h"
#include "driver/assembly.h"
#include "driver/dialogue.h"
#include "driver/finite.h"
#include "driver/iteration.h"
#include "driver/mapinit.h"
#include "driver/output_stage.h"
#include "driver/run.h"
#include "driver/timegrids.h"
#include "util/say.h"

#include <memory>

int main(int argc, char** argv) {
    auto run = std::make_unique<hv::driver::RunState>();
    try {
        run->cmd.ARGS = hv::console::process_arguments(argc, argv);
        hv::driver::startup(*run);
        hv::driver::dialogue(*run);
        hv::driver::derive_settings(*run);
        hv::driver::assemble_observations(*run);
        hv::driver::build_time_grids(*run);
        hv::driver::initialise_maps(*run);
        // The line-of-sight weights are all computed by now: the integrals
        // kept for them are given back before the larger arrays of the
        // products.
        run->w.ips_integrals = {};
        hv::driver::stop_if_not_finite(*run, "map initialisation");
        hv::driver::iterate(*run);
        hv::driver::write_good_sources(run->units, run->p, run->d, run->V, run->D);
        hv::driver::removal_report(run->V, run->D);
        // The products; the stage ends the run through say (exit status 1).
        hv::driver::output_stage(*run);
        return run->units.close_at_stop(1);
    } catch (const hv::util::Stop& stop) {
        // Every end of a run comes here: the message is written; the units
        // are closed (keeping what they wrote only for a run that succeeded),
        // and what is left is the status.
        return run->units.close_at_stop(stop.status);
    }
}
