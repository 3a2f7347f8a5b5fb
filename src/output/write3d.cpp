// write3d_infotd3d, write3d_infotd3dmm, write3d_infotd3dm and t3d_write_nv:
// snapshots of the reconstruction on the grid itself, and the 3D file.
#include "output/write3d.h"

#include "output/snapshot.h"
#include "output/wr2darr.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv::output {

namespace {

// What sets the three grid writers apart.
struct GridWriter {
    // The message tag of this writer's "Capacity" errors.
    const char* tag;
    float tt_low;    // TT3D is set when XCB + TT_LOW < XE < XCB + 2
    float snap_low;  // a snapshot is made when XCB + SNAP_LOW < XE < XCB + 2
    bool r0_squared; // the normalised density carries R0^2
    bool files;      // the call may write files and fill the header store
};

// Runs one grid writer from start to end. It checks the array sizes, first makes every run-long
// entry bad, and fills the header store when W and MODE allow files. Then it steps through each
// grid step k and sub-step j, records TT3D in its window, and skips output times outside the
// snapshot window. For each snapshot it fills V3D, D3D and the level-1 maps, then writes one file.
// On return OUT holds the last snapshot made.
void write_on_grid(util::Units& units, T3dStore& t3d, const GridWriter& w, Write3dMode mode,
                   const Write3dRun& run, const tomography::TimeGrid& grid,
                   const Write3dModel& model, const Snapshot3d& out, RunLong3d* longrun) {
    const float bad = util::badr4();
    const int nt = grid.nt;
    // S sub-steps per grid step, so there are NT*S output indices; for example NT = 3 and NINT = 1
    // give S = 2 and NTOT = 6.
    const int s = run.nint + 1;
    const int ntot = nt * s;
    const std::size_t nmap = std::size_t(run.nlng) * run.nlat;
    const std::size_t nvol = nmap * run.nrad;
    // Checked before any view is built over the spans; an E message stops the run, so the loops
    // below never index past the spans.
    if (out.vm.size() < nmap || out.dm.size() < nmap || out.v3d.size() < nvol ||
        out.d3d.size() < nvol)
        util::say(w.tag, "E", "Capacity", "snapshot arrays smaller than the grid");

    util::View<float, 2> vm(out.vm.data(), run.nlng, run.nlat),
        dm(out.dm.data(), run.nlng, run.nlat);
    util::View<float, 3> v3d(out.v3d.data(), run.nlng, run.nlat, run.nrad);
    util::View<float, 3> d3d(out.d3d.data(), run.nlng, run.nlat, run.nrad);
    util::View<float, 5> xc3dt;
    util::View<float, 4> v3dt, d3dt;
    if (longrun) {
        // TT3D needs NTOT entries, V3DT and D3DT need NVOL*NTOT each, and XC3DT needs three times
        // that for its three components.
        if (static_cast<std::size_t>(ntot) > longrun->tt3d.size() ||
            longrun->v3dt.size() < nvol * ntot || longrun->d3dt.size() < nvol * ntot ||
            longrun->xc3dt.size() < 3 * nvol * ntot)
            util::say(w.tag, "E", "Capacity",
                      "more output times (" + util::int2str(ntot) +
                          ") than the run-long arrays hold");
        xc3dt = {longrun->xc3dt.data(), run.nlng, run.nlat, run.nrad, ntot, 3};
        v3dt = {longrun->v3dt.data(), run.nlng, run.nlat, run.nrad, ntot};
        d3dt = {longrun->d3dt.data(), run.nlng, run.nlat, run.nrad, ntot};
        float* tt = longrun->tt3d.data();
        float* xc = longrun->xc3dt.data();
        float* v = longrun->v3dt.data();
        float* d = longrun->d3dt.data();
        // The component stride of XC3DT: component c of point p at index it lies at (c-1)*COMP +
        // (it-1)*NVOL + p. For NVOL = 10 and NTOT = 6, COMP is 60.
        const std::ptrdiff_t comp = std::ptrdiff_t(nvol) * ntot;
#pragma omp parallel for schedule(static)
        for (int it = 0; it < ntot; ++it) {
            tt[it] = bad;
            const std::ptrdiff_t at = std::ptrdiff_t(nvol) * it;
            for (std::size_t p = 0; p < nvol; ++p) {
                v[at + p] = bad;
                d[at + p] = bad;
                xc[at + p] = bad;
                xc[comp + at + p] = bad;
                xc[2 * comp + at + p] = bad;
            }
        }
        // Zero means no snapshot yet; both are set in the loop only when a snapshot is made.
        longrun->itfirst = 0;
        longrun->itlast = 0;
    }

    // False for write3d_infotd3dmm with the prefix "null", whatever MODE says.
    const bool files = w.files && writes_files(mode);
    if (files) {
        // The header's time resolution is the span of the time grid divided by NT. Its radial
        // reference is R0 and its radial step is DR.
        t3d_fill_global(t3d, run.iter, run.niter, run.icar, static_cast<float>(grid.xctbeg),
                        static_cast<float>((grid.xctend - grid.xctbeg) / nt), run.r0, run.dr,
                        run.nlng, run.nlat, run.nrad, nt, run.params);
        const float powers[2] = {0.0f, 2.0f}; // velocity as it is, density times r^2
        t3d_set(t3d, t3d_slot::RADIAL_POWERS, 2, powers);
    }
    const bool extra_falloff = further_falloff(mode);

    SnapshotSampler sampler(run, grid, model, run.nlng);
    std::vector<float> xcol(static_cast<std::size_t>(run.nlng));

    for (int k = 1; k <= nt; ++k) {
        const float xcb = grid.xcbe(1, k), xce = grid.xcbe(2, k);
        // Columns run backwards from XCE at i = 1 to XCB at i = NLNG. For example, NLNG = 3, XCB =
        // 10 and XCE = 11 give 11, 10.5 and 10.
        for (int i = 1; i <= run.nlng; ++i)
            xcol[i - 1] = xcb + (xce - xcb) * static_cast<float>(run.nlng - i) /
                                    static_cast<float>(run.nlng - 1);
        for (int j = 1; j <= s; ++j) {
            const double t = output_time(grid, k, j, s);
            // Output indices are 1-based and run through all sub-steps of step k: k = 2, S = 2 and
            // j = 1 give it = 3.
            const int it = (k - 1) * s + j;
            const float xe = earth_xc(run, grid, t);
            // The TT3D window (TT_LOW = 0.75) is wider than the snapshot window, so TT3D can be
            // set at output indices where no snapshot follows.
            if (longrun && xe > xcb + w.tt_low && xe < xcb + 2.0f) longrun->tt3d[it - 1] = xe;
            if (!(xe > xcb + w.snap_low && xe < xcb + 2.0f)) continue;
            if (longrun) {
                // ITFIRST keeps the first snapshot index, while ITLAST moves on with each
                // snapshot.
                if (longrun->itfirst == 0) longrun->itfirst = it;
                longrun->itlast = it;
            }

            for (int l = 1; l <= run.nrad; ++l) {
                const float r = run.r0 + static_cast<float>(l - 1) * run.dr;
                // The ratio R0/r, squared below so that D3DT holds the density at distance r.
                const float rr = run.r0 / r;
                for (int jr = 1; jr <= run.nlat; ++jr) {
                    const float lat = latitude_of(jr, run.nlat);
                    // No crossing maps are passed, because these writers apply no error limits.
                    const SampledRow& p = sampler.row(t, xcb, xce, xcol, lat, r, nullptr, nullptr);
                    for (int i = 1; i <= run.nlng; ++i) {
                        const std::size_t q = std::size_t(i - 1);
                        // A product is bad when either the sampled value or its factor is bad.
                        const float v =
                            (p.vs[q] == bad || p.dvf[q] == bad) ? bad : p.vs[q] * p.dvf[q];
                        const float dd =
                            (p.ds[q] == bad || p.ddf[q] == bad) ? bad : p.ddf[q] * p.ds[q];
                        if (longrun) {
                            xc3dt(i, jr, l, it, 1) = p.dxc[q];
                            xc3dt(i, jr, l, it, 2) = p.dlat[q];
                            xc3dt(i, jr, l, it, 3) = p.dxc[q];
                            v3dt(i, jr, l, it) = v;
                            // D3DT always carries (R0/r)^2, whichever density normalisation the
                            // writer uses for D3D.
                            d3dt(i, jr, l, it) = dd == bad ? bad : dd * (rr * rr);
                        }
                        // The normalised density is DDF*DS, multiplied by R0^2 only for the
                        // writers whose W.R0_SQUARED is set.
                        float n = dd == bad ? bad : (w.r0_squared ? dd * (run.r0 * run.r0) : dd);
                        // The further 1/r beyond 1 AU, with r counted from the
                        // source surface in whole AU: level 12 is 1.1 AU out.
                        if (extra_falloff && l >= 12 && n != bad)
                            n = n * 10.0f / static_cast<float>(l - 1);
                        v3d(i, jr, l) = v;
                        d3d(i, jr, l) = n;
                        // Level 1 lies at R0, the source surface, so the maps are copies of that
                        // level.
                        if (l == 1) {
                            vm(i, jr) = v;
                            dm(i, jr) = n;
                        }
                    }
                }
            }

            if (files) {
                // The snapshot's time window in the header is XE ± 0.5.
                t3d_fill_time(t3d, nt, xe, xcb, xce, xe - 0.5f, xe + 0.5f);
                std::string file;
                // The file name is dropped here. Each snapshot goes to its own file, and wr2darr
                // may turn out-of-format values in OUT's arrays into bad values while writing.
                t3d_write_nv(units, t3d, run.prefix, out, file);
            }
        }
    }
}

} // namespace

