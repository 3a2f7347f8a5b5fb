// write3d_bbt and t3d_write_bb: the source-surface field maps looked up at
// every grid point's foot-point, and the 3D field file.
#include "bfield/field3d.h"

#include "bfield/choose.h"
#include "bfield/maptimes.h"
#include "output/snapshot.h"
#include "output/t3d.h"
#include "output/wr2darr.h"
#include "util/array.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/interp.h"
#include "util/say.h"
#include "util/text.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace hv::bfield {

namespace {

constexpr std::string_view kTag = "Write3D_bbt";
// Fractional positions this close to a grid point are taken as on it.
constexpr float kEps = 2.0e-5f;

} // namespace

void write3d_bbt(util::Units& units, output::T3dStore& t3d, FieldMaps& maps,
                 std::span<const float> xcbe, int it, int nt, std::span<const float> tt3d,
                 std::span<const float> xc3dt, std::span<const float> v3dt, std::span<float> br2dt,
                 std::span<float> br3d, std::span<float> bt3d) {
    const float bad = util::badr4();
    if (nt < 0 || tt3d.size() < static_cast<std::size_t>(nt))
        util::say(kTag, "E", "Capacity",
                  "more output times (" + util::int2str(nt) + ") than TT3D holds");
    if (xcbe.size() < 2) util::say(kTag, "E", "Capacity", "no map window in XCBE");
    if (it < 1 || it > nt || tt3d[static_cast<std::size_t>(it - 1)] == bad) {
        util::say(kTag, "W", "time", "at index iT3D is bad. No magnetic field calculated");
        return;
    }

    // The run of times: the stretch of valid times around IT. Times beyond a
    // gap belong to no map series the field can be taken from.
    int itb = it, ite = it;
    while (itb > 1 && tt3d[static_cast<std::size_t>(itb - 2)] != bad) --itb;
    while (ite < nt && tt3d[static_cast<std::size_t>(ite)] != bad) ++ite;
    util::console_out() << "Write3D_bbt" << ' ' << itb << ' ' << it << ' ' << ite << ' ' << nt
                        << '\n';

    // The file header: one iteration beyond the last, r^2*B_r and r*B_t
    // unscaled, no time grid of its own, and the run's number of times.
    float niter = 0.0f;
    output::t3d_get(t3d, output::t3d_slot::ITERATIONS, 1, &niter);
    const float iter = niter + 1.0f;
    output::t3d_set(t3d, output::t3d_slot::ITERATION, 1, &iter);
    const float scale[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    output::t3d_set(t3d, output::t3d_slot::SCALING, 4, scale);
    const float pwrr[2] = {2.0f, 1.0f};
    output::t3d_set(t3d, output::t3d_slot::RADIAL_POWERS, 2, pwrr);
    const float notime[2] = {0.0f, 0.0f};
    output::t3d_set(t3d, output::t3d_slot::TIME_GRID, 2, notime);
    const std::int32_t ntimes = ite - itb + 1;
    output::t3d_iset(t3d, output::t3d_slot::NTIM, 1, &ntimes);

    const output::T3dGrid g = output::t3d_get_grid(t3d);
    const int nlng = g.nlng, nlat = g.nlat, nrad = g.nrad, ntim = g.ntim;
    if (ntim > NMAXT) util::say(kTag, "E", "nMaxT", "parameter too small");
    if (nlng < 2 || nlat < 2 || nrad < 1)
        util::say(kTag, "E", "Grid", "no grid in the 3D header store");
    const std::size_t nmap = std::size_t(nlng) * nlat;
    const std::size_t nvol = nmap * nrad;
    const std::size_t nlong = nvol * static_cast<std::size_t>(nt);
    if (xc3dt.size() < 3 * nlong || v3dt.size() < nlong)
        util::say(kTag, "E", "Capacity", "run-long arrays smaller than the grid and NT");
    if (br2dt.size() < nmap * ntim || br3d.size() < nvol || bt3d.size() < nvol)
        util::say(kTag, "E", "Capacity", "field arrays smaller than the grid");

    // The maps of every time share the window of the density grid.
    std::array<float, NMAXT> xcbegmat{}, xcendmat{};
    for (int t = 0; t < ntim; ++t) {
        xcbegmat[static_cast<std::size_t>(t)] = xcbe[0];
        xcendmat[static_cast<std::size_t>(t)] = xcbe[1];
    }
    const float* tt = tt3d.data() + (itb - 1);

    const util::View<const float, 5> xc3d(xc3dt.data(), nlng, nlat, nrad, nt, 3);
    const util::View<const float, 4> v3d(v3dt.data(), nlng, nlat, nrad, nt);
    const util::View<float, 3> br(br3d.data(), nlng, nlat, nrad);
    const util::View<float, 3> bt(bt3d.data(), nlng, nlat, nrad);
    const int nd[3] = {nlng, nlat, ntim};

    // cos(latitude) times the corotation speed at 1 AU, per row.
    std::vector<float> crow(static_cast<std::size_t>(nlat));
    for (int j = 1; j <= nlat; ++j)
        crow[static_cast<std::size_t>(j - 1)] =
            std::cos(output::latitude_of(j, nlat) * static_cast<float>(std::numbers::pi / 180.0)) *
            SIDEREAL_SPEED_1AU;

    for (int isource = 1; isource <= NBSOURCE; ++isource) {
        if (!bfield_get(units, maps, t3d, isource, tt, xcbegmat.data(), xcendmat.data(),
                        br2dt.data()))
            continue;
        // r^2*B_r at the source surface, r in AU.
        util::arrr4timesconstant(-static_cast<int>(nmap * ntim), br2dt.data(), g.rref * g.rref,
                                 br2dt.data());

        for (int k = it; k <= ite; ++k) {
            const float xe = tt3d[static_cast<std::size_t>(k - 1)];
            const int t = k - itb + 1;
            const float xcb = xcbegmat[static_cast<std::size_t>(t - 1)];
            const float xce = xcendmat[static_cast<std::size_t>(t - 1)];
            const float w = xce - xcb;
            // Region of interest: the rotation centred on the Earth, held
            // inside the window.
            float r1 = xe - 0.5f, r2 = xe + 0.5f;
            if (xcb > r1) {
                r1 = xcb;
                r2 = xcb + 1.0f;
            }
            if (r2 > xce) {
                r1 = xce - 1.0f;
                r2 = xce;
            }
            output::t3d_fill_time(t3d, t, xe, xcb, xce, r1, r2);

            for (int l = 1; l <= nrad; ++l) {
                for (int j = 1; j <= nlat; ++j) {
                    const float c = crow[static_cast<std::size_t>(j - 1)];
                    for (int i = 1; i <= nlng; ++i) {
                        const float dxc = xc3d(i, j, l, k, 1), dlat = xc3d(i, j, l, k, 2),
                                    dt = xc3d(i, j, l, k, 3);
                        const float v = v3d(i, j, l, k);
                        br(i, j, l) = bad;
                        bt(i, j, l) = bad;
                        // A foot-point the model could not give, or one
                        // outside the run's times, has no field.
                        if (dxc == bad || dlat == bad || dt == bad || v == bad) continue;
                        const float tpos = util::arrr4interpolate(ntim, tt, xe + dt);
                        if (tpos == bad) continue;
                        // Column 1 is the window's end XCE: a later Carrington
                        // variable lies at a smaller column.
                        const float pss[3] = {static_cast<float>(i) -
                                                  static_cast<float>(nlng - 1) * dxc / w,
                                              static_cast<float>(j) + dlat, tpos};
                        const float bs = util::flint(-3, nd, br2dt.data(), pss, kEps);
                        if (bs == bad) continue;
                        br(i, j, l) = bs;
                        bt(i, j, l) = -(c / v) * bs;
                    }
                }
            }

            std::string file;
            t3d_write_bb(units, t3d, B3D_PREFIX[isource - 1], br3d, bt3d, {}, file);
        }
    }
}

void t3d_write_bb(util::Units& units, output::T3dStore& t3d, std::string_view prefix,
                  std::span<float> br3d, std::span<float> bt3d,
                  std::span<const std::string> userlines, std::string& file) {
    std::int32_t dims[3];
    output::t3d_iget(t3d, output::t3d_slot::DIMENSIONS, 3, dims);
    const int nx = dims[0], ny = dims[1] * dims[2];
    if (nx < 0 || ny < 0 || br3d.size() < std::size_t(nx) * ny ||
        bt3d.size() < std::size_t(nx) * ny)
        util::say("T3D_Write_BB", "E", "Capacity", "arrays smaller than the file's dimensions");

    const std::string_view pre = util::trimmed(prefix).empty() ? "bb3d" : util::trimmed(prefix);
    std::vector<std::string> hdr;
    output::t3d_header(t3d, pre, file, hdr);
    for (const std::string& line : userlines)
        if (!util::trimmed(line).empty()) hdr.push_back(" User: " + line);
    hdr.emplace_back("Radial (r^2*B_r)/tangential (r*B_t) magnetic field");

    output::wr2darr(units, output::Wr2dArrMode::create | output::Wr2dArrMode::quiet, nx, ny,
                    br3d.data(), file, "(F10.4)", false, hdr);
    output::wr2darr(units, output::Wr2dArrMode::append | output::Wr2dArrMode::quiet, nx, ny,
                    bt3d.data(), file, "(F10.4)", false, {});
}

} // namespace hv::bfield
