// The command line of helvox-synth.
#pragma once

#include "synth/clock.h"
#include "synth/truth.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv::synth {

inline constexpr std::string_view kUsage =
    "usage: helvox-synth (--rotations R1 R2 | --dates YYYY-MM-DD YYYY-MM-DD) --out DIR\n"
    "                    [--scenario steady|evolving] [--seed N] [--noise F] [--force]\n"
    "                    [--sources FILE] [--forward independent|program] [--power P]\n"
    "                    | helvox-synth --help";

// The longest period, days: it keeps the observations within the
// reconstruction's arrays and the grid within one year's turn.
inline constexpr double kMaxPeriodDays = 150.0;

// How the observations are made from the truth: by the independent forward
// model (its own propagation and line-of-sight integration), or by the
// program's own outflow model and line-of-sight weights.
enum class Forward { Independent, Program };

struct Options {
    double jd1 = 0.0, jd2 = 0.0; // the period, Julian dates, JD1 <= t < JD2
    std::string period;          // the period as given, for headers
    Scenario scenario = Scenario::Steady;
    std::uint64_t seed = 1;
    double noise = 1.0;  // factor on the standard noise levels (0: none)
    std::string out;     // output directory
    bool force = false;  // replace the data of an earlier run in OUT
    std::string sources; // catalogue file; empty: the built-in catalogue
    Forward forward = Forward::Independent;
    double power = 1.0; // independent forward model: density fluctuations dn ~ n^power
};

enum class Parsed { Run, Help, Error };

// Reads ARGS (without the program name) into OPT. Help: --help or -h was
// given. Error: ERROR says what is wrong.
Parsed parse_options(const std::vector<std::string_view>& args, const Clock& clock, Options& opt,
                     std::string& error);

} // namespace hv::synth