void write3d_infotd3d(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                      const tomography::TimeGrid& grid, const Write3dModel& model,
                      const Snapshot3d& out, RunLong3d& longrun) {
    // A TT3D window from XCB + 0.75, snapshots from XCB + 1, density with R0^2, and files allowed.
    write_on_grid(units, t3d, {"Write3D_infotd3D", 0.75f, 1.0f, true, true}, mode, run, grid, model,
                  out, &longrun);
}

void write3d_infotd3dmm(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                        const tomography::TimeGrid& grid, const Write3dModel& model,
                        const Snapshot3d& out, RunLong3d& longrun) {
    // The prefix is compared after trimming, so only "null" with surrounding blanks removed turns
    // files off.
    const bool null = util::trimmed(run.prefix) == "null";
    write_on_grid(units, t3d, {"Write3D_infotd3Dmm", 0.75f, 1.0f, true, !null}, mode, run, grid,
                  model, out, &longrun);
}

void write3d_infotd3dm(util::Units& units, T3dStore& t3d, Write3dMode mode, const Write3dRun& run,
                       const tomography::TimeGrid& grid, const Write3dModel& model,
                       const Snapshot3d& out) {
    // Snapshots from XCB + 0.8, density without R0^2, and no run-long arrays.
    write_on_grid(units, t3d, {"Write3D_infotd3Dm", 0.75f, 0.8f, false, true}, mode, run, grid,
                  model, out, nullptr);
}

