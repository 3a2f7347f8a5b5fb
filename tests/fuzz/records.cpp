// The fixed-column record module and the free-format number scanners. The
// first line of the input is a format text, parsed and (when valid) used to
// read and re-write every later line; every line is also read with the layouts
// of the station and spacecraft files, scanned for numbers, and read with the
// format its own number layout gives (the proxy-map path).
#include "fuzz_support.h"

#include "util/records.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using hv::util::EditItem;
using hv::util::RecordFormat;
namespace rd = hv::util::records_detail;

// Values for every data field of one pass through FORMAT, typed by descriptor.
struct Values {
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    std::vector<rd::Target> targets;
    std::vector<rd::Source> sources;

    explicit Values(const RecordFormat& format) {
        std::size_t ni = 0, nr = 0, nt = 0;
        for (const auto& item : format.items()) {
            switch (item.kind) {
            case EditItem::Kind::I:
            case EditItem::Kind::Z: ++ni; break;
            case EditItem::Kind::F:
            case EditItem::Kind::E:
            case EditItem::Kind::D:
            case EditItem::Kind::G: ++nr; break;
            case EditItem::Kind::A: ++nt; break;
            default: break;
            }
        }
        ints.resize(ni);
        reals.resize(nr);
        texts.resize(nt);
        ni = nr = nt = 0;
        for (const auto& item : format.items()) {
            switch (item.kind) {
            case EditItem::Kind::I:
            case EditItem::Kind::Z:
                targets.push_back({rd::Type::Int32, &ints[ni], 1});
                sources.push_back({rd::Type::Int32, &ints[ni++], 1, {}});
                break;
            case EditItem::Kind::F:
            case EditItem::Kind::E:
            case EditItem::Kind::D:
            case EditItem::Kind::G:
                targets.push_back({rd::Type::Double, &reals[nr], 1});
                sources.push_back({rd::Type::Double, &reals[nr++], 1, {}});
                break;
            case EditItem::Kind::A:
                targets.push_back({rd::Type::String, &texts[nt], 1});
                sources.push_back({rd::Type::String, &texts[nt++], 1, {}});
                break;
            default: break;
            }
        }
    }
};

// Reads LINE with FORMAT and writes what was read back with it. A read never
// throws; a write may refuse a format that cannot write reals (Ew.0, Gw.0),
// which is a fault of the format, not of the line.
void read_and_write(const RecordFormat& format, std::string_view line) {
    Values v(format);
    const auto status = rd::read_targets(line, format, v.targets);
    if (!status) (void)status.text();
    std::string out;
    try {
        rd::write_sources(out, format, v.sources);
    } catch (const std::invalid_argument&) {
    }
}

// The layouts the program reads its data files with.
const std::array<RecordFormat, 9>& file_formats() {
    static const std::array<RecordFormat, 9> formats{
        RecordFormat("(A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5)"),
        RecordFormat("(2X,3I2,F8.3,2X,A8,1X,2(1X,6I3),F7.2,F7.3,I6,F6.1,2F7.3)"),
        RecordFormat("(I4,2I3,I4,23X,2F11.1)"),
        RecordFormat("(I4,2I4,10X,E12.4,24X,E12.4)"),
        RecordFormat("(I6,2I6,F10.1,20X,F10.2)"),
        RecordFormat("(I2,I4,1X,I2,6X,F8.1,F9.3)"),
        RecordFormat("(14Z2.0)"),
        RecordFormat("(14F8.3)"),
        RecordFormat("(2X,I4,1X,I3)")};
    return formats;
}

// Format texts with a long repeat count or width expand into more descriptors
// or columns than any line holds; the program writes none of them.
bool sane_format_text(std::string_view text) {
    int run = 0;
    for (char c : text) {
        run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run > 3) return false;
    }
    return text.size() <= 200;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto eol = input.find('\n');
    const std::string_view head = input.substr(0, eol);
    const std::string_view body =
        eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);

    std::optional<RecordFormat> format;
    if (sane_format_text(head)) {
        try {
            format.emplace(head);
        } catch (const std::invalid_argument&) {
        }
    }

    hv::fuzz::run([&] {
        std::size_t start = 0;
        while (start <= body.size()) {
            auto end = body.find('\n', start);
            if (end == std::string_view::npos) end = body.size();
            const std::string_view line = body.substr(start, end - start);
            start = end + 1;

            if (format) read_and_write(*format, line);
            for (const auto& f : file_formats()) read_and_write(f, line);

            std::array<float, 16> f4{};
            std::array<double, 16> f8{};
            std::array<std::int32_t, 16> i4{};
            hv::util::str2flt(line, f4);
            hv::util::str2dbl(line, f8, "1011");
            hv::util::str2int(line, i4);
            float x = 0;
            double y = 0;
            hv::util::bstr2flt(line, x);
            hv::util::bstr2dbl(line, y);

            const std::string layout = hv::util::str2flt_format(line);
            const RecordFormat derived(layout);
            read_and_write(derived, line);
        }
    });
    return 0;
}
