// Carrington time: the JDCar table of rotation beginnings (map_tzero,
// adjustjdcar), the rotation in progress (n_carrington), dates as
// table-relative Carrington variables (xmap_sc_pos, xmap_sc_pos8,
// xmap_obs_pos) and the table-free conversion of time values
// (time2carrington).
#include "time/carrington.h"

#include "time/calendar.h"
#include "time/stop.h"
#include "util/badvalue.h"
#include "util/interp.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace hv::time {

namespace {
constexpr double kJd1750 = 2445871.91; // beginning of rotation 1750
constexpr double kSynodic = 27.2753;   // mean synodic rotation period (days)
constexpr int kMs = 86400000;

std::string entry_text(const char* head, double jd) {
    int iyr = 0;
    float doy = 0.0f;
    double yr = 0.0;
    julian(JulianMode::date_from_jd, iyr, doy, jd, yr);
    return std::string(head) + " " + hv::util::int2str(iyr) + ", doy " + hv::util::flt2str(doy, 3) +
           " (JD " + hv::util::dbl2str(jd, 1) + ")";
}

// The part of xmap_sc_pos and xmap_sc_pos8 after the position function has
// been called for the time JD; L is its longitude.
template <class Pos>
float table_position(const char* tag, Pos longitude, double jd, int n, const double* jdcar,
                     OutsideTable outside) {
    if (n <= 0 || jd < jdcar[0] || jd > jdcar[n - 1]) {
        if (outside == OutsideTable::bad_value) return hv::util::badr4();
        hv::util::say(tag, "E", "Stop", "input time outside range covered by JDCar array");
    }
    int b = 1;
    while (jd > jdcar[b - 1]) ++b;
    // Fraction of the rotation still to run; a one-entry table has no
    // rotation length, and JD then is that entry.
    float f = 0.0f;
    if (n >= 2)
        f = static_cast<float>((jdcar[b - 1] - jd) /
                               (jdcar[std::max(b, 2) - 1] - jdcar[std::max(b - 1, 1) - 1]));
    const float l = longitude();
    const float lfrac = l / 360.0f;
    const auto m = std::lround(f - lfrac);
    if (m == 0) return static_cast<float>(b) - lfrac;
    // The longitude wrapped on the other side of a table entry than the time.
    hv::util::say(tag, "W", "Fix",
                  "inconsistency: dHLng =" + hv::util::cflt2str(360.0f * (f - lfrac), 4));
    return static_cast<float>(b) - static_cast<float>(m) - lfrac;
}
} // namespace

void map_tzero(PosFunc posfunc, int iyr, float doy, float prec, int ncar, double* jdcar) {
    constexpr float kStep = 2.5339f;
    float a = doy - 25.339f;
    for (int k = 1; k <= ncar; ++k) {
        float t = a + 25.339f;
        float l = posfunc(iyr, t);
        t = t + kStep;
        float lnext = posfunc(iyr, t);
        while (lnext < l) {
            l = lnext;
            t = t + kStep;
            lnext = posfunc(iyr, t);
        }
        // The first step at which the longitude did not decrease crossed the
        // wrap from 0 to 360 degrees.
        float g = t;
        float h = t - kStep;
        float lh = l;
        while (g - h > prec) {
            const float m = (g + h) / 2.0f;
            if (m == g || m == h) break; // days of year this large hold no finer step
            const float lm = posfunc(iyr, m);
            if (lm < lh) {
                h = m;
                lh = lm;
            } else {
                g = m;
            }
        }
        float s = (g + h) / 2.0f;
        int y = iyr;
        double yr = 0.0;
        julian(JulianMode::jd_from_date, y, s, jdcar[k - 1], yr);
        a = s;
    }
    if (ncar >= 11) {
        hv::util::say("MAP_TZERO", "I", "JDCar", entry_text("Start yr", jdcar[0]));
        hv::util::say("MAP_TZERO", "I", "JDCar", entry_text("  End yr", jdcar[ncar - 1]));
    }
}

int n_carrington(PosFunc posfunc, int& iyr, float& doy) {
    double jd = 0.0, yr = 0.0;
    julian(JulianMode::jd_from_date, iyr, doy, jd, yr);
    const double e = (jd - kJd1750) / kSynodic + 1750.0;
    if (e < 1.0) detail::stop_direct("N_CARRINGTON: sorry, prehistoric dates not permitted");
    const int n = static_cast<int>(e);
    double j0 = kJd1750 + (n - 1751) * kSynodic; // estimated beginning of rotation n - 1
    int y0 = 0;
    float d0 = 0.0f;
    julian(JulianMode::date_from_jd, y0, d0, j0, yr);
    d0 -= 1.0f;
    double table[3];
    map_tzero(posfunc, y0, d0, 0.005f, 3, table);
    if (std::fabs(table[0] - j0) > 1.0)
        detail::stop_direct("N_CARRINGTON: something wrong, I guess");
    // A time exactly at a beginning belongs to the rotation that ends there.
    int entry = 0, result = n - 1;
    if (jd > table[2]) {
        entry = 2;
        result = n + 1;
    } else if (jd > table[1]) {
        entry = 1;
        result = n;
    }
    julian(JulianMode::date_from_jd, iyr, doy, table[entry], yr);
    return result;
}

