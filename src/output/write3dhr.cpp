// write3d_infotd3dm_hr: snapshots of the reconstruction on a refined grid,
// within an output window, with the line-of-sight crossing limits.
#include "output/snapshot.h"
#include "output/write3d.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/progress.h"
#include "util/say.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace hv::output {

namespace {

constexpr const char* kTag = "Write3D_infotd3Dm_HR";
constexpr float kSynodic = 27.2753f; // days per rotation, for half a sub-step in rotations

// Positions of a refined axis: between neighbours a and a+1 of COARSE the
// points coarse(a) + (m-1)*(coarse(a+1)-coarse(a))/(NSUB+1), m = 1..NSUB+1,
// and the last point alone.
std::vector<float> refined(const std::vector<float>& coarse, int nsub) {
    std::vector<float> out;
    const std::size_t n = coarse.size();
    for (std::size_t a = 0; a + 1 < n; ++a)
        for (int m = 1; m <= nsub + 1; ++m)
            out.push_back(coarse[a] + static_cast<float>(m - 1) * (coarse[a + 1] - coarse[a]) /
                                          static_cast<float>(nsub + 1));
    if (n > 0) out.push_back(coarse[n - 1]);
    return out;
}

// A value the file format cannot hold is made bad; when the source-surface
// value was valid, a line naming the point and the factors goes to LINES.
float in_range(float value, float factor, float source, const char* what, int i, int j, int l,
               std::ostringstream& lines) {
    const float bad = util::badr4();
    if (value >= -9999.0f && value <= 99999.0f) return value;
    if (source != bad)
        lines << "Bad write3d " << what << ' ' << i << ' ' << j << ' ' << l << ' ' << value << ' '
              << factor << ' ' << source << '\n';
    return bad;
}

} // namespace

