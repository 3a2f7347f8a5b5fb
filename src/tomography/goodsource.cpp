// writegoodsourcev, writegoodsourceg, writegoodsourcegv: the observation lists
// written back with the rejected observations marked.
#include "tomography/goodsource.h"

#include "tomography/newfile.h"
#include "util/records.h"
#include "util/say.h"
#include "util/units.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace hv::tomography {

namespace {

// Characters per record of each layout; records_115 breaks out of the switch to the final return.
std::size_t record_length(SourceLayout layout) {
    switch (layout) {
    case SourceLayout::nagoya_66: return 66;
    case SourceLayout::ooty_105: return 105;
    case SourceLayout::records_115: break;
    }
    return 115;
}

// Writes VALUE with FORMAT into columns FIRST.. of TEXT.
template <class T> void put(std::string& text, int first, const char* format, T value) {
    // TEXT must already be long enough, which write_list ensures by padding each record first;
    // FIRST is 1-based, so column 50 is index 49.
    const std::string field = util::write_record(util::RecordFormat(format), value);
    text.replace(static_cast<std::size_t>(first - 1), field.size(), field);
}

void mark_velocity(SourceLayout layout, std::string& text) {
    switch (layout) {
    // Each layout's velocity columns receive a fixed flag value: columns 50..54, 81..85 or 23..31.
    case SourceLayout::nagoya_66: put(text, 50, "(I5)", std::int32_t{-999}); break;
    case SourceLayout::ooty_105: put(text, 81, "(I5)", std::int32_t{-9999}); break;
    case SourceLayout::records_115: put(text, 23, "(F9.1)", -999.0f); break;
    }
}

// The 115-character layout has no g-level column to mark. INSITU: an in-situ
// observation of the combined list, whose rejected density is told apart from
// a g-level.
void mark_glevel(SourceLayout layout, std::string& text, bool insitu) {
    switch (layout) {
    // An in-situ entry gets -0.99999 in columns 59..66 where other entries get 0.
    case SourceLayout::nagoya_66: put(text, 59, "(F8.5)", insitu ? -0.99999f : 0.0f); break;
    case SourceLayout::ooty_105: put(text, 99, "(F7.3)", -99.999f); break;
    case SourceLayout::records_115: break;
    }
}

// The file of the call: the input file of observation 1 with its second
// character replaced by KIND (names are 11-character texts, blank-padded).
std::string output_name(const std::string& input, char kind) {
    std::string name = input;
    // Padding to 11 characters makes position 1 exist for short names, and since every KIND passed
    // here is a letter the trim always finds a character: "abc.dat" with 'v' becomes "avc.dat".
    if (name.size() < 11) name.resize(11, ' ');
    name[1] = kind;
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

template <class Mark>
void write_list(util::Units& units, std::string_view tag, std::string_view banner, char kind,
                SourceLayout layout, std::span<const std::string> files,
                std::span<const std::string> records, int count, Mark mark) {
    util::console_out() << banner << '\n';
    // The banner is written even when there is nothing to write; a COUNT of 0 or less opens no
    // file.
    if (count <= 0) return;
    // Only the first input file names the output; RECORDS and the flag arrays must hold at least
    // COUNT entries.
    const int iu = open_new_or_stop(units, tag, output_name(files[0], kind));
    std::fstream& out = units.lun_stream(iu);
    const std::size_t length = record_length(layout);
    for (int n = 1; n <= count; ++n) {
        // Each record is cut or blank-padded to exactly the layout's length so the marks land in
        // fixed columns.
        std::string text = records[n - 1].substr(0, std::min(length, records[n - 1].size()));
        text.resize(length, ' ');
        // N is 1-based, matching the flag arrays read as nbsv[n - 1].
        mark(n, text);
        out << text << '\n';
    }
    units.ifreelun(iu);
}

} // namespace

void writegoodsourcev(util::Units& units, SourceLayout layout,
                      std::span<const std::string> cvgfiles, std::span<const std::string> srcvg,
                      std::span<const std::int32_t> nbsv, int nlv, int n_inv) {
    write_list(units, "WriteGoodSourceV", "Into write good sources V", 'v', layout, cvgfiles, srcvg,
               nlv + n_inv, [&](int n, std::string& text) {
                   // A zero flag marks the velocity as rejected; the list holds nlv entries
                   // followed by n_inv more.
                   if (nbsv[n - 1] == 0) mark_velocity(layout, text);
               });
}

void writegoodsourceg(util::Units& units, SourceLayout layout,
                      std::span<const std::string> cggfiles, std::span<const std::string> srcgv,
                      std::span<const std::int32_t> nbsg, int nlg, int n_ing) {
    write_list(units, "WriteGoodSourceG", "Into write good sources g", 'g', layout, cggfiles, srcgv,
               nlg + n_ing, [&](int n, std::string& text) {
                   // The same rule for g-levels; with the 115-character layout nothing is marked.
                   if (nbsg[n - 1] == 0) mark_glevel(layout, text, false);
               });
}

void writegoodsourcegv(util::Units& units, SourceLayout layout,
                       std::span<const std::string> cvgfiles, std::span<const std::string> srcvg,
                       std::span<const std::int32_t> nbsv, std::span<const std::int32_t> nbsg,
                       int nlv, int n_inv) {
    write_list(units, "WriteGoodSourceGV", "Into write good sources gv", 'e', layout, cvgfiles,
               srcvg, nlv + n_inv, [&](int n, std::string& text) {
                   if (nbsv[n - 1] == 0) mark_velocity(layout, text);
                   // Entries after the first nlv are in-situ ones, whose rejected density gets its
                   // own flag value; one record can carry both marks.
                   if (nbsg[n - 1] == 0) mark_glevel(layout, text, n > nlv);
               });
}

} // namespace hv::tomography
