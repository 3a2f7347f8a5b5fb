// helvox-synth: a synthetic data set for helvox from a known truth. Nagoya IPS
// velocities and g-values and ACE level 0 hourly averages, made by a forward
// model of its own (or, on request, by the program's outflow model and
// line-of-sight weighting), and the truth they were made from, with
// source-surface field maps. Usage and errors
// on standard error with exit status 2; a failure to write exits with 1.
#include "synth/clock.h"
#include "synth/generate.h"
#include "synth/options.h"
#include "util/say.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed only for Parsed::Help, after hv::synth::kUsage and a newline; the raw literal itself
// begins with a newline, so one blank line separates the usage line from this text.
constexpr std::string_view kHelp = R"(
Writes a synthetic data set for helvox: Nagoya IPS observations and ACE level 0
hourly averages made from a known truth, and that truth.

  --rotations R1 R2   the period, from Carrington variable R1 to R2 (1963.5 1966.0)
  --dates D1 D2       or the days D1 to D2 (YYYY-MM-DD, both included)
  --out DIR           the output directory (made if needed)
  --scenario NAME     steady (default): slow wind (375 km/s) about a tilted,
                      warped current sheet, fast wind (725 km/s) towards the
                      poles, n v^2 constant (7 cm^-3 at 1 AU in slow wind);
                      evolving: the same, and a fast stream near the sheet
                      that appears at 40% of the period
  --seed N            seed of the noise (default 1); the same arguments give
                      the same files, byte for byte
  --noise F           noise factor (default 1: IPS speed and g-level 5%,
                      in-situ speed 2%, density 5%); 0 for none
  --force             replace DIR/nagoya, DIR/insitu, DIR/truth and
                      DIR/bfield of an earlier run
  --sources FILE      radio-source catalogue (default: the built-in list,
                      data/ips_sources.txt)
  --forward MODEL     independent (default): the truth carried out by its own
                      solver (Burgers flow on radial columns, mass conserved)
                      and lines of sight integrated every 0.01 AU past 3.2 AU
                      with a weak-scattering response and dn ~ n^P;
                      program: the program's own outflow model and
                      line-of-sight weights
  --power P           the exponent P of the independent model (default 1)
  --help              this text

The period lasts 1 to 150 days within 1986-2049. Files written under DIR:
  nagoya/daily/nagoya.YYYY   one line per observation, Nagoya layout
  insitu/acesw_YYYY.hravg    hourly speed and density at Earth, ACE level 0
  truth/ss_speed.txt, truth/ss_density.txt   source-surface maps per day
  truth/earth.txt            the truth at Earth, one line per hour (independent
                             model: and the same a rotation earlier)
  truth/mercury.txt, truth/venus.txt, truth/mars.txt   the same at the planets
  truth/1au_speed.txt, truth/1au_density.txt   daily 1 AU maps, 5 degrees
                             (these four with the independent model only)
  truth/scenario.txt         what the data set was made from
  bfield/wso/CRnnnn.txt      source-surface field of a tilted dipole turning
  bfield/nso_noaa/nso*.fts   with the Sun: WSO text and NSO/NOAA FITS maps
helvox reads it with DAT=DIR and 'ace=DIR/insitu/acesw_????.hravg', and the
field maps with 'wso=DIR/bfield/wso/CR*.txt' or
'nso_noaa=DIR/bfield/nso_noaa/nso*.fts'.
)";

// Returns the process status: 0 after help or a finished run, 2 after a parse error, and otherwise
// whatever non-zero code generate gives back. The timer starts before the clock is built, so the
// reported time includes clock building and parsing.
int run(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    // Drops argv[0]; with argc equal to 1 the list is empty. The views point into argv, which
    // outlives the whole run.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // parse_options takes the clock, so it must exist before any argument is read.
    const hv::synth::Clock clock = hv::synth::make_clock();
    hv::synth::Options opt;
    std::string error;
    // The three cases cover every Parsed value; Help and Error return at once, and only Run falls
    // through to generation.
    switch (hv::synth::parse_options(args, clock, opt, error)) {
    case hv::synth::Parsed::Help: std::cout << hv::synth::kUsage << '\n' << kHelp; return 0;
    case hv::synth::Parsed::Error:
        // The message and the usage go to standard error, not standard output, and the status 2
        // marks a usage error.
        std::cerr << "helvox-synth: " << error << '\n' << hv::synth::kUsage << '\n';
        return 2;
    case hv::synth::Parsed::Run: break;
    }

    hv::synth::DataSet ds;
    // generate fills DS and ERROR; its non-zero code becomes the exit status unchanged, so a write
    // failure leaves with the code it chose.
    if (const int rc = hv::synth::generate(opt, clock, ds, error); rc != 0) {
        std::cerr << "helvox-synth: " << error << '\n';
        return rc;
    }
    // steady_clock measures elapsed time that does not jump when the system clock is reset.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "helvox-synth: " << hv::synth::scenario_name(opt.scenario) << " scenario, "
              << opt.period << ", seed " << opt.seed << '\n'
              << "  " << ds.ips.size() << " IPS observations, " << ds.hours.size()
              << " hours at Earth\n";
    // The entries of ds.files are paths relative to the output directory, printed here joined to
    // it with a slash.
    for (const auto& f : ds.files) std::cout << "  " << opt.out << '/' << f << '\n';
    char took[32];
    // snprintf with %.1f gives one decimal place whatever the state of std::cout, e.g. 12.345 s
    // prints as 12.3; a longer result would be cut at the 32-byte buffer.
    std::snprintf(took, sizeof took, "%.1f", seconds);
    std::cout << "  done in " << took << " s\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Messages of the program's routines are kept back, and shown only when
    // one of them ends the run.
    std::ostringstream log;
    // From here on the routines' messages collect in LOG instead of the console; this must happen
    // before run so none of them reach the screen on a normal run.
    hv::util::set_console_out(&log);
    int status = 0;
    // Only hv::util::Stop is caught: its saved messages are printed to standard error and its
    // status becomes the exit status. Any other exception leaves main uncaught.
    try {
        status = run(argc, argv);
    } catch (const hv::util::Stop& stop) {
        std::cerr << log.str();
        status = stop.status;
    }
    // LOG is a local of main, so the routines' output is pointed away from it before it is
    // destroyed; this is reached on both the normal and the Stop path.
    hv::util::set_console_out(nullptr);
    return status;
}