void write3d_infotd3dm_hr(util::Units& units, T3dStore& t3d, Write3dMode mode,
                          const Write3dRun& run, const tomography::TimeGrid& grid,
                          const Write3dModel& model, HighRes3d& hr, const Snapshot3d& out) {
    const float bad = util::badr4();
    const int nt = grid.nt;
    const int s = run.nint + 1;

    // Coarse axes; the levels run from IR1 to IR2, and the file's radial
    // reference is the distance of level IR1, so that each row of the file
    // holds the values of its own distance.
    if (hr.ir1 < 1 || hr.ir2 < hr.ir1 || hr.ir2 > tomography::NRAD)
        util::say(kTag, "E", "Levels", "level range outside the grid");
    std::vector<float> lats, radii;
    for (int j = 1; j <= run.nlat; ++j) lats.push_back(latitude_of(j, run.nlat));
    for (int l = hr.ir1; l <= hr.ir2; ++l)
        radii.push_back(run.r0 + static_cast<float>(l - 1) * run.dr);
    const float rref = radii.front();
    const std::vector<float> lat_hr = refined(lats, hr.nsubb);
    const std::vector<float> r_hr = refined(radii, hr.nsubr);
    const int nl = (run.nlng - 1) * (hr.nsubl + 1) + 1;
    const int nb = static_cast<int>(lat_hr.size());
    const int nr = static_cast<int>(r_hr.size());
    const std::size_t nmap = std::size_t(nl) * nb, nvol = nmap * nr;
    if (out.vm.size() < nmap || out.dm.size() < nmap || out.v3d.size() < nvol ||
        out.d3d.size() < nvol)
        util::say(kTag, "E", "Capacity", "high-resolution arrays smaller than the refined grid");

    util::View<float, 2> vm(out.vm.data(), nl, nb), dm(out.dm.data(), nl, nb);
    util::View<float, 3> v3d(out.v3d.data(), nl, nb, nr), d3d(out.d3d.data(), nl, nb, nr);

    if (writes_files(mode)) {
        t3d_fill_global(t3d, run.iter, run.niter, run.icar, static_cast<float>(grid.xctbeg),
                        static_cast<float>((grid.xctend - grid.xctbeg) / nt), rref,
                        run.dr / static_cast<float>(hr.nsubr + 1), nl, nb, nr, nt, run.params);
        const float powers[2] = {0.0f, 2.0f};
        t3d_set(t3d, t3d_slot::RADIAL_POWERS, 2, powers);
    }
    const bool extra_falloff = further_falloff(mode);
    const bool dlimit = hr.bddener || hr.bvdener;
    const bool vlimit = hr.bvverer || hr.bdverer;
    if ((dlimit && !hr.anmapd) || (vlimit && !hr.anmapv))
        util::say(kTag, "E", "NoMaps", "error limits asked for without their crossing maps");

    std::vector<float> xcol(static_cast<std::size_t>(run.nlng));
    // The diagnostic lines of each level, written in level order after the
    // levels have been computed (in parallel).
    std::vector<std::ostringstream> diagnostics(static_cast<std::size_t>(nr));

    for (int k = 1; k <= nt; ++k) {
        const float xcb = grid.xcbe(1, k), xce = grid.xcbe(2, k);
        for (int i = 1; i <= run.nlng; ++i)
            xcol[i - 1] = xcb + (xce - xcb) * static_cast<float>(run.nlng - i) /
                                    static_cast<float>(run.nlng - 1);
        const std::vector<float> xc_hr = refined(xcol, hr.nsubl);
        const double substep = (grid.xcintd(k + 1) - grid.xcintd(k)) / s;
        const float h = static_cast<float>(substep) * 0.5f / kSynodic;
        float xu = hr.window_upper;
        if (hr.nwin >= 1)
            xu = static_cast<float>(hr.nwin) + hr.xwlo + hr.xwoff;
        else if (hr.nwin == 0)
            xu = xce;
        hr.window_upper = xu;

        for (int j = 1; j <= s; ++j) {
            const double t = output_time(grid, k, j, s);
            const float xe = earth_xc(run, grid, t);
            if (hr.stop && xe > hr.xwlo + 0.7f + hr.xwoff) {
                util::progress_end();
                return;
            }
            if (!(hr.xwlo + hr.xwoff - h <= xe && xe <= xu + h)) continue;
            util::console_out() << "Calculating 3D file" << ' ' << k << ' ' << " at XCtim =" << ' '
                                << t << ' ' << " or TT =" << ' '
                                << static_cast<float>(run.icar) + xe << '\n';

            // The levels are independent: each thread samples its own levels
            // with its own scratch, and every point's value is what the
            // sequential loop gives.
#pragma omp parallel
            {
                SnapshotSampler sampler(run, grid, model, nl);
#pragma omp for schedule(static)
                for (int l = 1; l <= nr; ++l) {
                    const float r = r_hr[l - 1];
                    auto& lines = diagnostics[static_cast<std::size_t>(l - 1)];
                    for (int jr = 1; jr <= nb; ++jr) {
                        const SampledRow& p =
                            sampler.row(t, xcb, xce, xc_hr, lat_hr[jr - 1], r,
                                        dlimit ? hr.anmapd : nullptr, vlimit ? hr.anmapv : nullptr);
                        for (int i = 1; i <= nl; ++i) {
                            const std::size_t q = std::size_t(i - 1);
                            float v =
                                (p.vs[q] == bad || p.dvf[q] == bad) ? bad : p.vs[q] * p.dvf[q];
                            float n =
                                (p.ds[q] == bad || p.ddf[q] == bad) ? bad : p.ddf[q] * p.ds[q];
                            if (extra_falloff && r > 1.0f && n != bad) n = n * (1.0f / r);
                            n = in_range(n, p.ddf[q], p.ds[q], "Density", i, jr, l, lines);
                            v = in_range(v, p.dvf[q], p.vs[q], "Velocity", i, jr, l, lines);
                            if (dlimit && (p.ed[q] == bad || p.ed[q] < hr.erdlos)) {
                                if (hr.bddener) n = bad;
                                if (hr.bvdener) v = bad;
                            }
                            if (vlimit && (p.ev[q] == bad || p.ev[q] < hr.ervlos)) {
                                if (hr.bvverer) v = bad;
                                if (hr.bdverer) n = bad;
                            }
                            v3d(i, jr, l) = v;
                            d3d(i, jr, l) = n;
                            if (l == 1) {
                                vm(i, jr) = v;
                                dm(i, jr) = n;
                            }
                        }
                    }
                }
            }
            for (auto& lines : diagnostics) {
                util::console_out() << lines.str();
                lines.str(std::string());
            }

            if (writes_files(mode)) {
                t3d_fill_time(t3d, nt, xe, xcb, xce, xe - 0.5f, xe + 0.5f);
                std::string file;
                t3d_write_nv(units, t3d, run.prefix, out, file);
            }
        }
        util::progress("helvox: " + std::string(run.prefix) + " files, time steps", k, nt);
    }
}

} // namespace hv::output
