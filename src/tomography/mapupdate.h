// The back-projection map update: every observation's correction factor is
// spread over the source-surface cells its sample points project to, in
// proportion to the points' shares, and each cell is multiplied by the mean
// factor it received; cells reached by too few lines of sight become bad.
// Also the file of where every line of sight lands on the source surface.
//
// Maps are views (longitude i, latitude j, time t) with extents NLNG, NLAT and
// the nT of the half that calls (at least nT): the nT maps are packed at the
// start of the storage. Per-observation arrays are 1-based: observation n is
// element n of FIX, SSIG and NBS.
#pragma once

#include "maps/smoothing.h"
#include "tomography/losarrays.h"
#include "tomography/quantity.h"
#include "util/array.h"
#include "util/units.h"

#include <cstdint>
#include <optional>
#include <span>

namespace hv::tomography {

// What a map update reads of its observations: the IPS observations 1..NIPS
// (points l = 1..NLOSW of each line of sight) and the in-situ observations
// NIPS+1..NIPS+NIN, their correction factors FIX, and the deviations SSIG
// with the gate SIGB: an observation with |SSIG| > SIGB counts as deviating
// and, when REMOVE_DEVIATING, is removed for good (its flag NBS set to 0). An
// observation whose flag NBS is 0 takes no part. Cells whose value is at or
// above SPEED_GATE, when there is one, take the shares but no correction (the
// run gives the velocity update the gate VLIM and the density update none, so
// that every density is corrected). The report gives the deviating
// observations as a percentage of NIPS.
struct MapUpdateObs {
    int nips = 0, nin = 0, nlosw = 0;
    util::View<const float, 1> fix;
    util::View<const float, 1> ssig;
    float sigb = 0.0f;
    bool remove_deviating = false;
    util::View<std::int32_t, 1> nbs;
    std::optional<float> speed_gate;
};

// The maps a map update writes. MAP is replaced by the updated map, bad where
// no or too few lines of sight arrive; ANMAP receives the smoothed crossing
// counts, AWTMAP the share sums of the cells that crossings reach, MA the
// updated values, FIXM and WTSM the sums of factor times share and of shares,
// MEANF the mean factors and FIXM2 the spread of the factors about them; ZTMP
// is scratch. MAPSIG holds the last update's mean spread and receives this
// one's.
struct MapUpdateMaps {
    util::View<float, 3> map, anmap, awtmap, ma, fixm, wtsm, meanf, fixm2, ztmp;
    float& mapsig;
};

// How a map update smooths its crossing counts before they are held against
// ANLIMIT (lines of sight a cell needs): width CONR (degrees) in angle on a
// longitude axis of XSPAN turns, and CONT/ANDAY (steps) in time.
struct MapUpdateSmoothing {
    float anlimit = 0.0f;
    float xspan = 0.0f, conr = 0.0f;
    float cont = 0.0f, anday = 1.0f;
};

// Velocity map update. Reads the projected cells of the points (LOS.lon, lat,
// itim of the IPS observations; INS.lon, lat, itim of the in-situ ones), their
// shares VW.wtij (VWTIJ) and INS.vwtij (VWTIJ_IN), and writes VW.wtp (WTPV)
// and INS.wtpv (WTPV_IN): the share of every point that took part, 0 for the
// others. The crossing maps are smoothed with TABLES. The result is reported
// with say, tag "MkVMap". The cell loop runs in parallel over longitude
// columns.
void mkvmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& vw, const MapUpdateObs& obs, const MapUpdateMaps& maps,
                    const MapUpdateSmoothing& smoothing);

// Density map update: as mkvmaptdn0n_in with the shares |GW.wtij| (GWTIJ) and
// |INS.gwtij| (GWTIJ_IN), stored into GW.wtp (WTPD) and INS.wtpd (WTPD_IN);
// reported with tag "MkDMapn". The two have one signature, so that a caller
// picks one by the kind and makes the same call.
void mkdmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& gw, const MapUpdateObs& obs, const MapUpdateMaps& maps,
                    const MapUpdateSmoothing& smoothing);

// Writes "v_los.txt" (velocity) or "g_los.txt" (g-level, Q) in the working directory:
// for every observation n = 1..NIPS+NIN with NBS(n) != 0, the points of an IPS
// line of sight (l = 1..NLOS-1) in the order of their time index (ties in point
// order), one record per point: n, l, ITIM, ICAR + XLON, XLAT (3I10, 2F15.7);
// an in-situ observation gives one record n, 1, ITIM_IN, ICAR + XLON_IN,
// XLAT_IN. The file is opened as new: when it cannot be created (a file of
// that name exists) the run stops through say (severity E, status 2) with a
// message naming the file, and no file is overwritten.
void writelosmapvg_in(util::Units& units, Quantity q, int nlos, int nips, int nin, int nt,
                      std::span<const std::int32_t> nbs, int icar, const LosPoints& los,
                      const InSituPoints& ins);

} // namespace hv::tomography
