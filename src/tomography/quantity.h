// What an observation set measures and a reconstruction solves for: the
// solar-wind speed, the IPS g-level (scintillation level, a proxy of the
// density) or the density itself. The values are the numbers the model
// comparison and its files have always used for them.
#pragma once

namespace hv::tomography {

enum class Quantity { velocity = 1, g_level = 2, density = 3 };

} // namespace hv::tomography
