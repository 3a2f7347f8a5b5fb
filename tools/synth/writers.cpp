// Text layouts of the ACE files and the truth files.
#include "synth/writers.h"

#include "util/records.h"

#include <cmath>
#include <cstdio>

namespace hv::synth {

std::string format_ace(const Hour& h, float density, float speed) {
    // The static format is parsed once and reused by every call.
    static const util::RecordFormat format("(I4,2I3,I4,23X,2F11.1)");
    return util::write_record(format, h.year, h.month, h.day, h.hour, density, speed);
}

void write_truth_maps(std::ostream& out, const TruthModel& m, bool speed,
                      const std::vector<std::string>& header) {
    for (const auto& line : header) out << "# " << line << '\n';
    // Both maps share one layout, step-major, then latitude row, then column, so only the base
    // pointer differs.
    const float* map = speed ? m.vmap.data() : m.dmap.data();
    const int nlat = tomography::NLAT;
    char buf[32];
    for (int t = 1; t <= m.nt; ++t) {
        const std::string when = iso_minute(m.jd_of_step(t));
        // Rows go from nlat down to 1, so the +90 degree row comes first.
        for (int j = nlat; j >= 1; --j) {
            std::snprintf(buf, sizeof buf, "%4.0f", TruthModel::latitude_of_row(j));
            out << when << ' ' << buf;
            // The columns of one rotation, picked by their longitude.
            for (int lon = 0; lon < 360; lon += 360 / kColumnsPerRotation) {
                // A linear search from column 1 for the column whose longitude rounds to LON.
                int column = 1;
                while (std::lround(m.longitude_of_column(column)) != lon) ++column;
                // E.g. t = 2, j = 1, column 1 gives index nlat * nlng, the first value of the
                // second step.
                const float v = map[(std::size_t(t - 1) * nlat + (j - 1)) * m.nlng + (column - 1)];
                std::snprintf(buf, sizeof buf, speed ? " %6.1f" : " %8.2f", double(v));
                out << buf;
            }
            out << '\n';
        }
    }
}

} // namespace hv::synth
