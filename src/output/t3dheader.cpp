// The name and the text header of a 3D file, built from the header store:
// xcvarformat, t3d_header, and the run marker that keeps the files of one run
// apart from those of earlier runs (t3d_marker, t3d_marker_num).
#include "output/t3d.h"

#include "orbits/earth.h"
#include "time/carrington.h"
#include "time/timevalue.h"
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace hv::output {

namespace {

std::string zero_padded(int value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", std::clamp(digits, 1, 12), value);
    return buf;
}

// The unsigned digit runs of TEXT, in order. Digits are read as plain runs:
// a prefix such as "nv3d" must not turn "3d1964" into an exponent.
std::vector<std::string_view> digit_runs(std::string_view text) {
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        runs.push_back(text.substr(start, i - start));
    }
    return runs;
}

int run_value(std::string_view run) {
    int v = 0;
    for (char c : run) v = v * 10 + (c - '0');
    return v;
}

float slot(const T3dStore& t3d, int id) {
    float x = 0.0f;
    t3d_get(t3d, id, 1, &x);
    return x;
}

int islot(const T3dStore& t3d, int id) {
    std::int32_t i = 0;
    t3d_iget(t3d, id, 1, &i);
    return i;
}

// The marker of a new run: one above the largest marker of the files already
// written for this prefix and time. The neighbouring times are searched as
// well because a run started again a moment later puts its first file a unit
// of the last decimal away.
int choose_marker(const std::string& name) {
    std::string probe = name;
    int num = 0;
    t3d_marker_num(MarkerNumMode::read_from_name, probe, num);
    int largest = 0;
    bool found_one = false;
    for (int offset : {0, -1, 1, -2, 2}) {
        int n = num + offset;
        t3d_marker_num(MarkerNumMode::write_into_name, probe, n);
        std::string found;
        util::SearchListing listing;
        int result = util::isearch(listing, util::SearchMode::files, probe + "*", found);
        while (result == util::found::kMatch) {
            const std::string type = util::isetfilespec(found).type;
            const auto numbers = digit_runs(type);
            if (numbers.size() == 2) {
                const int used = run_value(numbers[1]);
                largest = found_one ? std::max(largest, used) : used;
                found_one = true;
            }
            result =
                util::isearch(listing, util::SearchMode::files | util::SearchMode::next, "", found);
        }
        if (found_one) break;
    }
    const int marker = found_one ? largest + 1 : 1;
    util::say("T3D_marker", "I", "new", "marker " + util::int2str(marker));
    return marker;
}

// The time of the Carrington variable ICAR + XC, to the nearest second, as
// "YYYY:DOY:hh:mm:ss.fff". The conversion counts in milliseconds from 2000.
std::string universal_time(int icar, float xc) {
    const time::TimeOrigin origin = time::time2setorigin2000(0);
    time::TimeValue t{};
    int ncar = icar;
    double x = xc;
    time::time2carrington(orbits::hlngearth, time::TimeDir::to_time, t, ncar, x, origin);
    time::time2round(time::Hms{0, 0, 1, 0}, t, t, origin);
    return time::time2str("YYYY:DOY:hh:mm:ss.fff", t, origin);
}

// A header line: the label, one blank and the values separated by single
// blanks, cut at the line's end.
std::string line(std::string_view label, std::initializer_list<std::string> values = {}) {
    std::string s(label);
    for (const auto& v : values) s.append(" ").append(v);
    if (s.size() > static_cast<std::size_t>(T3D_LINE)) s.resize(T3D_LINE);
    return s;
}

} // namespace

std::string xcvarformat(int icar, float xc, int ndigits) {
    const int whole = static_cast<int>(xc); // truncated toward zero
    int rotation = icar + whole;
    // Written as 1.ffff so that the rounding to 4 decimals shows when the
    // fraction reaches a whole rotation (2.0000).
    const float f = 1.0f + xc - static_cast<float>(whole);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f));
    std::string fraction(buf);
    if (fraction.starts_with("2")) {
        ++rotation;
        fraction = ".0000";
    } else {
        fraction = fraction.substr(fraction.find('.'));
    }
    return (ndigits > 0 ? zero_padded(rotation, ndigits) : util::int2str(rotation)) + fraction;
}

