// write_samples: small products written by the program's own writers into the
// working directory, for the Python readers' test (python/tests/test_writers.py)
// that reads them back. Keeping the two sides on the same files is what tells
// a change of layout on one side from a reader that still follows the other.
//
//   nv3f1964.6123_00001_05   3D file with its source-surface maps (t3d_write_nv,
//                            wr2darr): a bad value, a value too large for the
//                            F10.4 field, a value rounded to four decimals
//   er1_1964.6500_00001_05   the same grid with the maps left out (mode bit 11)
//   E3_1970.900              extractd3d: a uniform wind sampled along the Earth's
//                            path into 2001; past the end of the grid (from
//                            the second step beyond it) the values are missing
//   Ea_1970.900              extractdn: uniform maps carried out unchanged; no
//                            velocity in the first days, neither value in the
//                            last days (no foot-point there)
//
// The values are simple functions of the indices; the Python test holds the
// same functions. Exit status 0 when every file was written.
#include "orbits/earth.h"
#include "output/t3d.h"
#include "output/timeseries.h"
#include "output/write3d.h"
#include "time/carrington.h"
#include "tomography/grid.h"
#include "tomography/timegrid.h"
#include "util/array.h"
#include "util/badvalue.h"
#include "util/say.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace hv;

constexpr int ICAR = 1757; // the rotation in progress on 1985 day 1.0
constexpr int NCAR = 300;  // rotations from 1985 to 2007

// The 3D files' small grid.
constexpr int NX = 4, NY = 3, NZ = 2;

std::vector<double> jdcar_1985() {
    std::vector<double> t(NCAR);
    time::map_tzero(orbits::earth, 1985, 1.0f, 0.01f, NCAR, t.data());
    return t;
}

// The run-wide header slots of both 3D files.
void fill_run_header(output::T3dStore& t3d) {
    output::t3d_set_mode(t3d, output::T3D_MODE_TIME_DEPENDENT, 1);
    output::T3dRunParams p;
    p.pwv = 2.0f, p.pwg = 2.5f;
    p.pwrv = 0.0f, p.pwrg = -0.5f;
    p.den1au = 5.25f;
    p.conrv = 13.0f, p.conrd = 14.5f;
    p.constv = 20.0f, p.constg = 22.0f;
    p.convt = 0.8f, p.condt = 0.9f;
    p.xclip = 90.0f;
    p.scale = {1.0f, 0.5f};
    output::t3d_fill_global(t3d, 5, 18, ICAR, 160.5f, 1.25f, 0.06978609f, 0.1f, NX, NY, NZ, 44, p);
    const float forecast = 207.75f;
    output::t3d_set(t3d, 11, 1, &forecast);
    const float powers[] = {0.0f, 2.0f};
    output::t3d_set(t3d, 38, 2, powers);
    const std::int32_t counts[] = {1234, 5678};
    output::t3d_iset(t3d, 40, 2, counts);
    const float resolution[] = {0.05f, 0.05f};
    output::t3d_set(t3d, 42, 2, resolution);
    const std::int32_t segments[] = {40, 40};
    output::t3d_iset(t3d, 44, 2, segments);
    const float per_bin[] = {1.5f, 2.25f};
    output::t3d_set(t3d, 46, 2, per_bin);
}

// Speed V3D(i, j, l) = 250 + 100 l + 10 j + i + 0.0625, normalised density
// D3D(i, j, l) = 0.5 i + j + 2 l + 0.125, maps VM(i, j) = 300 + 20 j - i and
// DM(i, j) = 4 + 0.5 j + 0.25 i; then the special cells.
struct Sample3d {
    std::vector<float> v3d, d3d, vm, dm;
    Sample3d() : v3d(NX * NY * NZ), d3d(NX * NY * NZ), vm(NX * NY), dm(NX * NY) {
        util::View<float, 3> v(v3d.data(), NX, NY, NZ), d(d3d.data(), NX, NY, NZ);
        util::View<float, 2> sv(vm.data(), NX, NY), sd(dm.data(), NX, NY);
        for (int l = 1; l <= NZ; ++l)
            for (int j = 1; j <= NY; ++j)
                for (int i = 1; i <= NX; ++i) {
                    v(i, j, l) = static_cast<float>(250 + 100 * l + 10 * j + i) + 0.0625f;
                    d(i, j, l) =
                        0.5f * static_cast<float>(i) + static_cast<float>(j + 2 * l) + 0.125f;
                }
        for (int j = 1; j <= NY; ++j)
            for (int i = 1; i <= NX; ++i) {
                sv(i, j) = static_cast<float>(300 + 20 * j - i);
                sd(i, j) = 4.0f + 0.5f * static_cast<float>(j) + 0.25f * static_cast<float>(i);
            }
        v(2, 1, 1) = util::badr4(); // no value: the flag
        v(3, 2, 2) = 123456.0f;     // wider than F10.4: written as the flag
        d(1, 1, 1) = 3.14159265f;   // rounded to 3.1416 in the file
        d(4, 3, 2) = util::badr4(); // no value
        sv(1, 1) = -12.5f;          // negative values keep their sign
        sd(4, 3) = util::badr4();   // no value in the map
    }
    output::Snapshot3d view() { return {vm, dm, v3d, d3d}; }
};

