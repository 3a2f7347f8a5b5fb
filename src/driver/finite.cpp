// stop_if_not_finite: the maps and the outflow model checked after each stage.
#include "driver/finite.h"

#include "util/say.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace hv::driver {

namespace {
// std::all_of returns true on an empty range, so an empty array passes the check without any
// message.
bool all_finite(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
}
} // namespace

// Each array is tested on its own, so every array holding a NaN or an infinity gives its own
// NotFinite message: the stage, a '#' separator, then the array's name.
void stop_if_not_finite(std::string_view stage, std::span<const NamedValues> arrays) {
    for (const auto& a : arrays)
        if (!all_finite(a.values))
            util::say("HLVX2020", "E", "NotFinite",
                      std::string(stage) + "#non-finite values in the " + a.name);
}

void stop_if_not_finite(const RunState& run, std::string_view stage) {
    // Views an array's storage as one flat span of floats, whatever its rank, using size() as the
    // element count.
    auto span_of = [](const auto& a) {
        return std::span<const float>(a.data(), static_cast<std::size_t>(a.size()));
    };
    const NamedValues arrays[] = {
        {"velocity maps", span_of(run.V.MAP)},
        {"density maps", span_of(run.D.MAP)},
        {"velocity maps on the density grid", span_of(run.V.MAPO)},
        {"density maps on the velocity grid", span_of(run.D.MAPO)},
        {"outflow model offsets", span_of(run.w.XCSHIFT)},
        {"outflow model velocity factors", span_of(run.w.DVFACT)},
        {"outflow model density factors", span_of(run.w.DDFACT)},
    };
    stop_if_not_finite(stage, arrays);
}

} // namespace hv::driver
