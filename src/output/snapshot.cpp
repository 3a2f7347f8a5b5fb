// Output times, the Earth's position on the Carrington clock, and the sampling
// of the outflow model and the maps that every 3D writer does.
#include "output/snapshot.h"

#include "orbits/earth.h"
#include "time/carrington.h"
#include "tomography/resample.h"
#include "util/badvalue.h"

#include <algorithm>

namespace hv::output {

double output_time(const tomography::TimeGrid& grid, int k, int j, int s) {
    return grid.xcintd(k) + (j - 1) * (grid.xcintd(k + 1) - grid.xcintd(k)) / s;
}

float earth_xc(const Write3dRun& run, const tomography::TimeGrid& grid, double t) {
    return time::xmap_sc_pos8(orbits::earth8, grid.iyrb, t, run.ncar, run.jdcar);
}

float latitude_of(int j, int nlat) {
    return (static_cast<float>(j - 1) * 2.0f / static_cast<float>(nlat - 1) - 1.0f) * 90.0f;
}

SnapshotSampler::SnapshotSampler(const Write3dRun& run, const tomography::TimeGrid& grid,
                                 const Write3dModel& model, int nmax)
    : run_(run), grid_(grid), model_(model) {
    const std::size_t n = static_cast<std::size_t>(nmax);
    for (auto* v : {&out_.dxc, &out_.dlat, &out_.dt, &out_.ddf, &out_.dvf, &out_.ds, &out_.vs,
                    &out_.ed, &out_.ev, &lat_, &r_, &xcf_, &lf_})
        v->resize(n);
    t_.resize(n);
    tf_.resize(n);
}

const SampledRow& SnapshotSampler::row(double t, float xcb, float xce, std::span<const float> xc,
                                       float lat, float r, const float* anmapd,
                                       const float* anmapv) {
    const float bad = util::badr4();
    const int n = static_cast<int>(xc.size());
    const int nt = grid_.nt;
    const float* xcbe = grid_.xcbe.data();
    std::fill_n(t_.begin(), n, t);
    std::fill_n(lat_.begin(), n, lat);
    std::fill_n(r_.begin(), n, r);

    // The five model quantities share one position on the grid.
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(run_.nlng) * run_.nlat * run_.nrad * nt;
    tomography::Get4dArrays a;
    a.count = 5;
    const float* arrays[] = {model_.xcshift, model_.xcshift + size, model_.xcshift + 2 * size,
                             model_.ddfact, model_.dvfact};
    float* outs[] = {out_.dxc.data(), out_.dlat.data(), out_.dt.data(), out_.ddf.data(),
                     out_.dvf.data()};
    for (int i = 0; i < a.count; ++i) {
        a.arrays[i] = arrays[i];
        a.out[i] = outs[i];
    }
    tomography::get4dvals(a, xcbe, grid_.xctbeg, grid_.xctend, run_.r0, run_.dr, run_.nlng,
                          run_.nlat, run_.nrad, nt, n, t_.data(), xc.data(), lat_.data(),
                          r_.data());

    for (int p = 0; p < n; ++p) {
        const float dxc = out_.dxc[p], dlat = out_.dlat[p], dt = out_.dt[p];
        xcf_[p] = std::max(xcb, std::min(xce, xc[p] + dxc));
        lf_[p] = lat + dlat;
        tf_[p] = std::max(grid_.xctbeg, std::min(grid_.xctend, t + static_cast<double>(dt)));
    }
    const int nlng = run_.nlng, nlat = run_.nlat;
    tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, model_.dmap, n,
                          xcf_.data(), lf_.data(), tf_.data(), out_.ds.data());
    tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, model_.vmap, n,
                          xcf_.data(), lf_.data(), tf_.data(), out_.vs.data());
    if (anmapd)
        tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, anmapd, n,
                              xcf_.data(), lf_.data(), tf_.data(), out_.ed.data());
    if (anmapv)
        tomography::get3dtval(xcbe, grid_.xctbeg, grid_.xctend, nlng, nlat, nt, anmapv, n,
                              xcf_.data(), lf_.data(), tf_.data(), out_.ev.data());

    // An offset the model could not give leaves the foot-point unknown: the
    // values there are not taken from some clamped neighbour.
    for (int p = 0; p < n; ++p) {
        if (out_.dxc[p] != bad && out_.dlat[p] != bad && out_.dt[p] != bad) continue;
        out_.ds[p] = out_.vs[p] = out_.ed[p] = out_.ev[p] = bad;
    }
    return out_;
}

} // namespace hv::output
