// The last questions of the dialogue: which products the run writes, the
// high-resolution levels, the bodies of the time series and the magnetic map.
#include "bfield/choose.h"
#include "console/prompts.h"
#include "driver/dialogue.h"
#include "output/write3d.h"

#include <algorithm>

namespace hv::driver {

using console::aski4;
using console::askr4;
using console::askyn;

namespace {

// Heights of the high-resolution levels, AU: the grid's 31 levels end 3 AU
// above the source surface.
constexpr float HR_TOP = 3.1f;

// The 3D files once they are asked for, with the further 1/r fall-off of the
// density beyond 1 AU when the answer asks for it.
output::Write3dMode files_mode(bool further_falloff) {
    return further_falloff ? output::Write3dMode::files_further_falloff
                           : output::Write3dMode::files;
}

// The error limits of the high-resolution files (and of the high-resolution
// base with the same questions): a velocity limit switches the density
// limit on the velocities off, and the other way round.
struct ErrorLimits {
    bool& ddener; // density error limits HR densities
    float& erdlos;
    bool& vdener; // density error limits HR velocities
    bool& vverer; // velocity error limits HR velocities
    float& ervlos;
    bool& dverer; // velocity error limits HR densities
};

void ask_error_limits(ErrorLimits e, const char* velocity_crossing) {
    askyn("Do you want the density error to limit HR densities?$no", e.ddener);
    if (e.ddener) {
        askr4(ranged("What density L.O.S. crossing limit?", 0, 1000), e.erdlos);
        askyn("Do you want the density error to limit HR velocities?$no", e.vdener);
    }
    askyn("Do you want the velocity error to limit HR velocities?$no", e.vverer);
    if (e.vverer) {
        e.vdener = false;
        askr4(ranged(velocity_crossing, 0, 1000), e.ervlos);
        askyn("Do you want the velocity error to limit HR densities?$no", e.dverer);
        if (e.dverer) e.ddener = false;
    }
}

// The bodies of one kind of time series; Ulysses only before 2009, STEREO and
// MESSENGER from 2007 on.
void ask_bodies(std::array<bool, body::COUNT + 1>& b, int year, const char* kind) {
    const std::string k(kind);
    auto ask = [&](const char* article_body, int element) {
        bool yes = true;
        askyn(std::string("Output ") + article_body + " parameter " + k + "?$yes", yes);
        b[static_cast<std::size_t>(element)] = yes;
    };
    ask("an Earth", body::EARTH);
    ask("a Mercury", body::MERCURY);
    ask("a Venus", body::VENUS);
    ask("a Mars", body::MARS);
    if (year < 2009) ask("a Ulysses", body::ULYSSES);
    if (year >= 2007) {
        ask("a STEREO A", body::STEREO_A);
        ask("a STEREO B", body::STEREO_B);
        ask("a MESSENGER", body::MESSENGER);
    }
}

} // namespace

void ask_products(Answers& a, int iyr, const CommandLine& cmd, bfield::FieldMaps& fieldmaps) {
    auto& p = a.p;
    auto& d = a.d;
    askyn("Do you want to output model-source files$no", p.BWRITEMS);
    askyn("Do you want to output l.o.s. source surface maps$no", p.BWRITELOS);
    askyn("Do you want one shift matrix per iteration$no", d.BSHIFTITER);
    askyn("Output good source files$yes", p.BSOURCE);
    askyn("Output three D error files$yes", p.BWRERR);

    askyn("Output 3D files with holes?$no", p.BWRITE3D1);
    if (p.BWRITE3D1) {
        // Every step and its intermediate times go into the run-long arrays:
        // with up to 54 steps, 3 intermediate times fill their 220 places.
        aski4(ranged("Number of intermediate rotation densities with holes?", 0, 3), d.NINTHOLES);
        askyn("Remove a further 1/r beyond 1 AU?$no", p.BONEOR1);
        d.IR1HOLES = files_mode(p.BONEOR1);
    }
    askyn("Output 3D mostly filled files?$no", p.BWRITE3D2);
    if (p.BWRITE3D2) {
        aski4(ranged("Number of intermediate filled rotation densities?", 0, 9), d.NINTFILLED);
        askyn("Remove a further 1/r beyond 1 AU?$no", p.BONEOR2);
        d.IR1FILLED = files_mode(p.BONEOR2);
    }

    askyn("Output 3D high resolution files?$yes", p.BWRITE3D_HR);
    if (p.BWRITE3D_HR) {
        d.HRMIN = p.RRS;
        askr4(ranged("Minimum high-resolution height in AU?", 0, HR_TOP), d.HRMIN);
        d.NHRMIN = hr_level(d.HRMIN, p.RRS);
        askr4(ranged("Maximum high-resolution height in AU?", 0, HR_TOP), d.HRMAX);
        d.NHRMAX = std::max(hr_level(d.HRMAX, p.RRS), d.NHRMIN);
        ask_error_limits({p.BDDENER, p.ERDLOS, p.BVDENER, p.BVVERER, p.ERVLOS, p.BDVERER},
                         "What velocity L.O.S. crossing limit?");
    }
    askyn("Output completely filled 3D files?$no", p.BWRITE3DO);

    askyn("Output a 3D high resolution base?$no", p.BWRITE3D_HRB);
    if (p.BWRITE3D_HRB) {
        askr4(ranged("High-resolution base height in AU?", 0, HR_TOP), d.HRBASE);
        d.NHRBASE = hr_level(d.HRBASE, p.RRS);
        ask_error_limits({p.BDDENERB, p.ERDLOSB, p.BVDENERB, p.BVVERERB, p.ERVLOSB, p.BDVERERB},
                         "What velocity L.O.S2/7/2011. crossing limit?");
        // The base files reach up to the same top level as the
        // high-resolution files; without those, from the stored maximum height.
        if (!p.BWRITE3D_HR) d.NHRMAX = std::max(hr_level(d.HRMAX, p.RRS), d.NHRBASE);
    }

    ask_bodies(p.BEXTRACT, iyr, "file");
    ask_bodies(p.BEXTRACTF, iyr, "filled file");

    askyn("Do you want to make a magnetic map?", p.BMAGNETIC);
    if (p.BMAGNETIC) p.BMAGNETIC = bfield::bfield_choose(fieldmaps, cmd.NARG, cmd.CVAR);
}

} // namespace hv::driver
