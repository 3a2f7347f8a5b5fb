// The 3D-file header store: 48 numbered real slots of run information, all 0
// when the store is made, kept by whoever runs the computation for the whole
// run. The main program and the file writers it hands the store to fill it step
// by step; every 3D file's header and name are built from it. Integer quantities are stored as
// reals and read back rounded to the nearest integer (halves away from zero). Slot 1 is the mode
// word, an integer whose bits are switches (bit 30: time-dependent reconstruction; bit 11: leave
// the source-surface maps out of the reconstruction files).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv::output {

inline constexpr int T3D_NSLOTS = 48;

// The store of one run: the slots T3D(1..48) at slots[0..47], and the run's
// file marker (0 until the first t3d_marker call of the run).
struct T3dStore {
    std::array<float, T3D_NSLOTS> slots{};
    int marker = 0;
};

// The slots by what they hold; each names the first slot of a group, whose
// length is given in brackets.
namespace t3d_slot {
inline constexpr int DIMENSIONS = 2;        // nLng, nLat, nRad, nTim [4]
inline constexpr int NTIM = 5;              // nTim, the last of the dimensions
inline constexpr int CARRINGTON_OFFSET = 6; // ICAR
inline constexpr int ITERATION = 7;         // ITER, then NITER [2]
inline constexpr int ITERATIONS = 8;        // NITER
inline constexpr int TIME_INDEX = 9;        // the file's time index
inline constexpr int CARRINGTON_TIME = 10;  // the file's time, table-relative
inline constexpr int FORECAST_TIME = 11;    // the time of a forecast run, table-relative
inline constexpr int ARRAY_LIMITS = 12;     // array start, end; region of interest start, end [4]
inline constexpr int LATITUDE_RANGE = 16;   // degrees [2]
inline constexpr int RADIAL = 18;           // radial reference distance and resolution, AU [2]
inline constexpr int TIME_GRID = 20;        // start time and time resolution [2]
inline constexpr int RUN_PARAMETERS = 22;   // as T3dRunParams from PWV to XCLIP [12]
inline constexpr int SCALING = 34;          // S1, S2, S1, S2 [4]
inline constexpr int RADIAL_POWERS = 38;    // powers of r of the two quantities [2]
// Lines of sight of each kind, their resolutions, segments and segments per
// bin: NLV NLG, 0.05 0.05, 40 40, ANLIMITV ANLIMITG [8].
inline constexpr int LINES_OF_SIGHT = 40;
} // namespace t3d_slot

// Mode word bits.
inline constexpr int T3D_MODE_TIME_DEPENDENT = 30;
inline constexpr int T3D_MODE_NO_MAPS = 11;

// T3D(ID..ID+M-1) = R(1..M) with M = max(N, 1): N = 0 sets one slot. Slots
// outside 1..48 are left alone.
void t3d_set(T3dStore& t3d, int id, int n, const float* r);
// The same with integers stored as reals.
void t3d_iset(T3dStore& t3d, int id, int n, const std::int32_t* iv);
// R(1..M) = T3D(ID..ID+M-1), M = max(N, 1); slots outside 1..48 read as 0.
void t3d_get(const T3dStore& t3d, int id, int n, float* r);
// IV(1..M) = T3D(ID..ID+M-1) rounded to the nearest integer.
void t3d_iget(const T3dStore& t3d, int id, int n, std::int32_t* iv);

// Sets bit BIT of the mode word to V (0 or 1): with K the rounded word,
// T3D(1) = K - (K AND 2^BIT) + V*2^BIT. For BIT outside 0..31 the word is
// only rounded.
void t3d_set_mode(T3dStore& t3d, int bit, int v);
// ON = 1 when bit BIT of the rounded mode word is set, else 0.
void t3d_get_mode(const T3dStore& t3d, int bit, int& on);

// Per-file time slots: 9 time index, 10 Carrington variable (table-relative)
// of the file's time, 12/13 Carrington variable at the start and end of the
// array, 14/15 at the start and end of the region of interest.
void t3d_fill_time(T3dStore& t3d, int itime, float xc, float xcbeg, float xcend, float xcroi1,
                   float xcroi2);

