// The 3D reconstruction files: the source-surface maps of the density time
// grid carried out through the volume with the outflow model (foot-point
// offsets XCSHIFT, speed and density factors DVFACT, DDFACT) and evaluated at
// a sequence of output times, each snapshot written as one text file with the
// 3D header and the 2D array blocks.
//
// Output times: step k of the grid (k = 1..nT) is divided into S = NINT + 1
// sub-steps; output time T = XCINTD(k) + (j-1)*(XCINTD(k+1)-XCINTD(k))/S,
// j = 1..S, has the output index it = (k-1)*S + j. The Earth's Carrington
// variable XE at T decides whether a snapshot is made; the snapshot's grid is
// that of map k:
//   column i   XC(i) = XCB + (XCE-XCB)*(nLng-i)/(nLng-1), XCB, XCE = XCBE(1..2, k)
//   row j      latitude ((j-1)*2/(nLat-1) - 1)*90 degrees
//   level l    r(l) = R0 + (l-1)*DR AU
// Arrays are first index fastest: maps (nLng, nLat, nT), model arrays
// (nLng, nLat, nRad, nT[, 3]) packed with the grid's nT, snapshots
// (nLng, nLat[, nRad]).
//
// Files are written in the working directory under the name t3d_header builds
// from PREFIX and the output time; every writer is handed the run's header
// store T3D, which the calls that write files fill. A file that exists already is never
// overwritten: the run stops ("Wr2DArr", severity E, exit status 2).
#pragma once

#include "output/t3d.h"
#include "tomography/grid.h"
#include "util/units.h"

#include <span>
#include <string>
#include <string_view>

