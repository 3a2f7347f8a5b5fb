// The files of a synthetic data set: ACE level 0 hourly averages and the
// truth (source-surface maps and the wind along the Earth's path), as text.
#pragma once

#include "synth/clock.h"
#include "synth/model.h"

#include <ostream>
#include <string>
#include <vector>

namespace hv::synth {

// One line of an ACE level 0 hourly-average file, layout
// (I4,2I3,I4,23X,2F11.1): year, month, day, hour, 23 blanks, density (cm^-3)
// and speed (km/s).
std::string format_ace(const Hour& h, float density, float speed);

// The truth maps, one line per step and latitude: the step's time
// ("YYYY-MM-DDThh:mm"), the latitude (degrees, +90 first) and the values at the
// Carrington longitudes 0, 20, ..., 340 degrees. SPEED true: the speed map
// (km/s); false: the density map at the source surface (cm^-3). HEADER lines
// are written first, each as a "# " comment.
void write_truth_maps(std::ostream& out, const TruthModel& model, bool speed,
                      const std::vector<std::string>& header);

} // namespace hv::synth
