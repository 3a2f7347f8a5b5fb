// The configuration dialogue up to the period: run kind, data sources, file
// templates, time values, limits and filters. The period and the product
// questions are in period.cpp and products.cpp.
#include "driver/dialogue.h"

#include "console/cmdline.h"
#include "console/prompts.h"
#include "driver/report.h"
#include "readers/cambridge.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>

namespace hv::driver {

using console::aski4;
using console::askr4;
using console::askwhat;
using console::askyn;

namespace {
// Inner boundary and map reference distances: up to 100 solar radii when
// given in radii, up to 0.5 AU in AU, so that the 3 AU grid above it still
// holds the inner planets and the observations' closest points.
constexpr float RRS_LOW = -100.0f, RRS_HIGH = 0.5f;
// Solar-wind speeds (km/s) and in-situ densities (cm^-3) beyond any observed.
constexpr float SPEED_MAX = 3000.0f, DENSITY_MAX = 1000.0f;
// Narrowest spatial filter, degrees.
constexpr float CONR_LOW = 5.0f;
} // namespace

float distance_au(float answer) {
    float r = answer < 0.0f ? -answer * RSUN_AU : answer;
    return std::max(r, RSUN_AU);
}

std::string ranged(std::string_view question, float low, float high) {
    const std::string lo = util::flt2str(low, 3);
    return std::string(question) + '$' + lo + '$' + util::flt2str(high, 3) + '$' + lo;
}

int hr_level(float h, float rrs) {
    if (h <= rrs) return 1;
    const long k = std::lround((h - rrs) / 0.1f) + 1;
    return static_cast<int>(std::min(k, 31L));
}

void ask_run_kind(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    askyn("Forecast mode?$no", d.BFORECAST);
    if (d.BFORECAST) {
        // Time zones lie within a day of UT.
        aski4(ranged("Offset between local computer time and UT (hours)?", -24, 24), p.IOFFUT);
        // A forecast sees only the part of the window before the present.
        p.NLVMIN /= 2;
        p.NLGMIN /= 2;
    }
    // NITERT + 1 passes; a thousand passes is hours of work, far beyond convergence.
    aski4(ranged("Number of iterations?", 0, 999), p.NITERT);
    askr4(ranged("Deconvolution distance (AU; 0=solar surface)?", RRS_LOW, RRS_HIGH), p.RRS);
    p.RRS = distance_au(p.RRS);
    // The map reference distances default to the source surface.
    d.RRV = p.RRS;
    d.RRG = p.RRS;
    int idecon = 3;
    askwhat("Deconvolve: velocity, G-level, both?$1$3", idecon);
    d.BVCON = idecon == 1 || idecon == 3;
    d.BGCON = idecon == 2 || idecon == 3;
}

namespace {
// Sets the one flag of an in-situ source choice.
void set_insitu(int choice, bool& ace, bool& ace2, bool& wind, bool& celias) {
    ace = choice == insitu::ACE;
    ace2 = choice == insitu::ACE2;
    wind = choice == insitu::WIND;
    celias = choice == insitu::CELIAS;
}
} // namespace

void ask_velocity_sources(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    d.IVSOURCE = 3;
    askwhat("Use velocity data from: VASK, Ooty, Nagoya, EISCAT?$1$3", d.IVSOURCE);
    if (d.IVSOURCE == vsource::VASK) {
        putline("Sorry: The VASK Velocity reconstructions are not yet supported. Try another.");
        util::osexit(0);
    }
    if (d.IVSOURCE == vsource::EISCAT) {
        // The line-of-sight weighting knows the observing configurations of
        // Nagoya/Ooty and Cambridge only; without one for EISCAT every weight
        // would be zero and every velocity source would be dropped.
        util::say("HLVX2020", "E", "NoWeights",
                  "EISCAT velocities have no line-of-sight weighting#choose Ooty or Nagoya");
    }
    p.BVMV2 = false;
    p.NLOSWV = 1;
    d.BVINSITU = true;
    askyn("Use in-situ velocity in the 3D reconstructions?$yes", d.BVINSITU);
    if (d.BVINSITU) {
        int choice = insitu::ACE;
        askwhat("Use in-situ velocity from: ACE_L0, ACE_L2, Wind, CELIAS$1$1", choice);
        set_insitu(choice, d.BVACE, d.BVACE2, d.BVWIND, d.BVCELIAS);
        askr4(ranged("Minimum velocity for in-situ velocity values?", 0, SPEED_MAX), p.VVMIN);
        askr4(ranged("Maximum velocity for in-situ velocity values?", p.VVMIN, SPEED_MAX), p.VVMAX);
    }
}

void ask_density_sources(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    d.IGSOURCE = d.IVSOURCE == vsource::OOTY ? gsource::OOTY : gsource::NAGOYA;
    askwhat(d.IVSOURCE == vsource::OOTY ? "Use G-level data from: Cambridge, Ooty, Nagoya?$1$2"
                                        : "Use G-level data from: Cambridge, Ooty, Nagoya?$1$3",
            d.IGSOURCE);
    p.BGMV2 = false;
    p.CCAM = "$CAM";
    p.NLOSWG = d.IGSOURCE == gsource::CAMBRIDGE ? 2 : 1;
    d.BDINSITU = true;
    askyn("Use in-situ density in the 3D reconstructions?$yes", d.BDINSITU);
    if (!d.BDINSITU) return;

    // The density source defaults to the in-situ velocity source; without one
    // it defaults to ACE level 0.
    int choice = insitu::ACE;
    const char* question = "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS$1$1";
    if (d.BVACE2) {
        choice = insitu::ACE2;
        question = "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS$1$2";
    } else if (d.BVWIND) {
        choice = insitu::WIND;
        question = "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS$1$3";
    } else if (d.BVCELIAS) {
        choice = insitu::CELIAS;
        question = "Use in-situ density from: ACE_L0, ACE_L2, Wind, CELIAS$1$4";
    }
    askwhat(question, choice);
    set_insitu(choice, d.BDACE, d.BDACE2, d.BDWIND, d.BDCELIAS);

    bool fit = true;
    if (d.BDACE) askyn("Fit in-situ density data to ACE level 0 data?$yes", fit);
    if (d.BDACE2) askyn("Fit in-situ density data to ACE level 2 data?$yes", fit);
    if (d.BDWIND) askyn("Fit in-situ density data to Wind?$yes", fit);
    if (d.BDCELIAS) askyn("Fit in-situ density data to CELIAS?$yes", fit);
    d.BDINSITU = fit;
    if (d.BDINSITU)
        askr4(ranged("Minimum density for fit in-situ density values", 0, DENSITY_MAX), p.DMIN);
    if (d.BDINSITU)
        askr4(ranged("Maximum density for fit in-situ density values", p.DMIN, DENSITY_MAX),
              p.DMAX);
}

void ask_fit_and_cambridge(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    if (d.BDACE) askyn("Fit mean g=level to ACE_L0?$yes", d.BFITG);
    if (d.BDACE2) askyn("Fit mean g=level to ACE_L2?$yes", d.BFITG);
    if (d.BDWIND) askyn("Fit mean g=level to Wind?$yes", d.BFITG);
    if (d.BDCELIAS) askyn("Fit mean g=level to CELIAS?$yes", d.BFITG);
    if (d.IGSOURCE == gsource::CAMBRIDGE)
        readers::setgipsy(p.CCAM, 0, d.IEDIT, p.MJDFRST, p.MJDLAST);
}

namespace {
// An in-situ template from the command line, or its default; the template in
// use is shown.
void insitu_template(const CommandLine& cmd, const char* key, const char* dflt,
                     std::string& cwild) {
    cwild = console::foreignfile(-cmd.NARG - 1, cmd.CVAR, key);
    if (util::itrim(cwild) == 0) cwild = dflt;
    putline(cwild);
}
} // namespace

void choose_templates(RunParameters& p, const DialogueVars& d, const CommandLine& cmd) {
    const int n = cmd.NARG;
    if (d.IVSOURCE == vsource::NAGOYA || d.IVSOURCE == vsource::EISCAT ||
        d.IGSOURCE == gsource::NAGOYA)
        p.CWILDNAGOYA = console::foreignfile(n, cmd.CVAR, "nagoya");
    if (d.IVSOURCE == vsource::OOTY || d.IGSOURCE == gsource::OOTY)
        p.CWILDOOTY = console::foreignfile(n, cmd.CVAR, "ooty");
    if (d.BVACE || d.BDACE)
        insitu_template(cmd, "ace", "/zshare/dat/insitu/acesw_????.hravg", p.CWILDACE);
    if (d.BVACE2 || d.BDACE2)
        insitu_template(cmd, "swace", "/zshare/dat/insitu/swace_????.hravg", p.CWILDACE2);
    if (d.BVWIND || d.BDWIND)
        insitu_template(cmd, "wind", "/zshare/dat/insitu/wind_swe/????_WIND_hourly_averages",
                        p.CWILDWIND);
    if (d.BVCELIAS || d.BDCELIAS)
        insitu_template(cmd, "celias", "/zshare/dat/insitu/celias_????.hravg", p.CWILDCELIAS);
}

namespace {
// The time-value questions (days of the reconstruction). The axis holds at
// most 53 values; a larger answer is asked again with 53 as the default. The
// grid starts a rotation before the period's centre, so fewer than 28 days
// would end it before the centre and leave the period without maps.
void ask_time_count(const char* question, int& nt) { aski4(ranged(question, 28, 53), nt); }

// Days combined in one step: from 0.6 days a rotation still fits on the
// 54-step axis, up to 5 days a rotation still has several steps.
constexpr float ANDAY_LOW = 0.6f, ANDAY_HIGH = 5.0f;
} // namespace

void ask_time_values(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    if (d.BVCON) {
        d.BVDAY = true;
        askyn("Deconvolve V from one day to the next?$yes", d.BVDAY);
        if (d.BVDAY) {
            askr4(ranged("Number of days to combine for velocity?", ANDAY_LOW, ANDAY_HIGH),
                  p.ANDAYV);
            if (d.IVSOURCE == vsource::EISCAT) p.NMIDHRV = -1;
            if (d.IVSOURCE == vsource::NAGOYA) p.NMIDHRV = -9;
            if (d.IVSOURCE == vsource::OOTY) p.NMIDHRV = -6;
            aski4(ranged("Number of hours from V UT midnight?", -24, 24), p.NMIDHRV);
        }
        ask_time_count("Number of velocity time values?", p.NTV);
    }
    if (d.BGCON) {
        d.BGDAY = true;
        askyn("Deconvolve G from one day to the next$yes", d.BGDAY);
        if (d.BGDAY) {
            askr4(ranged("Number of days to combine for g-level?", ANDAY_LOW, ANDAY_HIGH),
                  p.ANDAYG);
            if (d.IGSOURCE == gsource::NAGOYA) p.NMIDHRG = -9;
            if (d.IGSOURCE == gsource::OOTY) p.NMIDHRG = -6;
            aski4(ranged("Number of hours from g UT midnight?", -24, 24), p.NMIDHRG);
        }
        ask_time_count("Number of g-level time values?", p.NTG);
    }
}

namespace {
// "All ... data, East data, West data": West (2) is kept as -1.
void ask_side(const char* question, int& ieorw) {
    askwhat(question, ieorw);
    if (ieorw == 2) ieorw = -1;
}

std::string range_from(float low, const char* rest) {
    std::string s(1, '$');
    s += util::flt2str(low, 1);
    s += rest;
    return s;
}
} // namespace

void ask_velocity_limits(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    askr4(ranged("# of V-points per bin that constitute a deconvolution?", 0, 100), p.ANLIMITV);
    if (p.NITERT >= 9) p.LIMITOV = p.NITERT / 2;
    aski4(ranged("Iteration at which to limit V-source deviations, -1=none", -1,
                 static_cast<float>(p.NITERT)),
          p.LIMITOV);
    ask_side("All velocity data, East data, West data ?$0", p.IEORWV);
    askr4("Minimum elongation for V-data$0$180$", p.XELOWV);
    askr4("Maximum elongation for V-data" + range_from(p.XELOWV, "$180$"), p.XEHIGHV);
    askr4("Anti-Earth maximum velocity at 1 AU" + range_from(600, "$1000.0$"), p.AEMAXV);
    askr4("Anti-Earth minimum velocity at 1 AU" + range_from(0, "$400.0$"), p.AEMINV);
    askr4("Angular distance from Earth to begin V limit" + range_from(90, "$180.0$"), p.AEANGV);
    askr4("Maximum RA relative to Sun for V-data$0$180$", p.XRLIMV);
    askr4(ranged("V-map reference distance in AU (0=solar surface)?", RRS_LOW, RRS_HIGH), d.RRV);
    d.RRV = distance_au(d.RRV);
    askyn("Do you want to use a proxy map for velocity?", p.BVPROXY);
    askr4(ranged("Maximum upper limit for tomography velocity?", 0, SPEED_MAX), p.VLIM);
    askr4(ranged("Maximum lower limit for tomography velocity?", 0, SPEED_MAX), p.VLIL);
    askr4(ranged("Maximum upper limit for source velocity?", 0, SPEED_MAX), p.VLIMM);
    if (d.IVSOURCE == vsource::NAGOYA) p.VLIML = p.VLIL;
    askr4(ranged("Maximum lower limit for source velocity?", 0, SPEED_MAX), p.VLIML);
}

void ask_glevel_limits(Answers& a) {
    auto& p = a.p;
    auto& d = a.d;
    askr4(ranged("# of G-points per bin that constitute a deconvolution?", 0, 100), p.ANLIMITG);
    if (p.NITERT >= 9) p.LIMITOG = p.NITERT / 2;
    aski4(ranged("Iteration at which to limit G-source deviations, -1=none", -1,
                 static_cast<float>(p.NITERT)),
          p.LIMITOG);
    ask_side("All G-level data, East data, West data ?$0", p.IEORWG);
    const bool station = d.IGSOURCE == gsource::NAGOYA || d.IGSOURCE == gsource::OOTY;
    if (station) p.XELOWG = 11.5f;
    if (d.IGSOURCE == gsource::CAMBRIDGE) p.XELOWG = 30.0f;
    askr4("Minimum elongation for G-data$0$180$", p.XELOWG);
    if (station) p.XEHIGHG = 180.0f;
    if (d.IGSOURCE == gsource::CAMBRIDGE) p.XEHIGHG = 80.0f;
    askr4("Maximum elongation for G-data" + range_from(p.XELOWG, "$180$"), p.XEHIGHG);
    askr4("Anti-Earth maximum density at 1 AU" + range_from(5, "$30.$"), p.AEMAXD);
    askr4("Anti-Earth minimum density at 1 AU" + range_from(0, "$4.0$"), p.AEMIND);
    askr4("Angular distance from Earth to begin D limit" + range_from(90, "$180.0$"), p.AEANGD);
    askr4("Maximum RA relative to Sun for G-data$0$180$", p.XRLIMG);
    askr4(ranged("G-map reference distance in AU (0=solar surface)?", RRS_LOW, RRS_HIGH), d.RRG);
    d.RRG = distance_au(d.RRG);
    askyn("Do you want to use a proxy map for density?", p.BDPROXY);
    // The limits bound the g-levels (normalised, near 1); the factor scales
    // every g-level and must keep them positive.
    askr4(ranged("Maximum limit for G deconvolution?", 0, 100), p.GLIMP);
    askr4(ranged("Minimum limit for G deconvolution?", 0, 100), p.GLIMM);
    askr4(ranged("Factor by which to modify G-level?", 0.01f, 100), p.GLIMF);
}

void ask_filters(RunParameters& p, const DialogueVars& d) {
    askr4(ranged("G-level time hole filter?", 0, 10), p.CONSTG);
    askr4(ranged("Velocity time hole filter?", 0, 10), p.CONSTV);
    // Each velocity-side value defaults to the g-level answer just given. The
    // spatial filters are angular widths in degrees: below the grid's 20
    // degrees a hole between observations can no longer be filled.
    askr4(ranged(" G-level spatial filter?", CONR_LOW, 180), p.CONRD);
    p.CONRV = p.CONRD;
    askr4(ranged("Velocity spatial filter?", CONR_LOW, 180), p.CONRV);
    // Temporal widths in days, up to a rotation.
    askr4(ranged(" G-level temporal filter?", 0, 27), p.CONDT);
    p.CONVT = p.CONDT;
    askr4(ranged("Velocity temporal filter?", 0, 27), p.CONVT);
    if (d.IGSOURCE == gsource::NAGOYA || d.IGSOURCE == gsource::OOTY) p.PWG = 0.35f;
    if (d.IGSOURCE == gsource::CAMBRIDGE) p.PWG = 0.15f;
    // A power of 0 would make every g-level the same density.
    askr4(ranged(" G-level power to fit density?", 0.05f, 5), p.PWG);
    if (d.BGCON) askr4(ranged("1 AU average density to fit base?", 0.1f, 100), p.DEN1AU);
    p.PWV = p.PWG;
    askr4(ranged("G-level power to fit velocity?", 0.05f, 5), p.PWV);
    askr4(ranged("Radial G-level falloff to fit G density?", 0, 4), p.PWRG);
    p.PWRV = p.PWRG;
    askr4(ranged("Radial G-level falloff to fit V density?", 0, 4), p.PWRV);
    askr4(ranged("Solar wind speed for G-level traceback?", 100, SPEED_MAX), p.SPEED);
    // Anywhere on the grid: from the Sun to 3 AU (645 solar radii).
    askr4(ranged("Map Extraction distance (AU; 0=solar surface)?", -645, 3), p.RRX);
    p.RRX = distance_au(p.RRX);
}

void dialogue(RunState& run) {
    // The dialogue is the one stage that writes the answers.
    Answers& a = run.answers();
    ask_run_kind(a);
    if (a.d.BVCON)
        ask_velocity_sources(a);
    else
        askyn("Do you want to make a velocity map using mv^2 = con?$no", a.p.BVMV2);
    if (a.d.BGCON)
        ask_density_sources(a);
    else
        askyn("Do you want to make a density map using mv^2 = con?", a.p.BGMV2);
    ask_fit_and_cambridge(a);
    choose_templates(a.p, a.d, run.cmd);
    ask_time_values(a);
    if (a.d.BVCON) ask_velocity_limits(a);
    if (a.d.BGCON) ask_glevel_limits(a);
    ask_filters(a.p, a.d);
    ask_period(a, run.period, run.JDCAR, run.ICAR, run.t3d);
    ask_products(a, run.period.IYR, run.cmd, run.fieldmaps);
}

} // namespace hv::driver