void write_3d_files(util::Units& units) {
    output::T3dStore t3d;
    fill_run_header(t3d);
    Sample3d sample;
    std::string file;
    // 207.6123 is rotation 1964.6123 when counted from ICAR.
    output::t3d_fill_time(t3d, 44, 207.6123f, 206.0f, 209.0f, 207.1123f, 208.1123f);
    output::t3d_write_nv(units, t3d, "nv3f", sample.view(), file);
    std::cout << "wrote " << file << '\n';

    output::t3d_set_mode(t3d, output::T3D_MODE_NO_MAPS, 1);
    output::t3d_fill_time(t3d, 44, 207.65f, 206.0f, 209.0f, 207.15f, 208.15f);
    Sample3d again;
    output::t3d_write_nv(units, t3d, "er1_", again.view(), file);
    std::cout << "wrote " << file << '\n';
}

constexpr float XCSTRT = 213.9f; // rotation 1970.9, which starts on 2000 December 18

std::array<bool, output::NBODIES> earth_only() {
    std::array<bool, output::NBODIES> on{};
    on[2] = true;
    return on;
}

// Julian date at which the Earth sees the middle of the rotation, by the table.
double middle_of_rotation(const std::vector<double>& jdcar) {
    const int i = static_cast<int>(XCSTRT + 0.5f);
    const auto k = static_cast<std::size_t>(i);
    return jdcar[k - 1] +
           (jdcar[k] - jdcar[k - 1]) * static_cast<double>(XCSTRT + 0.5f - static_cast<float>(i));
}

void write_parameter_files(util::Units& units) {
    using tomography::NLAT, tomography::NLNG, tomography::NRAD;
    constexpr float R0 = 15.0f * tomography::SOLAR_RADIUS_AU;
    constexpr float DR = 0.1f;
    const std::vector<double> jdcar = jdcar_1985();
    // The forecast grid ends 6 days after the middle of the rotation, so the
    // last days of both series lie past it.
    tomography::TimeGrid grid;
    int nt = 44;
    tomography::mktimes(true, middle_of_rotation(jdcar) - 2400000.5, 0, 1.0f, tomography::NTMAX,
                        tomography::XSPAN, NLNG, NCAR, jdcar.data(), 0, nt, grid);
    const auto on = earth_only();

    // extractd3d: speed 450.5 km/s and density 6.25 cm^-3 everywhere.
    constexpr int NSUB = 4;
    const int nout = nt * NSUB;
    const std::size_t cells = std::size_t(NLNG) * NLAT * NRAD;
    std::vector<float> v3(cells * static_cast<std::size_t>(nout), 450.5f), d3(v3.size(), 6.25f);
    std::vector<float> be(2 * static_cast<std::size_t>(nout));
    for (std::size_t it = 0; it < static_cast<std::size_t>(nout); ++it)
        be[2 * it] = grid.xcbe(1, 1), be[2 * it + 1] = grid.xcbe(2, 1);
    output::extractd3d(units, on, R0, DR, be.data(), grid.xctbeg, grid.xctend, grid.iyrb, NLNG,
                       NLAT, NRAD, nt, NSUB, v3.data(), d3.data(), ICAR, XCSTRT, NCAR,
                       jdcar.data());
    std::cout << "wrote E3_1970.900\n";

    // extractdn: maps of 380.25 km/s and 7.5 cm^-3 carried out without
    // offsets or factors and without fall-off, so the Earth sees them as they
    // are; the speed maps of the first 10 steps are bad, and the flow has no
    // foot-point in the last 8 steps. Five sub-steps to a day's step put the
    // records 4.8 hours apart, so their hours carry decimals.
    const std::size_t map = std::size_t(NLNG) * NLAT;
    const auto steps = static_cast<std::size_t>(nt);
    std::vector<float> vmap(map * steps, 380.25f), dmap(map * steps, 7.5f);
    std::fill_n(vmap.begin(), map * 10, util::badr4());
    std::vector<float> dvfact(cells * steps, 1.0f), ddfact(cells * steps, 1.0f);
    std::vector<float> xcshift(3 * cells * steps, 0.0f);
    for (std::size_t c = 0; c < 3; ++c)
        std::fill_n(xcshift.begin() +
                        static_cast<std::ptrdiff_t>(c * cells * steps + cells * (steps - 8)),
                    cells * 8, util::badr4());
    output::extractdn(units, false, on, "MeVeEaMaJuSaUrNePlUlH1H2SaSbMS", output::NBODIES, R0, DR,
                      grid.xcbe.data(), grid.xctbeg, grid.xctend, grid.iyrb, NLNG, NLAT, NRAD, nt,
                      4, 0.0f, vmap.data(), dmap.data(), xcshift.data(), dvfact.data(),
                      ddfact.data(), ICAR, XCSTRT, NCAR, jdcar.data());
    std::cout << "wrote Ea_1970.900\n";
}

} // namespace

int main() {
    // The writers' progress lines and any stop message go to standard error;
    // standard output names the files written.
    util::set_console_out(&std::cerr);
    util::Units units;
    write_3d_files(units);
    write_parameter_files(units);
    return 0;
}
