// say(): message line layout, continuation lines, 80-character records, stops.
#include "util/say.h"

#include "util/paths.h"
#include "util/text.h"
#include "util/timetext.h"

#include <cctype>
#include <iostream>

namespace hv::util {

namespace {
// A longer line is cut before it is split into records, so one segment gives at most four records:
// 80, 80, 80 and 16 characters.
constexpr std::size_t kLineMax = 256; // the message buffer
constexpr std::size_t kRecord = 80;   // output record length
// The position of a severity letter in this string is its exit status.
constexpr std::string_view kSeverities = "WSEIF";

std::ostream* g_out = nullptr;

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A code starting with "#" goes through ihidelogical without the "#". A code in angle brackets is
// a time template filled from the clock: "<time>" means "YYYY/MN/DD hh:mm:ss", and any other
// template is cut to 20 characters. Any other code is used trimmed.
std::string code_text(std::string_view code) {
    const auto c = trimmed(code);
    if (c.front() == '#') return ihidelogical(c.substr(1));
    if (c.size() >= 2 && c.front() == '<' && c.back() == '>') {
        auto inner = c.substr(1, c.size() - 2);
        const std::string tmpl =
            inner == "time" ? std::string("YYYY/MN/DD hh:mm:ss") : std::string(inner.substr(0, 20));
        return time_template_fill(tmpl, clock_fields());
    }
    return std::string(c);
}
} // namespace

std::ostream& console_out() { return g_out ? *g_out : std::cout; }
void set_console_out(std::ostream* out) { g_out = out; }

int say_status(std::string_view severity) {
    const char c = severity.empty()
                       ? ' '
                       : static_cast<char>(std::toupper(static_cast<unsigned char>(severity[0])));
    const auto pos = kSeverities.find(c);
    // A blank or unknown letter counts as status 1, so "error" gives 2 and "x" gives 1.
    return pos == std::string_view::npos ? 1 : static_cast<int>(pos);
}

bool say_stops(std::string_view severity, std::string_view code) {
    const int status = say_status(severity);
    if (status == 2 || status == 4) return true;
    // For the other severities, the first four characters of the trimmed code decide in any case,
    // so "Stop" and "stopped" both end the run.
    std::string head(trimmed(code).substr(0, 4));
    uppercase(head);
    return head == "STOP";
}

std::vector<std::string> say_lines(std::string_view tag, std::string_view severity,
                                   std::string_view code, std::string_view text) {
    // Tag "nrZBrent", severity "E" and code "Stop" give the prefix "%nrZBrent-E-Stop,". Blank
    // parts are left out.
    std::string prefix;
    if (!blank(tag) || !blank(severity) || !blank(code)) {
        prefix = "%";
        if (!blank(tag)) prefix += std::string(trimmed(tag)) + "-";
        if (!blank(severity)) prefix += std::string(trimmed(severity)) + "-";
        if (!blank(code)) prefix += code_text(code) + ",";
    }

    std::vector<std::string> records;
    const auto body = trimmed(text);
    std::size_t start = 0;
    // Each "#" starts a new line. An empty piece, as between "##", writes nothing but still counts
    // as a segment.
    for (int segment = 0; start <= body.size(); ++segment) {
        auto hash = body.find('#', start);
        if (hash == std::string_view::npos) hash = body.size();
        const auto piece = body.substr(start, hash - start);
        if (!piece.empty()) {
            std::string line =
                prefix.empty() ? std::string(piece) : prefix + " " + std::string(piece);
            // Lines after the first segment start with "-" instead of "%", even when the first
            // segment was empty.
            if (segment > 0 && !line.empty() && line[0] == '%') line[0] = '-';
            if (line.size() > kLineMax) line.resize(kLineMax);
            for (std::size_t r = 0; r < line.size(); r += kRecord)
                records.push_back(line.substr(r, kRecord));
        }
        start = hash + 1;
    }
    return records;
}

void say(std::string_view tag, std::string_view severity, std::string_view code,
         std::string_view text) {
    auto& out = console_out();
    for (const auto& record : say_lines(tag, severity, code, text)) out << record << '\n';
    // The records are written before the stop is decided, so the message is out when Stop is
    // thrown.
    if (say_stops(severity, code)) osexit(say_status(severity));
}

void osexit(int status) {
    // Both are flushed because console_out may be a redirected stream instead of standard output.
    console_out().flush();
    std::cout.flush();
    throw Stop{status};
}

} // namespace hv::util
