// The 3D-file header store: its slot and mode-word routines and the filling of
// the per-file and run-wide slots.
#include "output/t3d.h"

#include <array>
#include <cmath>

namespace hv::output {

namespace {

// Slot numbers run from 1 like T3D(1..48), so slot ID lives at slots[ID-1]; 0 and 49 fall outside.
bool in_store(int slot) { return slot >= 1 && slot <= T3D_NSLOTS; }

// Rounded value of a slot, halves away from zero.
std::int64_t rounded(float x) { return std::llround(x); }

} // namespace

// Each slot is checked on its own, so a group running past slot 48 keeps its leading part: ID 47
// with N 4 sets slots 47 and 48 and drops the other two values.
void t3d_set(T3dStore& t3d, int id, int n, const float* r) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k)
        if (in_store(id + k)) t3d.slots[id + k - 1] = r[k];
}

void t3d_iset(T3dStore& t3d, int id, int n, const std::int32_t* iv) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k)
        if (in_store(id + k)) t3d.slots[id + k - 1] = static_cast<float>(iv[k]);
}

// R must have room for max(N, 1) values, since slots outside the store are written as 0 rather
// than skipped.
void t3d_get(const T3dStore& t3d, int id, int n, float* r) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k) r[k] = in_store(id + k) ? t3d.slots[id + k - 1] : 0.0f;
}

void t3d_iget(const T3dStore& t3d, int id, int n, std::int32_t* iv) {
    const int m = n > 1 ? n : 1;
    // Rounding with llround takes halves away from zero: a stored 2.5 reads as 3 and -2.5 as -3.
    for (int k = 0; k < m; ++k)
        iv[k] = in_store(id + k) ? static_cast<std::int32_t>(rounded(t3d.slots[id + k - 1])) : 0;
}

void t3d_set_mode(T3dStore& t3d, int bit, int v) {
    std::int64_t k = rounded(t3d.slots[0]);
    if (bit >= 0 && bit <= 31) {
        const std::int64_t b = std::int64_t{1} << bit;
        // Clears the bit, then adds V times it: word 5 (bits 0 and 2) with BIT 2 and V 0 gives 5 -
        // 4 + 0 = 1.
        k = k - (k & b) + static_cast<std::int64_t>(v) * b;
    }
    t3d.slots[0] = static_cast<float>(k);
}

void t3d_get_mode(const T3dStore& t3d, int bit, int& on) {
    const std::int64_t k = rounded(t3d.slots[0]);
    // Bits outside 0..31 always read as 0.
    on = (bit >= 0 && bit <= 31 && (k & (std::int64_t{1} << bit)) != 0) ? 1 : 0;
}

// Only slots 9, 10 and 12-15 change, so the run-wide slots from t3d_fill_global stay as they were
// between files.
void t3d_fill_time(T3dStore& t3d, int itime, float xc, float xcbeg, float xcend, float xcroi1,
                   float xcroi2) {
    const std::int32_t it = itime;
    t3d_iset(t3d, t3d_slot::TIME_INDEX, 1, &it);
    t3d_set(t3d, t3d_slot::CARRINGTON_TIME, 1, &xc);
    const float limits[4] = {xcbeg, xcend, xcroi1, xcroi2};
    t3d_set(t3d, t3d_slot::ARRAY_LIMITS, 4, limits);
}

void t3d_fill_global(T3dStore& t3d, int iter, int niter, int icar, float xcstart, float xcres,
                     float rref, float dr, int nlng, int nlat, int nrad, int ntim,
                     const T3dRunParams& p) {
    const std::int32_t iters[2] = {iter, niter};
    t3d_iset(t3d, t3d_slot::ITERATION, 2, iters);
    const std::int32_t car = icar;
    t3d_iset(t3d, t3d_slot::CARRINGTON_OFFSET, 1, &car);
    const float times[2] = {xcstart, xcres};
    t3d_set(t3d, t3d_slot::TIME_GRID, 2, times);
    const float radial[2] = {rref, dr};
    t3d_set(t3d, t3d_slot::RADIAL, 2, radial);
    const std::int32_t dims[4] = {nlng, nlat, nrad, ntim};
    t3d_iset(t3d, t3d_slot::DIMENSIONS, 4, dims);
    const float run[12] = {p.pwv,   p.pwg,    p.pwrv,   p.pwrg,  p.den1au, p.conrv,
                           p.conrd, p.constv, p.constg, p.convt, p.condt,  p.xclip};
    t3d_set(t3d, t3d_slot::RUN_PARAMETERS, 12, run);
    // The pair S1, S2 fills slots 34-37 twice over.
    const float scale[4] = {p.scale[0], p.scale[1], p.scale[0], p.scale[1]};
    t3d_set(t3d, t3d_slot::SCALING, 4, scale);
    const float lat[2] = {-90.0f, 90.0f};
    t3d_set(t3d, t3d_slot::LATITUDE_RANGE, 2, lat);
}

T3dGrid t3d_get_grid(const T3dStore& t3d) {
    T3dGrid g{};
    float times[2], radial[2];
    t3d_get(t3d, t3d_slot::TIME_GRID, 2, times);
    t3d_get(t3d, t3d_slot::RADIAL, 2, radial);
    std::int32_t dims[4];
    t3d_iget(t3d, t3d_slot::DIMENSIONS, 4, dims);
    g.xcstart = times[0];
    g.xcres = times[1];
    g.rref = radial[0];
    g.dr = radial[1];
    g.nlng = dims[0];
    g.nlat = dims[1];
    g.nrad = dims[2];
    g.ntim = dims[3];
    // A zero resolution, as in a store not yet filled, yields 0 here in place of a division by
    // zero.
    g.rxcres = g.xcres == 0.0f ? 0.0f : 1.0f / g.xcres;
    g.nlngm1 = g.nlng - 1;
    g.nlatm1 = g.nlat - 1;
    return g;
}

} // namespace hv::output
