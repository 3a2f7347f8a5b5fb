// Time grids of the two reconstructions: mktimes, grid sharing, the grid
// report, the minimum-source test and the walk that gives every time step its
// contiguous run of observations.
#include "driver/timegrids.h"

#include "driver/report.h"
#include "tomography/timegrid.h"
#include "util/badvalue.h"
#include "util/records.h"
#include "util/say.h"

#include <span>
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
// and the intervals of its grid; interval k takes the observations whose
// Carrington variable XCE does not exceed the start of interval k + 1, the
// last interval all that are left.
void walk(Reconstruction& r, int icar, const char* kind, const char* what) {
    const auto& xce = r.obs.xce;
    const int nl = r.NL;
    const TimeGrid& grid = r.grid;
    auto& first = r.STEPFIRST;
    auto& last = r.STEPLAST;
    static const util::RecordFormat fmt("(A,I4,A,2I6,2F10.3)");
    int n = 1;
    for (int k = 1; k <= grid.nt; ++k) {
        const int start = n;
        const float end = grid.xcint(k + 1);
        while (n <= nl && (k == grid.nt || xce(n) <= end)) ++n;
        first[static_cast<std::size_t>(k)] = start;
        last[static_cast<std::size_t>(k)] = n - 1;
        if (n > start)
            putline(util::write_record(fmt, kind, k, what, n - start, n - 1,
                                       xce(n - 1) + static_cast<float>(icar),
                                       end + static_cast<float>(icar)));
    }
}

} // namespace

void make_grids(const DialogueVars& d, double MJDCNTR, std::span<const double> jdcar,
                Reconstruction& V, Reconstruction& D) {
    const auto make = [&](Reconstruction& r) {
        const bool built = r.on && r.NL > 0;
        if (built)
            tomography::mktimes(d.BFORECAST, MJDCNTR, r.s.NMIDHR, r.s.ANDAY, tomography::NTMAX,
                                tomography::XSPAN, NLNG, tomography::NCAR, jdcar.data(), 0, r.nt,
                                r.grid);
        return built;
    };
    const bool vbuilt = make(V);
    const bool dbuilt = make(D);
    // Without any grid there is nothing to reconstruct on.
    if (!vbuilt && !dbuilt) no_sources_stop();
    // A reconstruction that is off still runs its constant maps on a grid:
    // it shares the other one, all of it.
    const auto share = [](Reconstruction& to, const Reconstruction& from) {
        to.grid = from.grid;
        to.nt = from.nt;
    };
    if (!dbuilt) share(D, V);
    if (!vbuilt) share(V, D);
    if (d.BSHIFTITER) share(V, D);
}

void report_grids(const Reconstruction& V, const Reconstruction& D) {
    const auto& v = V.grid;
    const auto& g = D.grid;
    freeline(" After MkTimes IYRBV, IYRBG, IdaybegV, IdaybegG", v.iyrb, g.iyrb, v.idaybeg,
             g.idaybeg);
    freeline(" XCtbegV, XCtendV, NTV", v.xctbeg, v.xctend, V.nt);
    freeline(" XCtbegG, XCtendG, NTG", g.xctbeg, g.xctend, D.nt);
    write_values(" XCbeV =", xcbe_values(v), "(8F9.6)");
    write_values(" XCbeGG =", xcbe_values(g), "(8F9.6)");
    write_values(" XCintV =", xcint_values(v), "(8F9.6)");
    write_values(" XCintG =", xcint_values(g), "(8F9.6)");
    write_values(" XCintDV =", xcintd_values(v), "(8F9.4)");
    write_values(" XCintDG =", xcintd_values(g), "(8F9.4)");
}

void minimum_sources(Reconstruction& V, Reconstruction& D) {
    static const util::RecordFormat fmt("(A,I3,A)");
    for (Reconstruction* r : {&V, &D}) {
        if (r->K >= r->s.NLMIN || r->N_IN >= r->s.NLMIN) continue;
        putline(util::write_record(
            fmt, "There are too few (", r->K + r->N_IN,
            r->velocity() ? ") sources for a velocity deconvolution. NLV set to zero."
                          : ") sources for a g-level deconvolution. NLG set to zero."));
        putline(" ");
        r->NL = 0;
        r->on = false;
    }
    if (!V.on && !D.on) {
        putline(" STOP!!!!!!!");
        freeline("NLV =", V.NL, " NLG =", D.NL);
        putline(" There are too few sources for either a velocity");
        putline(" or a g-level deconvolution");
        putline(" You will need to set the lower limit of either the velocity");
        putline(" or g-level LOS (or both) to a smaller number.");
        util::osexit(0);
    }
    // The maps of a reconstruction that goes on start empty, each over the
    // steps of its own grid.
    const float bad = util::badr4();
    for (Reconstruction* r : {&D, &V})
        if (r->on)
            for (int t = 1; t <= r->nt; ++t)
                for (int j = 1; j <= NLAT; ++j)
                    for (int i = 1; i <= NLNG; ++i) r->MAP(i, j, t) = bad;
}

void assign_steps(Reconstruction& V, Reconstruction& D, int ICAR) {
    walk(V, ICAR, "V loop ", " - S#, K, XCEV, XCintV");
    walk(D, ICAR, "G loop ", " - S#, K, XCEG, XCintG");
}

void build_time_grids(RunState& run) {
    make_grids(run.d, run.period.MJDCNTR, run.JDCAR, run.V, run.D);
    report_grids(run.V, run.D);
    minimum_sources(run.V, run.D);
    freeline("NLVEND =", run.V.NL, "NLGEND =", run.D.NL);
    assign_steps(run.V, run.D, run.ICAR);
}

} // namespace hv::driver
