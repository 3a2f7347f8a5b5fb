// The back-projection map update: every observation's correction factor is
// spread over the source-surface cells its sample points project to, in
// proportion to the points' shares, and each cell is multiplied by the mean
// factor it received; cells reached by too few lines of sight become bad.
// Also the file of where every line of sight lands on the source surface.
//
// Maps are views (longitude i, latitude j, time t) with extents NLNG, NLAT and
// the nT of the half that calls (at least nT): the nT maps are packed at the
// start of the storage. Per-observation arrays of the run state (NBSV/NBSG,
// VSSIG/GSSIG) are spans with observation n in element n-1.
#pragma once

#include "maps/smoothing.h"
#include "tomography/losarrays.h"
#include "util/array.h"

#include <cstdint>
#include <span>

namespace hv::tomography {

// Velocity map update. Reads the projected cells of the points (LOS.lon, lat,
// itim for l = 1..NLOSW of the IPS observations 1..NLV; INS.lon, lat, itim of
// the in-situ observations NLV+1..NLV+N_INV), their shares VW.wtij (VWTIJ) and
// INS.vwtij (VWTIJ_IN), and the factors FIX. Writes VW.wtp (WTPV) and INS.wtpv
// (WTPV_IN): the share of every point that took part, 0 for the others.
// Observations with |VSSIG| > VSIGB are counted as deviating; with LIMIT = 1
// they are removed for good (NBSV = 0). Speeds at or above VLIM are not
// corrected. VMAP is replaced by the updated map, bad where no or too few
// lines of sight (smoothed crossing count below ANLIMITV) arrive; VMAPSIG
// receives the mean spread of the factors over the updated cells. The
// crossing maps are smoothed (with TABLES) with width CONRV (degrees) in angle
// and CONVT/ANDAYV (steps) in time; VZTMP is scratch. The result is reported with
// say, tag "MkVMap". The cell loop runs in parallel over longitude columns.
void mkvmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& vw, const util::Array<float, 1>& fix, int nlv, int n_inv, int nlosw,
                    int nlng, int nlat, int ntv, util::View<float, 3> vmap, float anlimitv,
                    float vlim, std::span<const float> vssig, float vsigb, int limit,
                    std::span<std::int32_t> nbsv, float& vmapsig, util::View<float, 3> anmapv,
                    util::View<float, 3> awtmapv, util::View<float, 3> vmav,
                    util::View<float, 3> fixmv, util::View<float, 3> wtsmv,
                    util::View<float, 3> vmeanfv, util::View<float, 3> vfixm2v, float xspan,
                    float conrv, float convt, float andayv, util::View<float, 3> vztmp);

// Density map update: as mkvmaptdn0n_in with the shares |GW.wtij| (GWTIJ) and
// |INS.gwtij| (GWTIJ_IN), stored into GW.wtp (WTPD) and INS.wtpd (WTPD_IN);
// every point is corrected (no speed gate); the deviation percentage is taken
// over NLG; reported with tag "MkDMapn".
void mkdmaptdn0n_in(maps::SmoothingTables& tables, const LosPoints& los, InSituPoints& ins,
                    LosWeights& gw, const util::Array<float, 1>& fix, int nlg, int n_ing, int nlosw,
                    int nlng, int nlat, int ntg, util::View<float, 3> dmap, float anlimitg,
                    std::span<const float> gssig, float gsigb, int limit,
                    std::span<std::int32_t> nbsg, float& dmapsig, util::View<float, 3> anmapd,
                    util::View<float, 3> awtmapd, util::View<float, 3> dmad,
                    util::View<float, 3> fixmd, util::View<float, 3> wtsmd,
                    util::View<float, 3> dmeanfd, util::View<float, 3> dfixm2d, float xspan,
                    float conrd, float condt, float andayg, util::View<float, 3> dtmp);

// Writes "v_los.txt" (ID 0) or "g_los.txt" (ID 1) in the working directory:
// for every observation n = 1..NIPS+NIN with NBS(n) != 0, the points of an IPS
// line of sight (l = 1..NLOS-1) in the order of their time index (ties in point
// order), one record per point: n, l, ITIM, ICAR + XLON, XLAT (3I10, 2F15.7);
// an in-situ observation gives one record n, 1, ITIM_IN, ICAR + XLON_IN,
// XLAT_IN. The file is opened as new: when it cannot be created (a file of
// that name exists) the run stops through say (severity E, status 2) with a
// message naming the file, and no file is overwritten.
void writelosmapvg_in(int id, int nlos, int nips, int nin, int nt,
                      std::span<const std::int32_t> nbs, int icar, const LosPoints& los,
                      const InSituPoints& ins);

} // namespace hv::tomography
