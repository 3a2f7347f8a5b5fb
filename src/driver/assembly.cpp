// The observation assembly stage: reader calls in order, the in-situ reads,
// screening with the forecast cut-off, the g-level working set and the count
// of usable values.
#include "driver/assembly.h"

#include "driver/report.h"
#include "readers/cambridge.h"
#include "readers/insitu.h"
#include "readers/ips.h"
#include "readers/nagoya.h"
#include "readers/ooty.h"
#include "time/calendar.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"

#include <algorithm>
#include <cmath>

namespace hv::driver {

namespace {

using tomography::NCAR;
using tomography::ObsSet;

// The forecast cut-off: the year and day of year of the MJD answered.
struct CutOff {
    int iyr = 0;
    double doy = 0.0;
    // Strictly later only: an observation exactly at the cut-off day keeps its place.
    bool after(int iyr_obs, double doy_obs) const {
        return iyr_obs > iyr || (iyr_obs == iyr && doy_obs > doy);
    }
};

CutOff forecast_cutoff(double XMJD) {
    CutOff c;
    double xj = XMJD, yr = 0.0;
    // julian8 turns the MJD into the year and day of year stored in C; YR is not used.
    time::julian8(time::JulianMode::date_from_mjd, c.iyr, c.doy, xj, yr);
    return c;
}

// The last observation that still takes part, reported at the first one
// removed by the forecast cut-off.
struct LastValid {
    // Until an entry is kept, the report shows nine blanks and year 0.
    std::string name = std::string(9, ' ');
    int iyr = 0;
    double doy = 0.0;
};

void report_last_valid(std::string_view text, const LastValid& last) {
    static const util::RecordFormat fmt("(A,A9,A,F10.4,A,I5)");
    putline(util::write_record(fmt, text, last.name, " on", last.doy, " of", last.iyr));
}

void remove(tomography::ObsColumn<std::int32_t>& nbs, tomography::ObsColumn<float>& values, int n) {
    // A zero flag takes the entry out of the fit, and its value is also set to the bad-value
    // marker.
    nbs(n) = 0;
    values(n) = util::badr4();
}

// In-situ readers of one source: velocity and density.
using VelocityReader = void (*)(util::Units& units, std::string_view cwild, int ncar,
                                const double* jdcar, float xcbeg, float xcend, float vvmax,
                                float vvmin, int icar, float rrs, int nsmax, int nl, int& nin,
                                ObsSet& set);
using DensityReader = void (*)(util::Units& units, std::string_view cwild, int ncar,
                               const double* jdcar, float xcbeg, float xcend, float vvmax,
                               float vvmin, int icar, float rrs, int nsmax, int nsmax2, int nl,
                               int& nin, ObsSet& set);

struct InsituSource {
    bool velocity, density; // chosen for velocity / density
    VelocityReader vreader;
    DensityReader dreader;
    const std::string* cwild;
};

} // namespace

std::string cambridge_cell_name(float xll, float xdl) {
    // Both coordinates are rounded to the nearest multiple of 5: 12.4 gives 10 and 12.6 gives 15.
    // I5 and I4 give a name of 9 characters.
    const auto k = [](float x) { return static_cast<std::int32_t>(std::lround(x / 5.0f)) * 5; };
    static const util::RecordFormat fmt("(I5,I4)");
    return util::write_record(fmt, k(xll), k(xdl));
}

void read_ips(util::Units& units, readers::IpsTemplates& templates, const RunParameters& p,
              const DialogueVars& d, const ReadingWindow& window, const ReadSet& v,
              const ReadSet& g) {
    // Entries left unfilled keep year 0, which the forecast cut-off treats as not taking part in
    // IPS sets. NL is 0 when no source is chosen.
    std::fill(v.obs.iyrs.begin(), v.obs.iyrs.end(), 0);
    std::fill(g.obs.iyrs.begin(), g.obs.iyrs.end(), 0);
    v.NL = 0;
    g.NL = 0;

    const readers::IpsLimits vlimits{p.XELOWV, p.XEHIGHV, p.IEORWV, p.XRLIMV};
    const readers::IpsLimits glimits{p.XELOWG, p.XEHIGHG, p.IEORWG, p.XRLIMG};
    auto ips = [&](const readers::IpsStation& station, const std::string& cwild, float rrs,
                   const readers::IpsLimits& limits, ObsSet& obs) {
        return readers::readvipsn8(units, templates, station, cwild, NCAR, window.JDCAR.data(),
                                   window.XCWBEG, window.XCWEND, window.ICAR, window.XMJDEND, rrs,
                                   limits, obs);
    };
    // EISCAT data come in the Nagoya layout from the "nagoya" template.
    if (d.IVSOURCE == vsource::NAGOYA || d.IVSOURCE == vsource::EISCAT)
        v.NL = ips(readers::kNagoya, p.CWILDNAGOYA, d.RRV, vlimits, v.obs);
    // Each set has a single source, so at most one reader fills it.
    if (d.IVSOURCE == vsource::OOTY) v.NL = ips(readers::kOoty, p.CWILDOOTY, d.RRV, vlimits, v.obs);

    if (d.IGSOURCE == gsource::CAMBRIDGE)
        g.NL = readers::readgips8(units, p.CCAM, NCAR, window.JDCAR.data(), d.IEDIT, d.BFORECAST,
                                  window.XCWBEG, window.XCWEND, window.XMJDEND, p.MJDFRST,
                                  p.MJDLAST, d.RRG, p.SPEED, p.GPOWER, glimits, g.obs);
    if (d.IGSOURCE == gsource::OOTY) g.NL = ips(readers::kOoty, p.CWILDOOTY, d.RRG, glimits, g.obs);
    if (d.IGSOURCE == gsource::NAGOYA)
        g.NL = ips(readers::kNagoya, p.CWILDNAGOYA, d.RRG, glimits, g.obs);
}

void read_insitu(util::Units& units, const RunParameters& p, const DialogueVars& d,
                 const ReadingWindow& window, const ReadSet& v, const ReadSet& g) {
    freeline("Before the in-situ reads bVACE, bVACE2, bVWind, bVCELIAS", d.BVACE, d.BVACE2,
             d.BVWIND, d.BVCELIAS);
    freeline("Before the in-situ reads bDACE, bDACE2, bDWind, bDCELIAS", d.BDACE, d.BDACE2,
             d.BDWIND, d.BDCELIAS);
    putline(" ");

    // The in-situ sources are read in this order, and each reader gets N_IN by reference starting
    // from 0, so the order decides where each source's values land behind the NL IPS entries.
    const InsituSource sources[] = {
        {d.BVACE, d.BDACE, readers::readace8_v, readers::readace8_d, &p.CWILDACE},
        {d.BVACE2, d.BDACE2, readers::readace28_v, readers::readace28_d, &p.CWILDACE2},
        {d.BVWIND, d.BDWIND, readers::readwind8_v, readers::readwind8_d, &p.CWILDWIND},
        {d.BVCELIAS, d.BDCELIAS, readers::readcelias8_v, readers::readcelias8_d, &p.CWILDCELIAS}};
    const int nsmax = tomography::NSMAX;
    v.N_IN = 0;
    for (const auto& c : sources)
        if (c.velocity)
            c.vreader(units, *c.cwild, NCAR, window.JDCAR.data(), window.XCWBEG, window.XCWEND,
                      p.VVMAX, p.VVMIN, window.ICAR, d.RRV, nsmax, v.NL, v.N_IN, v.obs);
    g.N_IN = 0;
    for (const auto& c : sources)
        if (c.density)
            c.dreader(units, *c.cwild, NCAR, window.JDCAR.data(), window.XCWBEG, window.XCWEND,
                      p.VVMAX, p.VVMIN, window.ICAR, d.RRG, nsmax, nsmax, g.NL, g.N_IN, g.obs);
}

void screen_observations(const RunParameters& p, const DialogueVars& d, const Period& t,
                         const ScreenedSet& vset, const ScreenedSet& gset) {
    const bool forecast = d.BFORECAST;
    auto& v = vset.obs;
    auto& g = gset.obs;
    // Every entry starts out taking part, with zero spread; screening then clears the flags.
    std::fill(vset.SSIG.begin(), vset.SSIG.end(), 0.0f);
    std::fill(gset.SSIG.begin(), gset.SSIG.end(), 0.0f);
    std::fill(vset.NBS.begin(), vset.NBS.end(), 1);
    std::fill(gset.NBS.begin(), gset.NBS.end(), 1);

    // The cut-off stays at year 0, day 0 unless this is a forecast, and it is only consulted in
    // that case.
    CutOff cut;
    if (forecast) {
        cut = forecast_cutoff(t.XMJD);
        static const util::RecordFormat fmt("(A,F10.4,A,I5)");
        putline(
            util::write_record(fmt, "The Forecast cut-off time is DOY", cut.doy, " of", cut.iyr));
    }
    static const util::RecordFormat counts("(A,4I10)");
    putline(util::write_record(counts, "NLG, NLV, N_ING, N_INV", gset.NL, vset.NL, gset.N_IN,
                               vset.N_IN));

    // The forecast cut-off over entries FIRST..LAST of a set: entries after the
    // cut-off (or, for IPS entries, of year 0) are removed; the last entry that
    // still takes part is reported at the first removal. Returns the number
    // removed.
    auto cut_off = [&](const ObsSet& obs, tomography::ObsColumn<std::int32_t>& nbs,
                       tomography::ObsColumn<float>& values, int first, int last, bool year0,
                       std::string_view text, LastValid& lastvalid) {
        int removed = 0;
        for (int n = first; n <= last; ++n) {
            const int iyr = obs.iyrs(n);
            // LASTVALID is updated after the check, so the report shows the last entry kept before
            // the first removal. Entries already removed by the limits are never named.
            if (cut.after(iyr, obs.doys8(n)) || (year0 && iyr == 0)) {
                remove(nbs, values, n);
                if (removed++ == 0) report_last_valid(text, lastvalid);
            }
            if (nbs(n) != 0) lastvalid = {obs.src(n), iyr, obs.doys8(n)};
        }
        return removed;
    };

    // Value limits come before the cut-off, so values out of range are never reported as the last
    // valid one.
    for (int n = 1; n <= vset.NL; ++n)
        if (v.vobs(n) > p.VLIMM || v.vobs(n) < p.VLIML) remove(vset.NBS, v.vobs, n);
    // The in-situ velocity and density passes share srcalast, so the density pass starts from the
    // last velocity entry kept.
    LastValid srcvlast, srcglast, srcalast;
    if (forecast)
        cut_off(v, vset.NBS, v.vobs, 1, vset.NL, true, "The last valid IPS velocity LOS was ",
                srcvlast);

    for (int n = 1; n <= gset.NL; ++n) {
        // G-levels are scaled by GLIMF before they are compared with the limits.
        g.gobs(n) *= p.GLIMF;
        if (g.gobs(n) > p.GLIMP || g.gobs(n) < p.GLIMM) remove(gset.NBS, g.gobs, n);
    }
    if (forecast)
        cut_off(g, gset.NBS, g.gobs, 1, gset.NL, true, "The last valid IPS g-level LOS was  ",
                srcglast);

    // In-situ entries sit at NL+1..NL+N_IN, and year 0 does not remove them.
    if (forecast)
        cut_off(v, vset.NBS, v.vobs, vset.NL + 1, vset.NL + vset.N_IN, false,
                "The last valid in-situ velocity was ", srcalast);

    int beyond = 0;
    // Only the in-situ density pass reports how many entries it removed.
    if (forecast)
        beyond = cut_off(g, gset.NBS, g.gobs, gset.NL + 1, gset.NL + gset.N_IN, false,
                         "The last valid in-situ density was ", srcalast);
    // In-situ densities are scaled to 1 AU: outside these limits they are
    // not solar wind.
    for (int n = gset.NL + 1; n <= gset.NL + gset.N_IN; ++n)
        if (g.gobs(n) > 100.0f || g.gobs(n) < 0.01f) remove(gset.NBS, g.gobs, n);
    if (beyond > 0) {
        static const util::RecordFormat fmt("(A,I5)");
        putline(util::write_record(
            fmt, "The number of in-situ density points beyond the cut-off =", beyond));
    }
    // The density limits are only reported when in-situ densities were asked for.
    if (d.BDINSITU) {
        static const util::RecordFormat fmt("(A,F8.3)");
        putline(util::write_record(fmt, "The 1 AU upper limit of the in-situ density is:", 100.0f));
        putline(util::write_record(fmt, "The 1 AU lower limit of the in-situ density is:", 0.01f));
    }
}

void fill_glevel_working_set(const DialogueVars& d, const tomography::ObsSet& gstage, int NL,
                             int N_IN, tomography::ObsSet& working,
                             tomography::ObsColumn<std::int32_t>& NBS) {
    const auto& s = gstage;
    auto& w = working;
    // Every column is copied, so the working set has the same entry layout as the staging set.
    auto copy = [&](int i, int j) {
        w.xc(j) = s.xc(i);
        w.yl(j) = s.yl(i);
        w.dist(j) = s.dist(i);
        w.gobs(j) = s.gobs(i);
        w.xe(j) = s.xe(i);
        w.xls(j) = s.xls(i);
        w.xce(j) = s.xce(i);
        w.xll(j) = s.xll(i);
        w.xdl(j) = s.xdl(i);
        w.doys8(j) = s.doys8(i);
        w.iyrs(j) = s.iyrs(i);
        w.src(j) = s.src(i);
        w.cfiles(j) = s.cfiles(i);
        w.srcrec(j) = s.srcrec(i);
    };
    const int total = NL + N_IN;
    if (d.IGSOURCE == gsource::CAMBRIDGE) {
        // The Cambridge reader walks the days backwards: reversing its cells
        // puts them in time order. In-situ densities behind them are already
        // in time order and keep their places.
        for (int n = 1; n <= NL; ++n) {
            // With NL = 3, entry 1 goes to 3, 2 stays at 2 and 3 goes to 1.
            const int to = NL - n + 1;
            copy(n, to);
            w.src(to) = cambridge_cell_name(s.xll(n), s.xdl(n));
        }
        for (int n = NL + 1; n <= total; ++n) copy(n, n);
        // The participation flags follow their observations.
        std::reverse(NBS.begin(), NBS.begin() + NL);
    } else {
        for (int n = 1; n <= total; ++n) copy(n, n);
    }
}

void count_usable(const RunParameters& p, const DialogueVars& d, const Period& t, Reconstruction& V,
                  Reconstruction& D) {
    if (d.BFORECAST) {
        // A forecast looks less far ahead: the time axes are shortened.
        for (Reconstruction* r : {&V, &D})
            r->nt = static_cast<int>(std::lround(0.5f * (3.0f + static_cast<float>(r->nt)))) + 7;
    }
    putline(" ");
    static const util::RecordFormat nt("(A,2I5)");
    putline(util::write_record(nt, " Before MkTimes NTV, NTG ", V.nt, D.nt));
    static const util::RecordFormat nl("(A,I9,A,I9)");
    putline(util::write_record(nl, " NLV =", V.NL, "  NLG =", D.NL));
    putline(" ");

    V.K = 0;
    // Both IPS and in-situ entries are counted, with the limits inclusive at both ends.
    for (int n = 1; n <= V.NL + V.N_IN; ++n) {
        const float x = V.obs.vobs(n);
        if (x >= p.VLIML && x <= p.VLIMM) ++V.K;
    }
    D.K = 0;
    for (int n = 1; n <= D.NL + D.N_IN; ++n) {
        const float x = D.obs.gobs(n);
        if (x >= p.GLIMM && x <= p.GLIMP) ++D.K;
    }
    if (V.K == 0) {
        freeline("There are no valid velocity measurements. Set bVcon to false.");
        V.on = false;
    }
    if (D.K == 0) {
        freeline("There are no valid g-level measurements. Set bGcon to false.");
        D.on = false;
    }
    if (!V.on && !D.on) {
        putline(" STOP!!!!!!!");
        putline(" There are no sources for either a velocity");
        putline(" or a g-level deconvolution during this interval");
        // The run ends with status 0 when neither reconstruction has any usable value.
        util::osexit(0);
    }
    freeline("Before MkTimes MJDcntr =", t.MJDCNTR);
    putline(" ");
    // A set with no IPS lines is switched off even when its in-situ values were counted usable,
    // and this does not stop the run.
    if (V.NL == 0) V.on = false;
    if (D.NL == 0) D.on = false;
}

// The stages run in this order: the IPS reads reset the counts and years the in-situ reads build
// on, screening works on the staging sets, the g-level copy needs the screened flags, and the
// count reads the copied working set.
void assemble_observations(RunState& run) {
    auto& V = run.V;
    auto& D = run.D;
    const ReadingWindow window{run.JDCAR, run.ICAR, run.period.XCWBEG, run.period.XCWEND,
                               run.period.XMJDEND};
    const ReadSet v{V.obs, V.NL, V.N_IN};
    // G-levels are read and screened in the staging set and only then copied into D.obs.
    const ReadSet g{run.gstage, D.NL, D.N_IN};
    read_ips(run.units, run.ips_templates, run.p, run.d, window, v, g);
    read_insitu(run.units, run.p, run.d, window, v, g);
    screen_observations(run.p, run.d, run.period, {V.obs, V.NBS, V.SSIG, V.NL, V.N_IN},
                        {run.gstage, D.NBS, D.SSIG, D.NL, D.N_IN});
    fill_glevel_working_set(run.d, run.gstage, D.NL, D.N_IN, D.obs, D.NBS);
    count_usable(run.p, run.d, run.period, V, D);
}

} // namespace hv::driver
