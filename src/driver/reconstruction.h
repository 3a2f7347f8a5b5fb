// One reconstruction of the run: the velocity or the density (g-level) kind
// with everything that belongs to it alone - its observation set with their
// flags and deviations, its time grid and the assignment of the observations
// to the steps, its maps and the bookkeeping maps of its map update, and the
// settings its fills and limits use. The run holds two, and every stage is
// written once and called for each. (The line-of-sight weights, 14 MB a kind,
// stay in the workspace with the other per-point arrays.)
//
// Member names are those of the program without the kind's letter (NBS for
// NBSV/NBSG, MAP for VMAP/DMAP, ...); the comments give both names. Maps are
// indexed (longitude, latitude, time), 1-based.
#pragma once

#include "tomography/grid.h"
#include "tomography/obsset.h"
#include "util/array.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hv::driver {

using Map = util::Array<float, 3>;

enum class Kind { velocity, density };

// The texts of the console lines that name the kind.
struct KindNames {
    const char* map;         // "VMAP" / "DMAP"
    const char* nodata_code; // say code and text when there are no remote data
    const char* nodata_text;
    const char* values;        // "velocity" / "g-level": the too-few-sources line
    const char* arrays;        // "velocity" / "density": the all-filled line
    const char* ratio_warning; // the summed ratio no longer converging
};

// Settings of the kind, fixed once the dialogue is over: copies of that
// kind's answers, and the derived limits that the kind's stages apply.
struct KindSettings {
    float CONST = 1.0f;   // time hole filter (CONSTV / CONSTG)
    float CONR = 14.0f;   // spatial filter, degrees (CONRV / CONRD)
    float CONT = 0.65f;   // temporal filter, days (CONVT / CONDT)
    float ANDAY = 1.0f;   // days per time step (ANDAYV / ANDAYG)
    int NMIDHR = 0;       // hours from UT midnight of the steps
    float ANLIMIT = 1.2f; // lines of sight per bin that make a deconvolution
    int LIMITO = -1;      // iteration that limits source deviations
    float SIGB = 3.0f;    // deviation beyond which a source counts as deviating
    float PW = 0.35f;     // power of the g-level fit (PWV / PWG)
    float PWR = 0.2f;     // radial g-level falloff of the weights (PWRV / PWRG)
    int NLOSW = 1;        // line-of-sight weighting mode
    int NLMIN = 200;      // least remote sources for a reconstruction
    bool PROXY = false;   // start from proxy maps
    bool MV2 = false;     // the other kind's maps derived from these by n v^2 = const
    // Anti-Earth limits of the fills, in the units of the maps (densities at
    // the source surface for the density kind).
    float AEMAX = 0, AEMIN = 0, AEANG = 0;
    // The range a map value is kept in after each update.
    float MAPMIN = 0, MAPMAX = 0;
};

// What one pass changes of the kind: the root mean square deviation that the
// model comparison replaces, the spread of the update, the name of the
// model-source file and the summed ratio of every half.
struct KindPass {
    float SIG = 1.0f;    // VSIG / GSIG
    float MAPSIG = 1.0f; // VMAPSIG / DMAPSIG
    std::string CSTRNAME;
    std::vector<float> RATION; // VRATION / GRATION, by the half's number
};

struct Reconstruction {
    explicit Reconstruction(Kind k, int capacity = tomography::NSMAX)
        : kind(k), obs(capacity), NBS(capacity), SSIG(capacity) {}

    Kind kind;
    const KindNames& names() const;
    bool velocity() const { return kind == Kind::velocity; }
    // The observed values of the set: VOBS or GOBS.
    tomography::ObsColumn<float>& values() { return velocity() ? obs.vobs : obs.gobs; }
    const tomography::ObsColumn<float>& values() const { return velocity() ? obs.vobs : obs.gobs; }

    // Whether the reconstruction is made (BVCON / BGCON, switched off when
    // the data cannot carry it).
    bool on = false;
    KindSettings s;
    KindPass pass;

    // Observations: NL remote ones, then N_IN in-situ hours; the flag NBS is
    // 0 for one that takes no part, SSIG its deviation.
    tomography::ObsSet obs;
    int NL = 0, N_IN = 0;
    tomography::ObsColumn<std::int32_t> NBS;
    tomography::ObsColumn<float> SSIG;
    int K = 0; // usable values counted before the time grids (KV / KG)

    // The time grid with its steps (NTV / NTG: the answer, shortened in
    // forecast mode, then as the grid was made); TWID the time width of
    // entirely empty maps (nT * CONST of the values before the dialogue).
    tomography::TimeGrid grid;
    int nt = 44;
    float TWID = 44.0f;
    // Observations of each time step: entries first..last of the set (last <
    // first for a step without observations), indexed by step 1..NTMAX.
    std::vector<int> STEPFIRST = std::vector<int>(tomography::NTMAX + 1, 1);
    std::vector<int> STEPLAST = std::vector<int>(tomography::NTMAX + 1, 0);

    // Maps on the kind's own grid (VMAP / DMAP), the kind's maps on the
    // other kind's grid (VMAPD / DMAPV), the maps kept with their holes after
    // the last update (VMAPHOLE / DMAPHOLE) and the deviations and point
    // counts of the gridding (VDEV / GDEV, VPNT / GPNT).
    Map MAP{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map MAPO{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map MAPHOLE{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map DEV{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map PNT{tomography::NLNG, tomography::NLAT, tomography::NTMAX};

    // Bookkeeping of the map update: ANMAPV/ANMAPD, AWTMAPV/AWTMAPD,
    // VMAV/DMAD, FIXMV/FIXMD, WTSMV/WTSMD, VMEANFV/DMEANFD, VFIXM2V/DFIXM2D
    // and its scratch VZTMP/DTMP.
    Map ANMAP{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map AWTMAP{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map MA{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map FIXM{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map WTSM{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map MEANF{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map FIXM2{tomography::NLNG, tomography::NLAT, tomography::NTMAX};
    Map ZTMP{tomography::NLNG, tomography::NLAT, tomography::NTMAX};

    // Speed scratch of the outflow model built on this grid (VTMPV / VTMP).
    std::vector<float> VTMP = std::vector<float>(std::size_t(tomography::NLNG) * tomography::NLAT *
                                                 tomography::NTMAX * 3);
};

} // namespace hv::driver
