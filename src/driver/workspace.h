// The arrays of the reconstruction that live from the map initialisation to
// the output stage: the sample points and weights of the observations, the
// per-observation results, the outflow model of the grid it was last built
// for, and the scratch of the fills, resamplings and smoothings. Allocated once with the capacities
// of the grid; every routine is handed the run's nT so that the time axis is packed.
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
    std::vector<float> XCSHIFT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NTMAX * 3);
    std::vector<float> DVFACT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NTMAX);
    std::vector<float> DDFACT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NTMAX);
    int MODEL_NT = 0;
    const tomography::TimeGrid* MODEL_GRID = nullptr; // the grid of the last build

    // Scratch of the outflow model (the speed scratch is the grid's own).
    std::vector<float> DTMPS = std::vector<float>(std::size_t(NLNG) * NLAT * NTMAX);
    // One set of row planes for each thread the run may use.
    int ROW_SETS = std::max(1, omp_get_max_threads());
    std::vector<float> XLTTMP =
        std::vector<float>(std::size_t(NLNG) * NTMAX * 5 * std::size_t(ROW_SETS));

    // Scratch of the fills, resamplings and the temporal smoothing.
    std::vector<float> ROW = std::vector<float>(NLNG);
    std::vector<float> SCRATCH2D = std::vector<float>(std::size_t(NLNG) * NTMAX);
    std::vector<float> SERIES = std::vector<float>(NTMAX);
    std::vector<float> ZTMP = std::vector<float>(std::size_t(NLNG) * NLAT * NTMAX);
    // The products: one snapshot of the volume and its source-surface level,
    // the same on the high-resolution grid (four points a cell, 125 levels),
    // and the run-long arrays over NOUT output times.
    static constexpr int NOUT = 220;
    static constexpr int HR_NLNG = (NLNG - 1) * 4 + 1, HR_NLAT = (NLAT - 1) * 4 + 1, HR_NRAD = 125;
    std::vector<float> VM = std::vector<float>(std::size_t(NLNG) * NLAT);
    std::vector<float> DM = std::vector<float>(std::size_t(NLNG) * NLAT);
    std::vector<float> V3D = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD);
    std::vector<float> D3D = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD);
    std::vector<float> VMHR = std::vector<float>(std::size_t(HR_NLNG) * HR_NLAT);
    std::vector<float> DMHR = std::vector<float>(std::size_t(HR_NLNG) * HR_NLAT);
    std::vector<float> V3DHR = std::vector<float>(std::size_t(HR_NLNG) * HR_NLAT * HR_NRAD);
    std::vector<float> D3DHR = std::vector<float>(std::size_t(HR_NLNG) * HR_NLAT * HR_NRAD);
    std::vector<float> TT3D = std::vector<float>(NOUT);
    std::vector<float> XC3DT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NOUT * 3);
    std::vector<float> V3DT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NOUT);
    std::vector<float> D3DT = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD * NOUT);

    // The magnetic field: the source-surface field maps of one collection at
    // the output times, and the field of one output time.
    std::vector<float> BR2DT = std::vector<float>(std::size_t(NLNG) * NLAT * NOUT);
    std::vector<float> BR3D = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD);
    std::vector<float> BT3D = std::vector<float>(std::size_t(NLNG) * NLAT * NRAD);

    // Neighbour scan of the grid-point hole fill.
    std::vector<std::int8_t> NSIDE =
        std::vector<std::int8_t>(std::size_t(NLNG) * NLAT * maps::gridfill_layers);
};

} // namespace hv::driver
