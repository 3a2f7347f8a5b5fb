// helvox: tomographic reconstruction of the inner-heliosphere solar wind from
// interplanetary scintillation and in-situ observations.
#include "console/cmdline.h"
#include "util/say.h"

int main(int argc, char** argv) {
    hv::console::set_process_arguments(argc, argv);
    // The dialogue and the reconstruction stages are added as they are built;
    // until then the run ends here and says so.
    hv::util::say("HLVX2020", "E", "NotBuilt",
                  "the configuration dialogue and the reconstruction are not built yet");
    return 2;
}