int t3d_header(T3dStore& t3d, std::string_view prefix, std::string& file,
               std::vector<std::string>& hdr) {
    auto fig = [&t3d](int id, int nfig) { return util::flt2str(slot(t3d, id), nfig); };
    auto car = [&t3d](int id) { return xcvarformat(0, slot(t3d, id)); };
    auto num = [&t3d](int id) { return util::int2str(islot(t3d, id)); };

    const std::string pre(util::trimmed(prefix));
    const int icar = islot(t3d, 6);

    file = pre + xcvarformat(icar, slot(t3d, 10), 4);
    int timedep = 0;
    t3d_get_mode(t3d, T3D_MODE_TIME_DEPENDENT, timedep);
    if (timedep != 0) {
        int marker = 0;
        t3d_marker(t3d, file, marker);
    }
    const int iter = islot(t3d, 7), niter = islot(t3d, 8);
    if (iter > 0 && niter >= iter)
        file.append("_").append(
            zero_padded(iter, static_cast<int>(std::log10(static_cast<double>(niter))) + 1));

    hdr = {
        line("T3D_header, v1.04 FOR"),
        line("File name prefix:", {pre}),
        line("Universal time:", {universal_time(icar, slot(t3d, 10))}),
        line("Carrington offset:", {num(6)}),
        line("Carrington time:", {car(10)}),
        line("Carrington limits of array (start/end):", {car(12), car(13)}),
        line("Carrington limits of region of interest (start/end):", {car(14), car(15)}),
        line("Carrington start time:", {car(20)}),
        line("Carrington time resolution:", {fig(21, 6)}),
        line("Carrington forecast time:", {car(11)}),
        line("Latitude range (degrees):", {fig(16, 4), fig(17, 4)}),
        line("Radial reference distance (AU):", {fig(18, 5)}),
        line("Radial resolution (AU):", {fig(19, 5)}),
        line("Power index of density dependence of density fluctuations (V-data,G-data):",
             {fig(22, 3), fig(23, 3)}),
        line("Power index of radial dependence of density fluctuations (V-data,G-data):",
             {fig(24, 3), fig(25, 3)}),
        line("Density at 1 AU (cm^-3):", {fig(26, 3)}),
        line("Spatial filters for smoothing velocity and density (degrees):",
             {fig(27, 3), fig(28, 3)}),
        line("Spatial filters for filling velocity and density (degrees):",
             {fig(29, 3), fig(30, 3)}),
        line("Temporal filters for velocity and density (days):", {fig(31, 3), fig(32, 3)}),
        line("Clip longitude (degrees):", {fig(33, 3)}),
        line("Dimensions (nLng,nLat,nRad,nTim):", {num(2), num(3), num(4), num(5)}),
        line("Iteration:", {num(7), "/", num(8)}),
        line("Time index:", {num(9), "/", num(5)}),
        line("# Velocity lines of sight:", {num(40)}),
        line("# G-level lines of sight:", {num(41)}),
        line("# Line-of-sight segments for velocity:", {num(44)}),
        line("# Line-of-sight segments for g-level:", {num(45)}),
        line("Line-of-sight resolution for velocity:", {fig(42, 3)}),
        line("Line-of-sight resolution for g-level:", {fig(43, 3)}),
        line("# segments/bin for velocity:", {fig(46, 3)}),
        line("# segments/bin for density:", {fig(47, 3)}),
        line("Linear scaling constants:", {fig(34, 5), fig(35, 5), fig(36, 5), fig(37, 5)}),
        line("Power for radial normalization:", {fig(38, 5), fig(39, 5)}),
        line("Rotation counter:", {num(48)}),
    };
    return T3D_NHDR;
}

int t3d_marker(T3dStore& t3d, std::string& file, int& marker) {
    file = std::string(util::trimmed(file));
    if (t3d.marker == 0) t3d.marker = choose_marker(file);
    marker = t3d.marker;
    file.append("_").append(zero_padded(marker, 5));
    return static_cast<int>(file.size());
}

void t3d_marker_forget(T3dStore& t3d) { t3d.marker = 0; }

void t3d_marker_num(MarkerNumMode mode, std::string& name, int& num) {
    util::FileSpec fs = util::isetfilespec(name);
    if (mode == MarkerNumMode::read_from_name) {
        const auto rot = digit_runs(fs.name);
        const auto frac = digit_runs(fs.type);
        num = (rot.empty() ? 0 : run_value(rot.back())) * 10000 +
              (frac.empty() ? 0 : run_value(frac.front()));
        return;
    }
    const std::string rotation = zero_padded(num / 10000, 4);
    if (fs.name.size() >= 4)
        fs.name.replace(fs.name.size() - 4, 4, rotation);
    else
        fs.name = rotation;
    fs.type = std::string(".").append(zero_padded(num % 10000, 4));
    name = util::igetfilespec(fs, util::fs_part::kAll);
}

} // namespace hv::output
