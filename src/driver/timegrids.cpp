// Time grids of the two reconstructions: mktimes, grid sharing, the grid
// report, the minimum-source test and the walk that gives every time step its
// contiguous run of observations.
#include "driver/timegrids.h"

#include "driver/report.h"
#include "tomography/timegrid.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"

#include <vector>

namespace hv::driver {

namespace {

using tomography::NLAT;
using tomography::NLNG;
using tomography::TimeGrid;

void no_sources_stop() {
    putline(" STOP!!!!!!!");
    putline(" There are no sources for either a velocity");
    putline(" or a g-level deconvolution during this interval");
    util::osexit(0);
}

// HEADING, then VALUES eight to a line in FORMAT.
template <class T>
void write_values(std::string_view heading, const std::vector<T>& values, const char* format) {
    putline(heading);
    const util::RecordFormat fmt(format);
    if (!values.empty()) putline(util::write_record(fmt, values));
}

std::vector<float> xcbe_values(const TimeGrid& g) {
    std::vector<float> v;
    for (int t = 1; t <= g.nt; ++t) {
        v.push_back(g.xcbe(1, t));
        v.push_back(g.xcbe(2, t));
    }
    return v;
}

std::vector<float> xcint_values(const TimeGrid& g) {
    std::vector<float> v;
    for (int t = 1; t <= g.nt + 1 && t <= tomography::NTMAX; ++t) v.push_back(g.xcint(t));
    return v;
}

std::vector<double> xcintd_values(const TimeGrid& g) {
    std::vector<double> v;
    for (int t = 1; t <= g.nt + 1 && t <= tomography::NTMAX; ++t) v.push_back(g.xcintd(t));
    return v;
}

// The walk of one kind: the observations 1..NL in their stored (time) order
// and the intervals of GRID; interval k takes the observations whose
// Carrington variable XCE does not exceed the start of interval k + 1, the
// last interval all that are left.
void walk(const std::vector<float>& xce, int nl, const TimeGrid& grid, int icar, const char* kind,
          const char* what, std::vector<int>& first, std::vector<int>& last) {
    static const util::RecordFormat fmt("(A,I4,A,2I6,2F10.3)");
    int n = 1;
    for (int k = 1; k <= grid.nt; ++k) {
        const int start = n;
        const float end = grid.xcint(k + 1);
        while (n <= nl && (k == grid.nt || xce[static_cast<std::size_t>(n - 1)] <= end)) ++n;
        first[static_cast<std::size_t>(k)] = start;
        last[static_cast<std::size_t>(k)] = n - 1;
        if (n > start)
            putline(
                util::write_record(fmt, kind, k, what, n - start, n - 1,
                                   xce[static_cast<std::size_t>(n - 2)] + static_cast<float>(icar),
                                   end + static_cast<float>(icar)));
    }
}

} // namespace

void make_grids(RunState& run) {
    auto& p = run.p;
    const auto& d = run.d;
    const bool vbuilt = d.BVCON && run.NLV > 0;
    const bool dbuilt = d.BGCON && run.NLG > 0;
    if (vbuilt)
        tomography::mktimes(d.BFORECAST, run.period.MJDCNTR, p.NMIDHRV, p.ANDAYV, tomography::NTMAX,
                            tomography::XSPAN, NLNG, tomography::NCAR, run.JDCAR.data(), 0, p.NTV,
                            run.vgrid);
    if (dbuilt)
        tomography::mktimes(d.BFORECAST, run.period.MJDCNTR, p.NMIDHRG, p.ANDAYG, tomography::NTMAX,
                            tomography::XSPAN, NLNG, tomography::NCAR, run.JDCAR.data(), 0, p.NTG,
                            run.dgrid);
    // Without any grid there is nothing to reconstruct on.
    if (!vbuilt && !dbuilt) no_sources_stop();
    // A reconstruction that is off still runs its constant maps on a grid:
    // it shares the other one, all of it.
    if (!dbuilt) {
        run.dgrid = run.vgrid;
        p.NTG = p.NTV;
    }
    if (!vbuilt) {
        run.vgrid = run.dgrid;
        p.NTV = p.NTG;
    }
    if (d.BSHIFTITER) {
        run.vgrid = run.dgrid;
        p.NTV = p.NTG;
    }
}

void report_grids(const RunState& run) {
    const auto& v = run.vgrid;
    const auto& g = run.dgrid;
    freeline(" After MkTimes IYRBV, IYRBG, IdaybegV, IdaybegG", v.iyrb, g.iyrb, v.idaybeg,
             g.idaybeg);
    freeline(" XCtbegV, XCtendV, NTV", v.xctbeg, v.xctend, run.p.NTV);
    freeline(" XCtbegG, XCtendG, NTG", g.xctbeg, g.xctend, run.p.NTG);
    write_values(" XCbeV =", xcbe_values(v), "(8F9.6)");
    write_values(" XCbeGG =", xcbe_values(g), "(8F9.6)");
    write_values(" XCintV =", xcint_values(v), "(8F9.6)");
    write_values(" XCintG =", xcint_values(g), "(8F9.6)");
    write_values(" XCintDV =", xcintd_values(v), "(8F9.4)");
    write_values(" XCintDG =", xcintd_values(g), "(8F9.4)");
}

void minimum_sources(RunState& run) {
    auto& p = run.p;
    auto& d = run.d;
    static const util::RecordFormat fmt("(A,I3,A)");
    if (run.KV < p.NLVMIN && run.N_INV < p.NLVMIN) {
        putline(util::write_record(fmt, "There are too few (", run.KV + run.N_INV,
                                   ") sources for a velocity deconvolution. NLV set to zero."));
        putline(" ");
        run.NLV = 0;
        d.BVCON = false;
    }
    if (run.KG < p.NLGMIN && run.N_ING < p.NLGMIN) {
        putline(util::write_record(fmt, "There are too few (", run.KG + run.N_ING,
                                   ") sources for a g-level deconvolution. NLG set to zero."));
        putline(" ");
        run.NLG = 0;
        d.BGCON = false;
    }
    if (!d.BVCON && !d.BGCON) {
        putline(" STOP!!!!!!!");
        freeline("NLV =", run.NLV, " NLG =", run.NLG);
        putline(" There are too few sources for either a velocity");
        putline(" or a g-level deconvolution");
        putline(" You will need to set the lower limit of either the velocity");
        putline(" or g-level LOS (or both) to a smaller number.");
        util::osexit(0);
    }
    // The maps of a reconstruction that goes on start empty, each over the
    // steps of its own grid.
    const float bad = util::badr4();
    if (d.BGCON)
        for (int t = 1; t <= p.NTG; ++t)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) run.DMAP(i, j, t) = bad;
    if (d.BVCON)
        for (int t = 1; t <= p.NTV; ++t)
            for (int j = 1; j <= NLAT; ++j)
                for (int i = 1; i <= NLNG; ++i) run.VMAP(i, j, t) = bad;
}

void assign_steps(RunState& run) {
    walk(run.vset.xce, run.NLV, run.vgrid, run.ICAR, "V loop ", " - S#, K, XCEV, XCintV",
         run.VSTEPFIRST, run.VSTEPLAST);
    walk(run.gwork.xce, run.NLG, run.dgrid, run.ICAR, "G loop ", " - S#, K, XCEG, XCintG",
         run.GSTEPFIRST, run.GSTEPLAST);
}

void build_time_grids(RunState& run) {
    make_grids(run);
    report_grids(run);
    minimum_sources(run);
    freeline("NLVEND =", run.NLV, "NLGEND =", run.NLG);
    assign_steps(run);
}

} // namespace hv::driver