void adjustjdcar(PosFunc posfunc, float& xc, int ncar, double* jdcar, int& icar) {
    const int nd[1] = {ncar};
    const double r[1] = {xc};
    double jd = hv::util::flint8(1, nd, jdcar, r, 0.0) - 120.0;
    int iyr = 0;
    float doy = 0.0f;
    double yr = 0.0;
    julian(JulianMode::date_from_jd, iyr, doy, jd, yr);
    map_tzero(posfunc, iyr, doy, 0.01f, ncar, jdcar);
    const int icar_new = n_carrington(posfunc, iyr, doy);
    // The whole-rotation shift first, so that XC keeps its fraction exactly.
    xc = static_cast<float>(icar - icar_new) + xc;
    icar = icar_new;
}

float xmap_sc_pos(PosFunc posfunc, int iyr, float doy, int ncar, const double* jdcar,
                  OutsideTable outside) {
    double jd = 0.0, yr = 0.0;
    julian(JulianMode::jd_from_date, iyr, doy, jd, yr);
    return table_position(
        "XMAP_SC_POS", [&] { return posfunc(iyr, doy); }, jd, ncar, jdcar, outside);
}

float xmap_sc_pos8(PosFunc8 posfunc, int iyr, double doy, int ncar, const double* jdcar,
                   OutsideTable outside) {
    double jd = 0.0, yr = 0.0;
    julian8(JulianMode::jd_from_date, iyr, doy, jd, yr);
    return table_position(
        "XMAP_SC_POS8", [&] { return posfunc(iyr, doy); }, jd, ncar, jdcar, outside);
}

float xmap_obs_pos(float xc, float hlng) {
    float d = hlng - (1.0f - (xc - std::trunc(xc))) * 360.0f;
    if (std::fabs(d) > 180.0f) d = d > 0.0f ? d - 360.0f : d + 360.0f;
    return xc - d / 360.0f;
}

void time2carrington(HlngFunc hlng, TimeDir id, TimeValue& t, int& ncar, double& xc,
                     const TimeOrigin& o) {
    // Worked in milliseconds whatever the caller's units: the caller's origin
    // counted in milliseconds.
    const int u = o[2];
    const TimeOrigin ms = time2changeunits(kMs, o);
    TimeValue ref{};
    time2jd(OriginShift::from_fixed, TimeValue{2445871, 78624000}, ref, ms); // JD 2445871.91
    TimeValue tm{};
    time2convertunits(u, kMs, t, tm);
    time2standardize(tm, tm, ms);

    if (id == TimeDir::from_time) {
        xc = (360.0 - hlng(tm, ms)) / 360.0;
        TimeValue dt{};
        time2delta(tm, ref, dt, ms);
        double d = 0.0;
        time2day8(TimeDir::from_time, dt, d, ms);
        const double e = d / kSynodic;
        const double c = (e - std::trunc(e)) - xc;
        ncar = static_cast<int>(std::trunc(e)) + 1750;
        if (c < -0.5) --ncar;
        if (c > 0.5) ++ncar;
        return;
    }

    double days = (ncar - 1750 + xc) * kSynodic;
    TimeValue offset{};
    time2day8(TimeDir::to_time, offset, days, ms);
    time2add(ref, offset, tm, ms);
    const double l0 = (1.0 - (xc - std::trunc(xc))) * 360.0;
    auto correction = [&] {
        double d = hlng(tm, ms) - l0;
        if (d > 180.0)
            d -= 360.0;
        else if (d < -180.0)
            d += 360.0;
        return std::llround(d / 360.0 * kSynodic * kMs);
    };
    long long corr = correction();
    bool converged = corr == 0;
    for (int i = 1; i <= 11 && !converged; ++i) {
        TimeValue step{0, static_cast<int>(corr)};
        time2add(tm, step, tm, ms);
        const long long next = correction();
        // A one-millisecond see-saw is as close as the longitude can tell.
        converged = next == 0 || (std::llabs(next) == 1 && next == -corr);
        corr = next;
    }
    if (!converged) hv::util::say("Time2Carrington", "E", "Iteration", "count exceeded");
    TimeValue back{};
    time2convertunits(kMs, u, tm, back);
    time2standardize(back, t, o);
}

} // namespace hv::time
