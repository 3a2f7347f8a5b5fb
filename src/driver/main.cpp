// helvox: tomographic reconstruction of the inner-heliosphere solar wind from
// interplanetary scintillation and in-situ observations.
#include "console/cmdline.h"
#include "driver/assembly.h"
#include "driver/dialogue.h"
#include "driver/run.h"
#include "driver/timegrids.h"
#include "util/say.h"

#include <memory>

int main(int argc, char** argv) {
    hv::console::set_process_arguments(argc, argv);
    auto run = std::make_unique<hv::driver::RunState>();
    hv::driver::startup(*run);
    hv::driver::dialogue(*run);
    hv::driver::assemble_observations(*run);
    hv::driver::build_time_grids(*run);
    // The reconstruction itself is added by the next stages; until then the
    // run ends here and says so.
    hv::util::say("HLVX2020", "E", "NotBuilt", "map initialisation and iteration loop not built yet");
    return 2;
}
