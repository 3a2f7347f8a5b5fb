// Field-map time series on the reconstruction grid: mapreadtimes combines the
// files of a collection into maps at the requested times, t3d_read_b does it
// for the grid of the T3D store, bfield_get for a collection named on the
// command line.
#include "bfield/maptimes.h"

#include "bfield/choose.h"
#include "bfield/joined.h"
#include "output/t3d.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/splines.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace hv::bfield {

namespace {

constexpr std::string_view kTag = "MapReadTimes";

// The work space with its arrays at their capacities; allocated once, at the
// first read.
MapTimesWork& allocated(MapTimesWork& w) {
    if (w.files.empty()) {
        w.files.resize(NBINFILEMAX);
        w.times.resize(NBINTIMEMAX);
        w.temp.resize(NBINTEMPMAX);
    }
    return w;
}

void not_enough(std::string_view what) {
    util::say(kTag, "E", "Not enough", joined("scratch space. Increase ", what));
}

// Each row of a file map (NLNGF columns, the last repeating the first) turned
// left by S columns: R(S+1), ..., R(NLNGF-1), R(1), ..., R(S+1).
void turn_rows(float* map, int nlngf, int nlatf, int s) {
    std::array<float, NLNGFILEMAX> row{};
    for (int j = 0; j < nlatf; ++j) {
        float* r = map + static_cast<std::ptrdiff_t>(j) * nlngf;
        for (int i = 0; i < nlngf; ++i) row[static_cast<std::size_t>(i)] = r[(i + s) % (nlngf - 1)];
        std::copy(row.begin(), row.begin() + nlngf, r);
    }
}

} // namespace

bool mapreadtimes(util::Units& units, MapTimesWork& work, std::string_view cwild, BList blist,
                  BRead bread, int icar, int nt, const float* tt, float xcbeg, float xcend,
                  int& nlng, int& nlat, int& nz, float* b, float& rss) {
    nz = std::max(nz, 1);
    const float tmin = *std::min_element(tt, tt + nt);
    const float tmax = *std::max_element(tt, tt + nt);
    MapTimesWork& w = allocated(work);
    BCatalogue& cat = w.cat;
    float fscale = 0.0f;
    const int nfile = blistall(units, BListMode::bracket, cwild, blist, icar, tmin, tmax, NFILEMAX,
                               cat, rss, fscale);
    const std::string code = joined("#", cwild);
    if (nfile == 0) {
        util::say(kTag, "W", code, "no files found");
        return false;
    }
    if (nfile == 1) {
        util::say(kTag, "W", code, "only one file found; need at least two");
        return false;
    }

    int nlngf = 0, nlatf = 0;
    if (!bread(units, cat.CFILE[0], NBINF, w.files.data(), nlngf, nlatf)) {
        util::say(kTag, "W", code, "read error on first file");
        return false;
    }
    const std::int64_t nbin = static_cast<std::int64_t>(nlngf) * nlatf;
    if (nbin * nfile > NBINFILEMAX || nfile > NFILEMAX) not_enough("nBinFileMax or nFileMax");
    if (nlngf > NLNGFILEMAX) not_enough("nLngFileMax");
    if (nbin * nt > NBINTIMEMAX) not_enough("nBinFileMax or nTimeMax");
    const float d = 1.0f / static_cast<float>(nlngf - 1); // longitude step in rotations

    for (int f = 1; f <= nfile; ++f) {
        float* map = w.files.data() + (f - 1) * nbin;
        int nlngk = 0, nlatk = 0;
        if (f > 1 &&
            !bread(units, cat.CFILE[static_cast<std::size_t>(f - 1)], NBINF, map, nlngk, nlatk))
            return false;
        util::say(
            kTag, "I", joined("#", cat.CFILE[static_cast<std::size_t>(f - 1)]),
            joined("@", output::xcvarformat(icar, cat.TFILE[static_cast<std::size_t>(f - 1)], 4)));
    }

    // Line the maps up in longitude with the first one: a map starting s
    // columns later holds the first map's column j in its column j + s.
    for (int f = 2; f <= nfile; ++f) {
        const float diff = cat.XCFILEBEG[static_cast<std::size_t>(f - 1)] - cat.XCFILEBEG[0];
        int s = static_cast<int>(std::lround((diff - std::trunc(diff)) / d));
        if (s < 0) s += nlngf - 1;
        if (s == 0) util::console_out() << "mapreadtimes, zero iLng= " << s << '\n';
        turn_rows(w.files.data() + (f - 1) * nbin, nlngf, nlatf, s);
    }

    // Each map point splined in time through the files' values.
    std::copy(cat.TFILE.begin(), cat.TFILE.begin() + nfile, w.tfile.begin());
    util::spliney(static_cast<int>(nbin), nfile, w.files.data(), w.tfile.data(), nt, tt,
                  w.times.data(), 0);

    if (nlng == 0) nlng = static_cast<int>(std::lround((xcend - xcbeg) / d)) + 1;
    if (nlat == 0) nlat = nlatf;
    if (static_cast<std::int64_t>(nlng) * nlatf > NBINTEMPMAX) not_enough("nBinTempMax");

    const std::int64_t nslab = static_cast<std::int64_t>(nlng) * nlat * nz;
    const std::int64_t nmap = static_cast<std::int64_t>(nlng) * nlat;
    const float tfirst = cat.TFILE[0] - BFIELD_TIME_MARGIN;
    const float tlast = cat.TFILE[static_cast<std::size_t>(nfile - 1)] + BFIELD_TIME_MARGIN;
    int kfirst = 0, klast = 0;
    for (int k = 1; k <= nt; ++k) {
        float* s = b + (k - 1) * nslab;
        if (tt[k - 1] < tfirst || tt[k - 1] > tlast) {
            std::fill(s, s + nmap, util::badr4());
            continue;
        }
        if (kfirst == 0) kfirst = k;
        klast = k;
        // Longitude: periodic over the first map's rotation; latitude: pole to
        // pole. A point whose nearest input value is bad stays bad.
        util::splinegridx(nlngf, nlatf, w.times.data() + (k - 1) * nbin, cat.XCFILEEND[0],
                          cat.XCFILEBEG[0], nlng, xcend, xcbeg, w.temp.data(),
                          util::spline_badnearest | util::spline_periodic);
        util::splinegridy(nlng, nlatf, w.temp.data(), -90.0f, 90.0f, nlat, -90.0f, 90.0f, s,
                          util::spline_badnearest);
        const float bad = util::badr4();
        if (std::all_of(s, s + nmap, [bad](float v) { return v == bad; }))
            util::say(kTag, "W", "Time",
                      joined(output::xcvarformat(icar, tt[k - 1], 4), "contains only bad values"));
    }
    util::say(kTag, "I", "Bracketed",
              joined("[", kfirst > 0 ? output::xcvarformat(icar, tt[kfirst - 1], 4) : "", ",",
                     klast > 0 ? output::xcvarformat(icar, tt[klast - 1], 4) : "", "]"));

    const float bad = util::badr4();
    for (std::int64_t i = 0; i < nmap * nt; ++i)
        if (b[i] != bad) b[i] *= fscale;
    return true;
}

