// The 3D-file header store and its slot and mode-word routines.
#include "output/t3d.h"

#include <array>
#include <cmath>

namespace hv::output {

namespace {

std::array<float, T3D_NSLOTS> t3d{}; // T3D(1..48) at t3d[0..47]

bool in_store(int slot) { return slot >= 1 && slot <= T3D_NSLOTS; }

// Rounded value of a slot, halves away from zero.
std::int64_t rounded(float x) { return std::llround(x); }

} // namespace

void t3d_set(int id, int n, const float* r) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k)
        if (in_store(id + k)) t3d[id + k - 1] = r[k];
}

void t3d_iset(int id, int n, const std::int32_t* iv) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k)
        if (in_store(id + k)) t3d[id + k - 1] = static_cast<float>(iv[k]);
}

void t3d_get(int id, int n, float* r) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k) r[k] = in_store(id + k) ? t3d[id + k - 1] : 0.0f;
}

void t3d_iget(int id, int n, std::int32_t* iv) {
    const int m = n > 1 ? n : 1;
    for (int k = 0; k < m; ++k)
        iv[k] = in_store(id + k) ? static_cast<std::int32_t>(rounded(t3d[id + k - 1])) : 0;
}

void t3d_set_mode(int bit, int v) {
    std::int64_t k = rounded(t3d[0]);
    if (bit >= 0 && bit <= 31) {
        const std::int64_t b = std::int64_t{1} << bit;
        k = k - (k & b) + static_cast<std::int64_t>(v) * b;
    }
    t3d[0] = static_cast<float>(k);
}

void t3d_get_mode(int bit, int& on) {
    const std::int64_t k = rounded(t3d[0]);
    on = (bit >= 0 && bit <= 31 && (k & (std::int64_t{1} << bit)) != 0) ? 1 : 0;
}

} // namespace hv::output
