// blistall: the catalogue of a field-map collection, the files whose maps
// overlap or bracket a stretch of Carrington time, one version per map.
#include "bfield/maptimes.h"

#include "bfield/joined.h"
#include "console/cmdline.h"
#include "output/t3d.h"
#include "util/badvalue.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/sort.h"

#include <algorithm>
#include <string>
#include <vector>

namespace hv::bfield {

namespace {

// The files matching CWILD, in name order. They are all listed before any is
// looked at: the list routines open files, and an open resolves its name with
// the same search.
std::vector<std::string> matching_files(std::string_view cwild) {
    const std::string name = console::fileselection(cwild);
    std::vector<std::string> files;
    std::string found;
    util::SearchListing listing;
    util::SearchMode mode = util::SearchMode::files;
    while (util::isearch(listing, mode, name, found) == util::found::kMatch) {
        files.push_back(found);
        mode = util::SearchMode::files | util::SearchMode::next;
    }
    return files;
}

} // namespace

int blistall(util::Units& units, BListMode mode, std::string_view cwild, BList blist, int icar,
             float tmin, float tmax, int nmax, BCatalogue& cat, float& rss, float& fscale) {
    util::say("BListAll", "I", mode == BListMode::overlap ? "overlap" : "bracket",
              joined("[", output::xcvarformat(icar, tmin, 4), ",",
                     output::xcvarformat(icar, tmax, 4), "]"));
    const int nstore = std::clamp(nmax, 0, NFILEMAX);
    int n = 0;
    // Entries (1-based) holding the latest map at or before TMIN and the
    // earliest at or after TMAX, and their times.
    int ibefore = 0, iafter = 0;
    float tbefore = 0.0f, tafter = 0.0f;

    auto store = [&](int k, const std::string& file, float t, float xb, float xe, int nr) {
        if (k < 1 || k > nstore) return;
        const auto i = static_cast<std::size_t>(k - 1);
        cat.CFILE[i] = file;
        cat.TFILE[i] = t;
        cat.XCFILEBEG[i] = xb;
        cat.XCFILEEND[i] = xe;
        cat.WFILE[i] = 1.0f;
        cat.NR[i] = nr;
    };

    for (const std::string& file : matching_files(cwild)) {
        float t = 0.0f, xb = 0.0f, xe = 0.0f;
        int nr = 0;
        if (!blist(units, file, icar, t, xb, xe, nr, rss, fscale)) continue;

        // Another version of a map already kept: the higher version wins.
        int same = 0;
        for (int k = 1; k <= std::min(n, nstore) && same == 0; ++k)
            if (cat.XCFILEBEG[static_cast<std::size_t>(k - 1)] == xb) same = k;
        if (same != 0) {
            if (nr > cat.NR[static_cast<std::size_t>(same - 1)]) {
                store(same, file, t, xb, xe, nr);
                if (same == ibefore) tbefore = t;
                if (same == iafter) tafter = t;
            }
            continue;
        }

        int k = 0; // the entry the file goes to, 0 when it is dropped
        if (mode == BListMode::overlap) {
            if (xe >= tmin && xb < tmax) k = ++n;
        } else if (t > tmin && t < tmax) {
            k = ++n;
        } else if (t <= tmin) {
            if (ibefore == 0) {
                k = ibefore = ++n;
                tbefore = t;
            } else if (t > tbefore) {
                k = ibefore;
                tbefore = t;
            }
        } else {
            if (iafter == 0) {
                k = iafter = ++n;
                tafter = t;
            } else if (t < tafter) {
                k = iafter;
                tafter = t;
            }
        }
        store(k, file, t, xb, xe, nr);
    }

    if (n == 0) {
        rss = util::badr4();
        fscale = util::badr4();
        return 0;
    }
    // Order the stored entries by time; the versions keep their order.
    const int m = std::min(n, nstore);
    std::array<std::int32_t, NFILEMAX> index{};
    util::indexr4(1, m, 1, m, cat.TFILE.data(), index.data());
    const BCatalogue unsorted = cat;
    for (int k = 0; k < m; ++k) {
        const auto to = static_cast<std::size_t>(k);
        const auto from = static_cast<std::size_t>(index[to] - 1);
        cat.CFILE[to] = unsorted.CFILE[from];
        cat.TFILE[to] = unsorted.TFILE[from];
        cat.XCFILEBEG[to] = unsorted.XCFILEBEG[from];
        cat.XCFILEEND[to] = unsorted.XCFILEEND[from];
        cat.WFILE[to] = unsorted.WFILE[from];
    }
    return n;
}

} // namespace hv::bfield
