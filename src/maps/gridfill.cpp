// gridfill, igridscan and gridfillweight: closing the holes of one map from
// its eight grid neighbours.
#include "maps/gridfill.h"

#include "util/array.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <string>

namespace hv::maps {

namespace {

int layer_of(int dlng, int dlat) { return 1 + (dlng + 1) + 3 * (dlat + 1); }

// One fill pass after a scan. Only points that were bad at the scan are
// written and only neighbours that were valid at the scan are read, so the
// order of the pass does not matter. With AT_LEAST = 0 the holes with MAXCOUNT
// valid neighbours are filled, else those with at least AT_LEAST. Returns the
// number of points filled.
int fill_pass(int at_least, int maxcount, int nlng, int nlat, float* z, const std::int8_t* nside) {
    const util::View<float, 2> zz(z, nlng, nlat);
    const util::View<const std::int8_t, 3> ns(nside, nlng, nlat, gridfill_layers);
    int nfilled = 0;
    for (int i = 1; i <= nlat; ++i) {
        for (int j = 1; j <= nlng; ++j) {
            // Neighbour counts and the -1 mark of a filled cell are small signed numbers.
            // NOLINTNEXTLINE(bugprone-signed-char-misuse)
            const int count = ns(j, i, gridfill_centre);
            if (count < 0) continue;
            if (at_least == 0 ? count != maxcount : count < at_least) continue;
            float wsum = 0.0f, sum = 0.0f;
            for (int dlat = -1; dlat <= 1; ++dlat) {
                for (int dlng = -1; dlng <= 1; ++dlng) {
                    if ((dlat == 0 && dlng == 0) || ns(j, i, layer_of(dlng, dlat)) != 1) continue;
                    const float w = gridfillweight(j, i, dlng, dlat, nlat);
                    wsum += w;
                    sum += w * zz(j + dlng, i + dlat);
                }
            }
            // A hole with no valid neighbour (count 0) has nothing to take.
            if (wsum == 0.0f) continue;
            zz(j, i) = sum / wsum;
            ++nfilled;
        }
    }
    return nfilled;
}

} // namespace

int igridscan(int nlng, int nlat, const float* z, float bad, std::int8_t* nside) {
    const util::View<const float, 2> zz(z, nlng, nlat);
    const util::View<std::int8_t, 3> ns(nside, nlng, nlat, gridfill_layers);
    int maxcount = -1;
    for (int i = 1; i <= nlat; ++i) {
        for (int j = 1; j <= nlng; ++j) {
            if (zz(j, i) != bad) {
                for (int l = 1; l <= gridfill_layers; ++l) ns(j, i, l) = 0;
                ns(j, i, gridfill_centre) = -1;
                continue;
            }
            int count = 0;
            for (int dlat = -1; dlat <= 1; ++dlat) {
                for (int dlng = -1; dlng <= 1; ++dlng) {
                    if (dlat == 0 && dlng == 0) continue;
                    const int jj = j + dlng, ii = i + dlat;
                    const bool valid =
                        jj >= 1 && jj <= nlng && ii >= 1 && ii <= nlat && zz(jj, ii) != bad;
                    ns(j, i, layer_of(dlng, dlat)) = valid ? 1 : 0;
                    count += valid ? 1 : 0;
                }
            }
            ns(j, i, gridfill_centre) = static_cast<std::int8_t>(count);
            maxcount = std::max(maxcount, count);
        }
    }
    return maxcount;
}

float gridfillweight(int /*j*/, int /*i*/, int /*dlng*/, int /*dlat*/, int /*nlat*/) {
    return 1.0f;
}

void gridfill(GridFillPasses passes, int nlng, int nlat, float* z, std::int8_t* nside, float& zmin,
              float& zmax) {
    const float bad = util::badr4();
    const int npoints = nlng * nlat;
    const int nbad = util::iarrr4valuepresent(npoints, z, bad);
    if (npoints > 0 && nbad == npoints)
        util::say("GridFill", "E", "Empty", "grid; no valid function values");

    int nfilled = 0;
    if (passes.repeats()) {
        // Holes close from the edge inward, the best-supported first.
        for (int maxcount = igridscan(nlng, nlat, z, bad, nside); maxcount > 0;
             maxcount = igridscan(nlng, nlat, z, bad, nside))
            nfilled += fill_pass(0, maxcount, nlng, nlat, z, nside);
    } else {
        const int maxcount = igridscan(nlng, nlat, z, bad, nside);
        nfilled = fill_pass(passes.at_least(), maxcount, nlng, nlat, z, nside);
    }

    util::arrr4getminmax(-npoints, z, zmin, zmax);

    if (!passes.repeats() && nbad > 0)
        util::say("GridFill", "I", "filled",
                  util::int2str(nfilled) + "/" + util::int2str(nbad) + " invalid function values");
}

} // namespace hv::maps