namespace hv::output {

// The run arguments every 3D writer receives.
struct Write3dRun {
    std::string_view prefix; // CPRE, 4 characters ("nv3d", "er1_", ...); blank means "nv3d"
    int iter = 0, niter = 0; // iteration and number of iterations, for the header
    int nint = 0;            // intermediate output times per step: S = NINT + 1
    int icar = 0;            // Carrington offset of the JDCar table
    float r0 = 0.0f;         // source-surface distance RRS, AU
    float dr = 0.1f;         // radial step, AU
    int nlng = tomography::NLNG, nlat = tomography::NLAT, nrad = tomography::NRAD;
    int ncar = tomography::NCAR; // entries of the JDCar table
    const double* jdcar = nullptr;
    T3dRunParams params; // run parameters, clip longitude and scaling, for the header
};

// The reconstruction the writers evaluate, all on the writer's time grid.
struct Write3dModel {
    const float* vmap = nullptr;    // velocity maps (VMAPD), nLng x nLat x nT
    const float* dmap = nullptr;    // density maps (DMAP)
    const float* xcshift = nullptr; // nLng x nLat x nRad x nT x 3
    const float* dvfact = nullptr;  // nLng x nLat x nRad x nT
    const float* ddfact = nullptr;  // nLng x nLat x nRad x nT
};

// One snapshot, written by the writers (and changed in place while it is
// written to a file: values outside the file format become bad).
struct Snapshot3d {
    std::span<float> vm;  // VM: velocity at the source surface, nLng x nLat
    std::span<float> dm;  // DM: normalised density at the source surface
    std::span<float> v3d; // V3D: velocity, nLng x nLat x nRad
    std::span<float> d3d; // D3D: normalised density
};

// The run-long arrays of write3d_infotd3d and write3d_infotd3dmm, over the
// output indices it = 1..nT*S (at most TT3D's size, 220 in the driver).
struct RunLong3d {
    std::span<float> tt3d;  // TT3D(it): the Earth's Carrington variable, bad outside its window
    std::span<float> xc3dt; // XC3DT(nLng, nLat, nRad, nT*S, 3): foot-point offsets; the
                            // component stride is nLng*nLat*nRad*nT*S
    std::span<float> v3dt;  // V3DT(nLng, nLat, nRad, it): velocity
    std::span<float> d3dt;  // D3DT(nLng, nLat, nRad, it): density at r, DDF*DS*(R0/r)^2
    int itfirst = 0;        // first and last output index with a snapshot (0: none)
    int itlast = 0;
};

// What a 3D writer does beside filling its arrays: whether it writes the files
// (and fills the header store), and whether the density takes a further 1/r
// fall-off beyond 1 AU. The values are the numbers the dialogue stores for the
// files with holes and the mostly filled files (1 with the further fall-off, 0
// without, -2 when the files were not asked for).
enum class Write3dMode {
    arrays = -2,                 // the arrays only: no file, the header store left alone
    arrays_further_falloff = -1, // the same with the further 1/r fall-off
    files = 0,                   // the arrays and one file per snapshot
    files_further_falloff = 1    // the same with the further 1/r fall-off
};
constexpr bool writes_files(Write3dMode mode) {
    return mode == Write3dMode::files || mode == Write3dMode::files_further_falloff;
}
constexpr bool further_falloff(Write3dMode mode) {
    return mode == Write3dMode::arrays_further_falloff ||
           mode == Write3dMode::files_further_falloff;
}

// The reference writer. Without writes_files(MODE) it fills the arrays and
// writes no file (the header store is left alone); with it, it also writes one
// file per snapshot. TT3D(it) is set when XCB + 0.75 < XE < XCB + 2; a snapshot
// is made when XCB + 1 < XE < XCB + 2 (the Earth in the second rotation of map
// k). D3D holds N = DDF*DS*R0^2 (with further_falloff(MODE) and level l >= 12,
// N*10/(l-1)). All run-long arrays are first made bad over the nT*S output
// indices; more output indices than TT3D holds stop the run
// ("Write3D_infotd3D", E, "Capacity").
void write3d_infotd3d(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                      const tomography::TimeGrid& grid, const Write3dModel& model,
                      const Snapshot3d& out, RunLong3d& longrun);

// The same; the prefix "null" (exactly) computes the arrays only: no header
// store change, no file.
void write3d_infotd3dmm(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                        const tomography::TimeGrid& grid, const Write3dModel& model,
                        const Snapshot3d& out, RunLong3d& longrun);

// The writer without run-long arrays: a snapshot when XCB + 0.8 < XE < XCB + 2,
// and D3D holds N = DDF*DS (with the further fall-off and l >= 12, N*10/(l-1)).
void write3d_infotd3dm(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                       const tomography::TimeGrid& grid, const Write3dModel& model,
                       const Snapshot3d& out);

// What the high-resolution writer adds: the refinement, the levels, the
// output window and the error limits.
struct HighRes3d {
    int nsubl = 3, nsubb = 3, nsubr = 3; // extra points between columns, rows, levels
    int ir1 = 1, ir2 = tomography::NRAD; // levels written, IR1 <= IR2
    bool stop = false;                   // forecast: return once XE > XWLO + 0.7 + XWOFF
    float xwlo = 0.0f, xwoff = 0.5f;     // window start (XCWBEG) and its offset
    int nwin = 1;                        // rotations in the window (NC); 0: up to XCE;
                                         // negative: WINDOW_UPPER as it comes in
    float window_upper = 0.0f;           // the window's upper limit: on return, that of the
                                         // last step, so that a later call with NWIN < 0
                                         // handed the same HighRes3d continues the window
    bool bddener = false;                // density crossings limit the densities
    bool bvdener = false;                // density crossings limit the velocities
    bool bvverer = false;                // velocity crossings limit the velocities
    bool bdverer = false;                // velocity crossings limit the densities
    float erdlos = 0.0f, ervlos = 0.0f;  // the crossing limits
    const float* anmapd = nullptr;       // density crossing maps, nLng x nLat x nT, writer's grid
    const float* anmapv = nullptr;       // velocity crossing maps, on the writer's grid as well
};

// The high-resolution writer: the snapshot on a grid refined by NSUBL, NSUBB,
// NSUBR extra points between neighbouring columns, rows and levels, i.e.
// (nLng-1)*(NSUBL+1)+1 columns, (nLat-1)*(NSUBB+1)+1 rows and
// (IR2-IR1)*(NSUBR+1)+1 levels, the refined point m of column i at index
// (i-1)*(NSUBL+1)+m (likewise rows and levels). The levels run from IR1 to
// IR2; the header gives the distance of level IR1 as the radial reference and
// DR/(NSUBR+1) as the resolution, and the "source surface" maps VM, DM are
// those of level IR1, the base of the file. A range outside 1..NRAD stops the
// run ("Levels"). D3D holds N = DDF*DS (with the further fall-off and
// r > 1 AU, N/r). Values outside -9999..99999 become bad (a "Bad write3d
// Density" or "Bad write3d Velocity" line when the source value was valid);
// then the error limits apply: where the crossing map sampled at the
// foot-point is bad or below its limit, the switched quantities become bad. A
// snapshot is made when XWLO + XWOFF - h <= XE <= XU + h (h half a sub-step in
// rotations; XU = NWIN + XWLO + XWOFF for NWIN >= 1, XCE for NWIN = 0); a
// progress line "Calculating 3D file" precedes it. OUT's arrays must hold the
// refined grid ("Write3D_infotd3Dm_HR", E, "Capacity"). Files and the header
// store as with the other writers, by MODE.
void write3d_infotd3dm_hr(util::Units& units, T3dStore& t3d, Write3dMode mode,
                          const Write3dRun& run, const tomography::TimeGrid& grid,
                          const Write3dModel& model, HighRes3d& hr, const Snapshot3d& out);

// Writes one 3D file: the name and 34 header lines from the store T3D
// (t3d_header; a blank PREFIX becomes "nv3d"), the line
// "Velocity (km s^-1)/normalized density (cm^-3)", V3D and D3D as
// nLng x (nLat*nRad) blocks, and (bit 11 of the mode word clear) the line with
// " at source surface" and the blocks VM and DM of nLng x nLat. The dimensions
// are those of the store (slots 2-4). FILE receives the file name.
void t3d_write_nv(util::Units& units, T3dStore& t3d, std::string_view prefix, const Snapshot3d& out,
                  std::string& file);

} // namespace hv::output
