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

using console::askr4;
using console::aski4;
using console::askwhat;
using console::askyn;

float distance_au(float answer) {
    float r = answer < 0.0f ? -answer * RSUN_AU : answer;
    return std::max(r, RSUN_AU);
}

int hr_level(float h, float rrs) {
    if (h <= rrs) return 1;
    const long k = std::lround((h - rrs) / 0.1f) + 1;
    return static_cast<int>(std::min(k, 31L));
}

void ask_run_kind(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    askyn("Forecast mode?$no", d.BFORECAST);
    if (d.BFORECAST) {
        aski4("Offset between local computer time and UT (hours)?", p.IOFFUT);
        // A forecast sees only the part of the window before the present.
        p.NLVMIN /= 2;
        p.NLGMIN /= 2;
    }
    aski4("Number of iterations?", p.NITERT);
    askr4("Deconvolution distance (AU; 0=solar surface)?", p.RRS);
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

void ask_velocity_sources(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    d.IVSOURCE = 3;
    askwhat("Use velocity data from: VASK, Ooty, Nagoya, EISCAT?$1$3", d.IVSOURCE);
    if (d.IVSOURCE == vsource::VASK) {
        putline("Sorry: The VASK Velocity reconstructions are not yet supported. Try another.");
        util::osexit(0);
    }
    p.BVMV2 = false;
    p.NLOSWV = d.IVSOURCE == vsource::EISCAT ? 4 : 1;
    d.BVINSITU = true;
    askyn("Use in-situ velocity in the 3D reconstructions?$yes", d.BVINSITU);
    if (d.BVINSITU) {
        int choice = insitu::ACE;
        askwhat("Use in-situ velocity from: ACE_L0, ACE_L2, Wind, CELIAS$1$1", choice);
        set_insitu(choice, d.BVACE, d.BVACE2, d.BVWIND, d.BVCELIAS);
        askr4("Minimum velocity for in-situ velocity values?", p.VVMIN);
        askr4("Maximum velocity for in-situ velocity values?", p.VVMAX);
    }
}

void ask_density_sources(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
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
    if (d.BDINSITU) askr4("Minimum density for fit in-situ density values", p.DMIN);
    if (d.BDINSITU) askr4("Maximum density for fit in-situ density values", p.DMAX);
}

void ask_fit_and_cambridge(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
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
void insitu_template(const RunState& run, const char* key, const char* dflt, std::string& cwild) {
    cwild = console::foreignfile(-run.cmd.NARG - 1, run.cmd.CVAR, key);
    if (util::itrim(cwild) == 0) cwild = dflt;
    putline(cwild);
}
} // namespace

void choose_templates(RunState& run) {
    auto& p = run.p;
    const auto& d = run.d;
    const int n = run.cmd.NARG;
    if (d.IVSOURCE == vsource::NAGOYA || d.IVSOURCE == vsource::EISCAT || d.IGSOURCE == gsource::NAGOYA)
        p.CWILDNAGOYA = console::foreignfile(n, run.cmd.CVAR, "nagoya");
    if (d.IVSOURCE == vsource::OOTY || d.IGSOURCE == gsource::OOTY)
        p.CWILDOOTY = console::foreignfile(n, run.cmd.CVAR, "ooty");
    if (d.BVACE || d.BDACE)
        insitu_template(run, "ace", "/zshare/dat/insitu/acesw_????.hravg", p.CWILDACE);
    if (d.BVACE2 || d.BDACE2)
        insitu_template(run, "swace", "/zshare/dat/insitu/swace_????.hravg", p.CWILDACE2);
    if (d.BVWIND || d.BDWIND)
        insitu_template(run, "wind", "/zshare/dat/insitu/wind_swe/????_WIND_hourly_averages", p.CWILDWIND);
    if (d.BVCELIAS || d.BDCELIAS)
        insitu_template(run, "celias", "/zshare/dat/insitu/celias_????.hravg", p.CWILDCELIAS);
}

namespace {
// The time-value questions: the axis holds at most 53 values, so a larger
// answer is replaced by 53 and the question asked again.
void ask_time_count(const char* question, int& nt) {
    aski4(question, nt);
    while (nt >= 54) {
        nt = 53;
        aski4(question, nt);
    }
}
} // namespace

void ask_time_values(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    if (d.BVCON) {
        d.BVDAY = true;
        askyn("Deconvolve V from one day to the next?$yes", d.BVDAY);
        if (d.BVDAY) {
            askr4("Number of days to combine for velocity?", p.ANDAYV);
            if (d.IVSOURCE == vsource::EISCAT) p.NMIDHRV = -1;
            if (d.IVSOURCE == vsource::NAGOYA) p.NMIDHRV = -9;
            if (d.IVSOURCE == vsource::OOTY) p.NMIDHRV = -6;
            aski4("Number of hours from V UT midnight?", p.NMIDHRV);
        }
        ask_time_count("Number of velocity time values?", p.NTV);
    }
    if (d.BGCON) {
        d.BGDAY = true;
        askyn("Deconvolve G from one day to the next$yes", d.BGDAY);
        if (d.BGDAY) {
            askr4("Number of days to combine for g-level?", p.ANDAYG);
            if (d.IGSOURCE == gsource::NAGOYA) p.NMIDHRG = -9;
            if (d.IGSOURCE == gsource::OOTY) p.NMIDHRG = -6;
            aski4("Number of hours from g UT midnight?", p.NMIDHRG);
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

void ask_velocity_limits(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    askr4("# of V-points per bin that constitute a deconvolution?", p.ANLIMITV);
    if (p.NITERT >= 9) p.LIMITOV = p.NITERT / 2;
    aski4("Iteration at which to limit V-source deviations, -1=none", p.LIMITOV);
    ask_side("All velocity data, East data, West data ?$0", p.IEORWV);
    askr4("Minimum elongation for V-data$0$180$", p.XELOWV);
    askr4("Maximum elongation for V-data" + range_from(p.XELOWV, "$180$"), p.XEHIGHV);
    askr4("Anti-Earth maximum velocity at 1 AU" + range_from(600, "$1000.0$"), p.AEMAXV);
    askr4("Anti-Earth minimum velocity at 1 AU" + range_from(0, "$400.0$"), p.AEMINV);
    askr4("Angular distance from Earth to begin V limit" + range_from(90, "$180.0$"), p.AEANGV);
    askr4("Maximum RA relative to Sun for V-data$0$180$", p.XRLIMV);
    askr4("V-map reference distance in AU (0=solar surface)?", d.RRV);
    d.RRV = distance_au(d.RRV);
    askyn("Do you want to use a proxy map for velocity?", p.BVPROXY);
    askr4("Maximum upper limit for tomography velocity?", p.VLIM);
    askr4("Maximum lower limit for tomography velocity?", p.VLIL);
    askr4("Maximum upper limit for source velocity?", p.VLIMM);
    if (d.IVSOURCE == vsource::NAGOYA) p.VLIML = p.VLIL;
    askr4("Maximum lower limit for source velocity?", p.VLIML);
}

void ask_glevel_limits(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    askr4("# of G-points per bin that constitute a deconvolution?", p.ANLIMITG);
    if (p.NITERT >= 9) p.LIMITOG = p.NITERT / 2;
    aski4("Iteration at which to limit G-source deviations, -1=none", p.LIMITOG);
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
    askr4("G-map reference distance in AU (0=solar surface)?", d.RRG);
    d.RRG = distance_au(d.RRG);
    askyn("Do you want to use a proxy map for density?", p.BDPROXY);
    askr4("Maximum limit for G deconvolution?", p.GLIMP);
    askr4("Minimum limit for G deconvolution?", p.GLIMM);
    askr4("Factor by which to modify G-level?", p.GLIMF);
}

void ask_filters(RunState& run) {
    auto& p = run.p;
    const auto& d = run.d;
    askr4("G-level time hole filter?", p.CONSTG);
    askr4("Velocity time hole filter?", p.CONSTV);
    // Each velocity-side value defaults to the g-level answer just given.
    askr4(" G-level spatial filter?", p.CONRD);
    p.CONRV = p.CONRD;
    askr4("Velocity spatial filter?", p.CONRV);
    askr4(" G-level temporal filter?", p.CONDT);
    p.CONVT = p.CONDT;
    askr4("Velocity temporal filter?", p.CONVT);
    if (d.IGSOURCE == gsource::NAGOYA || d.IGSOURCE == gsource::OOTY) p.PWG = 0.35f;
    if (d.IGSOURCE == gsource::CAMBRIDGE) p.PWG = 0.15f;
    askr4(" G-level power to fit density?", p.PWG);
    if (d.BGCON) askr4("1 AU average density to fit base?", p.DEN1AU);
    p.PWV = p.PWG;
    askr4("G-level power to fit velocity?", p.PWV);
    askr4("Radial G-level falloff to fit G density?", p.PWRG);
    p.PWRV = p.PWRG;
    askr4("Radial G-level falloff to fit V density?", p.PWRV);
    askr4("Solar wind speed for G-level traceback?", p.SPEED);
    askr4("Map Extraction distance (AU; 0=solar surface)?", p.RRX);
    p.RRX = distance_au(p.RRX);
}

void dialogue(RunState& run) {
    ask_run_kind(run);
    if (run.d.BVCON)
        ask_velocity_sources(run);
    else
        askyn("Do you want to make a velocity map using mv^2 = con?$no", run.p.BVMV2);
    if (run.d.BGCON)
        ask_density_sources(run);
    else
        askyn("Do you want to make a density map using mv^2 = con?", run.p.BGMV2);
    ask_fit_and_cambridge(run);
    choose_templates(run);
    ask_time_values(run);
    if (run.d.BVCON) ask_velocity_limits(run);
    if (run.d.BGCON) ask_glevel_limits(run);
    ask_filters(run);
    ask_period(run);
    ask_products(run);
}

} // namespace hv::driver