// Run parameters that every 3D file's header reports.
struct T3dRunParams {
    float pwv = 0, pwg = 0;       // power index of density dependence, V- and G-data
    float pwrv = 0, pwrg = 0;     // power index of radial dependence, V- and G-data
    float den1au = 0;             // density at 1 AU, cm^-3
    float conrv = 0, conrd = 0;   // spatial smoothing filters, degrees
    float constv = 0, constg = 0; // spatial filling filters
    float convt = 0, condt = 0;   // temporal filters, days
    float xclip = 90;             // clip longitude, degrees
    std::array<float, 2> scale{}; // linear scaling constants S1, S2
};

// The slots of a file's grid and run: 7/8 iteration ITER of NITER, 6 ICAR,
// 20/21 start time and time resolution of the time grid, 18/19 radial
// reference distance and resolution (AU), 2-5 the dimensions, 22-33 the run
// parameters, 34-37 the scaling pair as S1, S2, S1, S2, and 16/17 the
// latitude range -90, 90.
void t3d_fill_global(T3dStore& t3d, int iter, int niter, int icar, float xcstart, float xcres,
                     float rref, float dr, int nlng, int nlat, int nrad, int ntim,
                     const T3dRunParams& p);

// The grid as the store holds it (slots 20, 21, 18, 19, 2-5); RXCRES is
// 1/XCRES, or 0 when XCRES is 0.
struct T3dGrid {
    float xcstart, xcres, rref, dr;
    int nlng, nlat, nrad, ntim;
    float rxcres;
    int nlngm1, nlatm1; // nLng-1, nLat-1
};
T3dGrid t3d_get_grid(const T3dStore& t3d);

// A Carrington variable as text: the rotation ICAR + integer part of XC, ".",
// and the fraction of the rotation with 4 decimals (trailing zeros kept). A
// fraction that rounds up to a whole rotation is written as the next rotation
// with ".0000". NDIGITS > 0 writes the rotation with leading zeros to that many
// digits (file names use 4); 0 writes it plainly.
std::string xcvarformat(int icar, float xc, int ndigits = 0);

inline constexpr int T3D_NHDR = 34;  // header lines built by t3d_header
inline constexpr int T3D_LINE = 120; // characters per header line

// Builds the file name FILE for PREFIX and the store's time (with the run
// marker when bit 30 of the mode word is set, and the iteration suffix when
// 0 < ITER <= NITER), and the 34 header lines into HDR (replacing what it
// held; lines have no trailing blanks and at most 120 characters). Returns
// the number of header lines, 34; callers append their own lines after them.
int t3d_header(T3dStore& t3d, std::string_view prefix, std::string& file,
               std::vector<std::string>& hdr);

// Appends "_" and the run's marker (5 digits, leading zeros) to FILE and
// returns its new length. The marker is chosen at the first call of the run,
// from FILE as it stands then (prefix and time): the largest marker of the
// existing files of that prefix and time, searching the time itself and then
// the neighbouring times 0.0001, 0.0002 rotations earlier and later, plus 1;
// 1 when there is none. The choice is reported ("T3D_marker", I, "new").
int t3d_marker(T3dStore& t3d, std::string& file, int& marker);
// Forgets the run's marker, so that the next t3d_marker call chooses anew.
void t3d_marker_forget(T3dStore& t3d);

// Which way t3d_marker_num carries the time digits.
enum class MarkerNumMode {
    read_from_name = 0, // NUM from the digits of NAME
    write_into_name = 1 // NAME's digits from NUM
};

// The time digits of a file name as one number NUM = rotation*10000 +
// fraction digits: read_from_name reads NUM from NAME (the rotation is the last
// digit run of the name part, the fraction the digit run after the "." of the
// type part); write_into_name writes NUM back (rotation into the last four
// characters of the name part, the type part becoming "." and four zero-padded
// digits).
void t3d_marker_num(MarkerNumMode mode, std::string& name, int& num);

} // namespace hv::output
