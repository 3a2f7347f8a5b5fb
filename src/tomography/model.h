// Model observables and convergence: the model speed and g-level of every
// observation from the source-surface maps and the outflow factors, the
// comparison with the observations, and the model-comparison file of the last
// pass. Maps are (longitude, latitude, time) views with the half's nT as time
// extent; per-observation arrays are spans whose element n-1 belongs to
// observation n (IPS lines of sight 1..NIPS, in-situ points after them).
#pragma once

#include "tomography/grid.h"
#include "tomography/losarrays.h"
#include "tomography/quantity.h"
#include "util/array.h"
#include "util/units.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hv::tomography {

using MapView = util::View<const float, 3>;

// Model velocities VMOD of the NLV lines of sight and N_INV in-situ points of
// the velocity half. For line of sight n, point l = 1..NLOSW is weighted by
// N^(2 PWV) WTSV(l,n), N the density of DMAPV at the point's projection scaled
// by (RRS/RPX)^2 and DFAC (negative N count as 0.001 and are reported in one
// line); VMOD(n) is the weighted mean of VMAP VFAC sin|XEV|/RPX, the speed
// across the line of sight, and VWTIJ(l,n) ends as the share of point l in it.
// An in-situ point takes VMAP VFAC_IN at its projection, with VWTIJ_IN = 1.
// A bad map sample stops the run (say, severity E, exit status 2).
// Reads WTSV (wv.wts), LOS xlon/xlproj/xctpr/rpx/dfac/vfac and the in-situ
// xlon/xlproj/xctpr/vfac/wtsv; writes wv.wtij and ins.vwtij.
void mkvmodeltd_in(const TimeGrid& grid, std::span<const float> xev, const LosPoints& los,
                   LosWeights& wv, InSituPoints& ins, float pwv, int nlv, int n_inv, MapView vmap,
                   MapView dmapv, float rrs, std::span<float> vmod);

// Model g-level measures GMOD2 of the NLG lines of sight and N_ING in-situ
// points of the density half: the line-of-sight sum of N^(2 PWG) WTSG over the
// same sum for the density DEN1AU (1 AU/r)^2 (GMWTI, its points' terms in
// WTPD); the weights GWTIJ and GWTIJ_IN end as shares summing to 1. Density
// values N <= 0 count as 0.001 and are reported in one line. A bad map sample
// stops the run (say, severity E, exit status 2).
// Reads WTSG (wg.wts), LOS xlon/xlproj/xctpr/rpx/dfac and the in-situ
// xlon/xlproj/xctpr/rpx/dfac/wtsd; writes wg.wtij, wg.wtp (WTPD), ins.gwtij.
void mkgmodeltd_in(const TimeGrid& grid, const LosPoints& los, LosWeights& wg, InSituPoints& ins,
                   float pwg, float den1au, int nlg, int n_ing, MapView dmap, float rrs,
                   std::span<float> gmod2, std::span<float> gmwti);

// Compares the N observations OBS of quantity Q with MODEL (g-levels are
// compared as squares). For every observation with NBS(n) != 0:
// FIX(n) = OBS/MODEL clipped to [0.1, 10] and SSIG(n) = (FIX - 1)/SIG, where
// SIG, the root mean square of FIX - 1, replaces the SIG passed in. RATIO is
// the mean of 1/FIX (to the power 1/PW for g-levels). The convergence and its
// change from the old SIG go to say (tag "FixModeltdn", "I", "Info").
void fixmodeltdn(Quantity q, int n, std::span<const float> obs, std::span<const float> model,
                 float pw, std::span<const std::int32_t> nbs, float& sig, std::span<float> fix,
                 std::span<float> ssig, float& ratio);

// Writes the model comparison of the last pass into the new file NAME, whose
// characters 4-7 become the rotation after ICAR + XCINT(1) and 9-10 the pass
// ITER (NAME is changed for the caller). Records are grouped by source name,
// the groups in the order of their first observation; OBS(p) of a removed
// observation (NBS = 0) becomes -9999.999 in the caller's array. The
// projection columns are those of point NLOS of a line of sight; for an in-situ
// point (p > NIPS) its own projection. NSRV is scratch.
// Q is the velocity or the g-level. A file of that name is never overwritten.
void writem_scomp8(util::Units& units, Quantity q, int icar, const TimeGrid& grid, int iter,
                   std::string& name, int n, float pw, float ratio, std::span<std::int32_t> nsrv,
                   std::span<const std::string> src, std::span<const double> doys8,
                   std::span<const float> xce, std::span<float> obs, std::span<const float> model,
                   const LosPoints& los, const InSituPoints& ins, int nips,
                   std::span<const float> fix, std::span<const float> ssig,
                   std::span<const std::int32_t> nbs);

} // namespace hv::tomography
