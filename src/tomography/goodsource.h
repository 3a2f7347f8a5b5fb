// Good-source files: after the last pass the observations are written back in
// the text form in which they were read, with the values of the observations
// the reconstruction rejected (flag 0) overwritten by a marker, so that the
// list can be fed to a later run.
//
// LAYOUT is the record layout of the IPS files read. Markers of a rejected
// observation:
//   records_115: velocity -999.0 in columns 23-31; no g-level marker
//   nagoya_66:   velocity -999 in columns 50-54; g-level 0.0 in columns 59-66
//                (-0.99999 for the in-situ observations of the combined file)
//   ooty_105:    velocity -9999 in columns 81-85; g-level -99.999 in columns 99-105
// The file is named after the input file of observation 1 with its second
// character replaced by "v", "g" or "e"; it is opened as a new file and an
// existing file is never overwritten (the run stops, exit status 2).
#pragma once

#include "util/units.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hv::tomography {

// Record layouts of the IPS observation files, by their record length.
enum class SourceLayout {
    records_115 = 0, // 115 characters (the other velocity and g-level sources)
    nagoya_66 = 1,   // 66 characters (Nagoya, and EISCAT velocities)
    ooty_105 = 2     // 105 characters (Ooty)
};

// The velocity observations 1..NLV+N_INV with the velocity marker.
void writegoodsourcev(util::Units& units, SourceLayout layout,
                      std::span<const std::string> cvgfiles, std::span<const std::string> srcvg,
                      std::span<const std::int32_t> nbsv, int nlv, int n_inv);

// The g-level observations 1..NLG+N_ING with the g-level marker.
void writegoodsourceg(util::Units& units, SourceLayout layout,
                      std::span<const std::string> cggfiles, std::span<const std::string> srcgv,
                      std::span<const std::int32_t> nbsg, int nlg, int n_ing);

// The velocity list when it is also the g-level list: both markers, the
// velocity one first; NBSG(n) is read with the velocity observation's index.
void writegoodsourcegv(util::Units& units, SourceLayout layout,
                       std::span<const std::string> cvgfiles, std::span<const std::string> srcvg,
                       std::span<const std::int32_t> nbsv, std::span<const std::int32_t> nbsg,
                       int nlv, int n_inv);

} // namespace hv::tomography