bool t3d_read_b(util::Units& units, const output::T3dStore& t3d, MapTimesWork& work,
                std::string_view cwild, BList blist, BRead bread, const float* tt,
                const float* xcbeg, const float* xcend, float* b) {
    const output::T3dGrid grid = output::t3d_get_grid(t3d);
    int nlng = grid.nlng, nlat = grid.nlat;
    const int ntim = grid.ntim;
    const float rref = grid.rref;
    std::int32_t icar = 0;
    output::t3d_iget(t3d, output::t3d_slot::CARRINGTON_OFFSET, 1, &icar);
    if (ntim < 1) {
        util::say("T3D_Read_B", "W", "B-field", "no magnetic field data found");
        return false;
    }

    // The maps are always read as a time series (the main program marks every
    // run as time-dependent), one level deep.
    int nz = 1;
    const auto [bmin, bmax] = std::minmax_element(xcbeg, xcbeg + ntim);
    const auto [emin, emax] = std::minmax_element(xcend, xcend + ntim);
    util::say("T3D_Read_B", "I", "Time-dependent",
              joined("Number of times in [", output::xcvarformat(icar, tt[0], 4), "-",
                     output::xcvarformat(icar, tt[ntim - 1], 4), "]: ", util::int2str(ntim)));

    float rss = 0.0f;
    bool ok = true;
    if (*bmin == *bmax && *emin == *emax) {
        ok = mapreadtimes(units, work, cwild, blist, bread, icar, ntim, tt, xcbeg[0], xcend[0],
                          nlng, nlat, nz, b, rss);
    } else {
        util::say("T3D_Read_B", "W", "The hard way", "varying matrix limits");
        const std::int64_t nmap = static_cast<std::int64_t>(nlng) * nlat;
        for (int k = 0; k < ntim; ++k)
            ok = mapreadtimes(units, work, cwild, blist, bread, icar, 1, tt + k, xcbeg[k], xcend[k],
                              nlng, nlat, nz, b + k * nmap, rss) &&
                 ok;
    }
    if (ok && std::fabs(rref - rss) > 2.0e-5f)
        util::say("T3D_Read_B", "E", "Inconsistent", "tomography and magnetic source surfaces");
    if (!ok) {
        util::say("T3D_Read_B", "W", "B-field", "no magnetic field data found");
        std::fill(b, b + static_cast<std::int64_t>(nlng) * nlat * ntim, util::badr4());
    }
    return ok;
}

bool bfield_get(util::Units& units, FieldMaps& maps, const output::T3dStore& t3d, int isource,
                const float* tt, const float* xcbeg, const float* xcend, float* b) {
    if (isource < 1 || isource > NBSOURCE) return false;
    const std::string& cwild = bfield_cwild(maps, isource);
    if (util::itrim(cwild) == 0) return false;
    const BRoutines& r = BFIELD_ROUTINES[static_cast<std::size_t>(isource - 1)];
    return t3d_read_b(units, t3d, maps.work, cwild, r.blist, r.bread, tt, xcbeg, xcend, b);
}

} // namespace hv::bfield
