// A whole synthetic data set: the Nagoya IPS files, the ACE level 0 hourly
// files and the truth, written under the output directory as
//   nagoya/daily/nagoya.YYYY      IPS velocities and g-values
//   insitu/acesw_YYYY.hravg       hourly speed and density at Earth
//   truth/ss_speed.txt            source-surface speed maps, km/s
//   truth/ss_density.txt          source-surface density maps, cm^-3
//   truth/earth.txt               speed and density along the Earth's path, hourly
//   truth/scenario.txt            what the data set was made from
// The IPS values are the program's own model of each line of sight through the
// truth: the records are read back with the program's Nagoya reader and the
// lines of sight it makes of them are put through the outflow model and the
// line-of-sight weighting of the reconstruction.
#pragma once

#include "synth/clock.h"
#include "synth/independent.h"
#include "synth/ips.h"
#include "synth/model.h"
#include "synth/options.h"
#include "tomography/obsset.h"

#include <memory>
#include <string>
#include <vector>

namespace hv::synth {

// Noise levels at --noise 1: relative standard deviations of log-normal noise.
inline constexpr double kIpsSpeedNoise = 0.05;
inline constexpr double kGlevelNoise = 0.05;
inline constexpr double kInsituSpeedNoise = 0.02;
inline constexpr double kInsituDensityNoise = 0.05;

struct DataSet {
    std::vector<NagoyaRecord> ips;           // the records as written
    std::vector<Hour> hours;                 // the hours at Earth
    std::vector<float> v_insitu, n_insitu;   // their speed and density as written
    ModelValues model;                       // the noise-free model values
    HeldOutTruth held;                       // the truth away from the observations
    std::unique_ptr<tomography::ObsSet> obs; // the program's reading of the records, and the hours
    std::vector<std::string> files;          // the files written, relative to the output directory
};

// Writes the data set of OPT under OPT.out. Returns 0, or with ERROR set 2 for
// input that cannot be used (catalogue, an output directory holding an earlier
// data set without --force) and 1 for a failure to write.
int generate(const Options& opt, const Clock& clock, DataSet& ds, std::string& error);

} // namespace hv::synth
