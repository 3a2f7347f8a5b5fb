// ifltarr (text arrays) and ireadproxymapn: proxy maps read from their fixed
// directory.
#include "output/proxymap.h"

#include "console/openfile.h"
#include "util/arrays.h"
#include "util/badvalue.h"
#include "util/paths.h"
#include "util/records.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <fstream>
#include <string>
#include <vector>

namespace hv::output {

namespace {

constexpr std::string_view kTag = "iFltArr";

// Blank lines and comment lines (first non-blank character ";") hold no data.
bool no_data(std::string_view line) {
    // Only spaces, tabs and carriage returns count as blank, so an indented ";" line is still a
    // comment.
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == ';';
}

} // namespace

int ifltarr(util::Units& units, std::string_view file, int nx, int ny, float* a) {
    int iu = 0;
    std::string name(file);
    // Opens an existing file without prompting. A file that cannot be opened returns 0 and leaves
    // A untouched.
    if (!console::bopenfile(units, util::opn::kOld | util::opn::kNoPrompt, iu, name, 0)) return 0;
    std::fstream& in = units.lun_stream(iu);

    std::string line;
    bool found = false;
    while (std::getline(in, line))
        if (!no_data(line)) {
            found = true;
            break;
        }
    // A file holding only blank or comment lines is reported as a read error; its unit is freed
    // and 0 is returned.
    if (!found) {
        util::say(kTag, "W", "ReadError", "on file " + name);
        units.ifreelun(iu);
        return 0;
    }

    // The layout of the first data line is inferred and reported. Each later line is re-inferred
    // and reported again only when its layout differs.
    std::string layout = util::str2flt_format(line);
    util::say(kTag, "I", "Format", layout);
    util::say(kTag, "I", "Reading", "ASCII array from " + name);

    const int n = nx * ny;
    // A is filled with the bad value first, so elements the file never reaches stay bad.
    util::arrr4bad(n, a);
    int stored = 0, nlines = 0, per_line = 0;
    std::vector<float> values;
    // The first data line is already in line when the loop starts. A continue in a do-while jumps
    // to the condition, which reads the next line.
    do {
        if (no_data(line)) continue;
        const std::string f = util::str2flt_format(line);
        if (f != layout) {
            layout = f;
            util::say(kTag, "I", "Format", layout);
        }
        const util::RecordFormat format(layout);
        const int count = static_cast<int>(format.data_fields());
        // A line with more fields than NX is taken as a sign that the file is not a text array.
        if (count > nx) {
            util::say(kTag, "W", "NotAsc", "Probably not an ASCII file");
            break;
        }
        values.assign(static_cast<std::size_t>(count), 0.0f);
        if (!util::read_record(line, format, values)) {
            util::say(kTag, "W", "ReadError", "on file " + name);
            break;
        }
        if (nlines == 0) per_line = count;
        ++nlines;
        // Values fill A in file order across line ends; NX = 4 and NY = 3 with four values per
        // line need three lines. Values past N are dropped.
        for (int i = 0; i < count && stored < n; ++i) a[stored++] = values[i];
    } while (stored < n && std::getline(in, line));

    if (stored < n) util::say(kTag, "W", "Incmplt", "Incomplete array read from file");
    util::say(kTag, "W", "Stored",
              util::int2str(per_line) + "x" + util::int2str(nlines) + " file in " +
                  util::int2str(nx) + "x" + util::int2str(ny) + " array");
    units.ifreelun(iu);
    // Returns 1 once a data line was found, even when the array is incomplete or reading stopped
    // early.
    return 1;
}

int ireadproxymapn(util::Units& units, ProxyKind kind, float t, int nlng, int nlat, float* map) {
    const int n = nlng * nlat;
    // The map is set bad first, so an unknown kind returns 0 with an all-bad map.
    util::arrr4bad(n, map);
    if (kind != ProxyKind::velocity && kind != ProxyKind::density) return 0;
    const bool velocity = kind == ProxyKind::velocity;
    // This is the kind's missing-value marker, passed with the bad value to arrr4mask on the map
    // after reading.
    const float marker = velocity ? -999.999f : -999999.0f;

    std::string path =
        util::ifilepath("$HOME", {"dat", "proxy"}, velocity ? "v????.???" : "d????.???");
    const auto at = path.rfind("????.???");
    // The eight wildcard characters are replaced by T written as F8.3; T = 1234.5 gives
    // "1234.500".
    path.replace(at, 8, util::write_record(util::RecordFormat("(F8.3)"), t));

    const int result = ifltarr(units, path, nlng, nlat, map);
    util::arrr4mask(n, map, marker, util::badr4(), 0.0f, 0.0f, 1.0f, map);
    return result;
}

} // namespace hv::output
