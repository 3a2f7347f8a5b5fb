// The arrays of the reconstruction that live from the map initialisation to
// the output stage: the sample points and weights of the observations, the
// per-observation results, the outflow model of the grid it was last built
// for, and the scratch of the fills, resamplings and smoothings. Allocated once with the capacities
// of the grid, zero-filled and resident only where a run uses them; every
// routine is handed the run's nT so that the time axis is packed.
#pragma once

#include "driver/reconstruction.h"
#include "maps/gridfill.h"
#include "tomography/grid.h"
#include "tomography/losarrays.h"
#include "tomography/losweights.h"
#include "util/array.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <omp.h>

namespace hv::driver {

struct Workspace {
    static constexpr int NLNG = tomography::NLNG, NLAT = tomography::NLAT, NRAD = tomography::NRAD,
                         NTMAX = tomography::NTMAX;
    using Floats = util::ZeroedVector<float>;

    // Sample points of the lines of sight and in-situ hours (shared by the
    // two halves: each half places its own observations before it uses them).
    tomography::LosPoints los;
    tomography::InSituPoints ins;
    // Line-of-sight weights: WTSV/VWTIJ/WTPV and WTSG/GWTIJ/WTPD.
    tomography::LosWeights wv, wg;
    tomography::LosWeights& weights(Kind k) { return k == Kind::velocity ? wv : wg; }
    // The IPS weight integrals the run has taken so far.
    tomography::IpsWeightTable ips_integrals;
    // VMOD, GMOD2, GMWTI, GOBSS, FIX and the time-series scratch flags.
    tomography::ObsResults res;

    // The outflow model, (NLNG, NLAT, NRAD, nT[, 3]) packed with the nT of the
    // grid it was built for (MODEL_NT; 0 before the first build).
    Floats XCSHIFT = Floats(std::size_t(NLNG) * NLAT * NRAD * NTMAX * 3);
    Floats DVFACT = Floats(std::size_t(NLNG) * NLAT * NRAD * NTMAX);
    Floats DDFACT = Floats(std::size_t(NLNG) * NLAT * NRAD * NTMAX);
    int MODEL_NT = 0;
    const tomography::TimeGrid* MODEL_GRID = nullptr; // the grid of the last build

    // Scratch of the outflow model (the speed scratch is the grid's own).
    Floats DTMPS = Floats(std::size_t(NLNG) * NLAT * NTMAX);
    // One set of row planes for each thread the run may use.
    int ROW_SETS = std::max(1, omp_get_max_threads());
    Floats XLTTMP = Floats(std::size_t(NLNG) * NTMAX * 5 * std::size_t(ROW_SETS));

    // Scratch of the fills, resamplings and the temporal smoothing.
    Floats ROW = Floats(NLNG);
    Floats SCRATCH2D = Floats(std::size_t(NLNG) * NTMAX);
    Floats SERIES = Floats(NTMAX);
    Floats ZTMP = Floats(std::size_t(NLNG) * NLAT * NTMAX);
    // The products: one snapshot of the volume and its source-surface level,
    // the same on the high-resolution grid (four points a cell, 125 levels),
    // and the run-long arrays over NOUT output times.
    static constexpr int NOUT = 220;
    static constexpr int HR_NLNG = (NLNG - 1) * 4 + 1, HR_NLAT = (NLAT - 1) * 4 + 1, HR_NRAD = 125;
    Floats VM = Floats(std::size_t(NLNG) * NLAT);
    Floats DM = Floats(std::size_t(NLNG) * NLAT);
    Floats V3D = Floats(std::size_t(NLNG) * NLAT * NRAD);
    Floats D3D = Floats(std::size_t(NLNG) * NLAT * NRAD);
    Floats VMHR = Floats(std::size_t(HR_NLNG) * HR_NLAT);
    Floats DMHR = Floats(std::size_t(HR_NLNG) * HR_NLAT);
    Floats V3DHR = Floats(std::size_t(HR_NLNG) * HR_NLAT * HR_NRAD);
    Floats D3DHR = Floats(std::size_t(HR_NLNG) * HR_NLAT * HR_NRAD);
    Floats TT3D = Floats(NOUT);
    Floats XC3DT = Floats(std::size_t(NLNG) * NLAT * NRAD * NOUT * 3);
    Floats V3DT = Floats(std::size_t(NLNG) * NLAT * NRAD * NOUT);
    Floats D3DT = Floats(std::size_t(NLNG) * NLAT * NRAD * NOUT);

    // The magnetic field: the source-surface field maps of one collection at
    // the output times, and the field of one output time.
    Floats BR2DT = Floats(std::size_t(NLNG) * NLAT * NOUT);
    Floats BR3D = Floats(std::size_t(NLNG) * NLAT * NRAD);
    Floats BT3D = Floats(std::size_t(NLNG) * NLAT * NRAD);

    // Neighbour scan of the grid-point hole fill.
    util::ZeroedVector<std::int8_t> NSIDE =
        util::ZeroedVector<std::int8_t>(std::size_t(NLNG) * NLAT * maps::gridfill_layers);
};

} // namespace hv::driver
