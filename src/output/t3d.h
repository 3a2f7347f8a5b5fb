// The 3D-file header store: 48 numbered real slots of run information, all 0
// at program start and kept for the whole run. The main program and the file
// writers fill it step by step; every 3D file's header and name are built from
// it. Integer quantities are stored as reals and read back rounded to the
// nearest integer (halves away from zero). Slot 1 is the mode word, an integer
// whose bits are switches (bit 30: time-dependent reconstruction; bit 11: leave
// the source-surface maps out of the reconstruction files).
#pragma once

#include <cstdint>

namespace hv::output {

inline constexpr int T3D_NSLOTS = 48;

// Mode word bits.
inline constexpr int T3D_MODE_TIME_DEPENDENT = 30;
inline constexpr int T3D_MODE_NO_MAPS = 11;

// T3D(ID..ID+M-1) = R(1..M) with M = max(N, 1): N = 0 sets one slot. Slots
// outside 1..48 are left alone.
void t3d_set(int id, int n, const float* r);
// The same with integers stored as reals.
void t3d_iset(int id, int n, const std::int32_t* iv);
// R(1..M) = T3D(ID..ID+M-1), M = max(N, 1); slots outside 1..48 read as 0.
void t3d_get(int id, int n, float* r);
// IV(1..M) = T3D(ID..ID+M-1) rounded to the nearest integer.
void t3d_iget(int id, int n, std::int32_t* iv);

// Sets bit BIT of the mode word to V (0 or 1): with K the rounded word,
// T3D(1) = K - (K AND 2^BIT) + V*2^BIT. For BIT outside 0..31 the word is
// only rounded.
void t3d_set_mode(int bit, int v);
// ON = 1 when bit BIT of the rounded mode word is set, else 0.
void t3d_get_mode(int bit, int& on);

} // namespace hv::output