void t3d_write_nv(util::Units& units, T3dStore& t3d, std::string_view prefix, const Snapshot3d& out,
                  std::string& file) {
    // Both a blank and an empty prefix fall back to "nv3d".
    const std::string_view pre = util::trimmed(prefix).empty() ? "nv3d" : util::trimmed(prefix);
    std::vector<std::string> hdr;
    // t3d_header fills FILE and the header lines from the store.
    t3d_header(t3d, pre, file, hdr);
    hdr.emplace_back("Velocity (km s^-1)/normalized density (cm^-3)");

    std::int32_t dims[3];
    t3d_iget(t3d, t3d_slot::DIMENSIONS, 3, dims);
    // The volume is written as NLNG rows by NLAT*NRAD lines; for example, dimensions 4, 3, 2 give
    // NY = 6, NMAP = 12 and NVOL = 24.
    const int nx = dims[0], nlat = dims[1], ny = dims[1] * dims[2];
    const std::size_t nmap = std::size_t(nx) * nlat, nvol = std::size_t(nx) * ny;
    if (out.vm.size() < nmap || out.dm.size() < nmap || out.v3d.size() < nvol ||
        out.d3d.size() < nvol)
        util::say("T3D_Write_nv", "E", "Capacity", "arrays smaller than the file's dimensions");

    // Only this call creates the file, so an existing file stops the run before anything is
    // written. The header lines go here.
    wr2darr(units, Wr2dArrMode::create | Wr2dArrMode::quiet, nx, ny, out.v3d.data(), file,
            "(F10.4)", false, hdr);
    // The density block follows the velocity block directly, with no comment lines between them.
    wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, nx, ny, out.d3d.data(), file,
            "(F10.4)", false, {});
    int no_maps = 0;
    // Zero in this mode slot means the source-surface maps are written as well.
    t3d_get_mode(t3d, T3D_MODE_NO_MAPS, no_maps);
    if (no_maps == 0) {
        // The maps' comment line is the last header line followed by " at source surface".
        const std::string surface[1] = {hdr.back() + " at source surface"};
        wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, nx, nlat, out.vm.data(), file,
                "(F10.4)", false, surface);
        wr2darr(units, Wr2dArrMode::append | Wr2dArrMode::quiet, nx, nlat, out.dm.data(), file,
                "(F10.4)", false, {});
    }
}

} // namespace hv::output
