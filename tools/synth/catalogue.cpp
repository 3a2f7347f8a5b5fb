// Parsing of the radio-source catalogue and the precession of its positions.
#include "synth/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

namespace hv::synth {

// Defined in another translation unit; builtin_catalogue views it only up to its first null
// character, so the text must end in one and hold no other.
extern const char kBuiltinCatalogue[]; // generated from data/ips_sources.txt

std::string_view builtin_catalogue() { return kBuiltinCatalogue; }

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Succeeds only when the whole of S is one finite number: "12.5" passes, while "", "12.5s", "inf"
// and "nan" fail. from_chars takes no leading "+", so sexagesimal strips it first.
bool number(std::string_view s, double& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// A sexagesimal angle "A B C" with its sign taken from A's text ("-00" is
// negative); false unless 0 <= B, C < 60 and A has no fraction.
bool sexagesimal(std::string_view a, std::string_view b, std::string_view c, double& v) {
    double x = 0, y = 0, z = 0;
    // The sign is read from the text because the value of "-00" is zero: "-00 30 00" gives x = 0,
    // v = 0.5, then -0.5.
    const bool negative = !a.empty() && a.front() == '-';
    if (!a.empty() && (a.front() == '-' || a.front() == '+')) a.remove_prefix(1);
    if (!number(a, x) || !number(b, y) || !number(c, z)) return false;
    if (x != std::floor(x) || x < 0 || y != std::floor(y) || y < 0 || y >= 60 || z < 0 || z >= 60)
        return false;
    // "12 30 36" gives 12 + 30/60 + 36/3600 = 12.51.
    v = x + y / 60.0 + z / 3600.0;
    if (negative) v = -v;
    return true;
}

} // namespace

std::vector<RadioSource> parse_catalogue(std::string_view text, std::string& error) {
    std::vector<RadioSource> sources;
    std::set<std::string> names;
    error.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    int lineno = 0;
    // lineno is captured by reference, so the message names the line being read when fail is
    // called.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineno) + ": " + why;
        return std::vector<RadioSource>{};
    };
    while (std::getline(in, line)) {
        ++lineno;
        // Anything after a "#" is dropped before splitting, so a line holding only a comment
        // counts as blank.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (w.size() != 8)
            return fail("expected NAME B1950 HH MM SS +DD MM SS, found " +
                        std::to_string(w.size()) + " items");
        RadioSource src;
        src.name = w[0];
        src.b1950 = w[1];
        if (src.name.size() > 9) return fail("name " + src.name + " is longer than 9 characters");
        double hours = 0;
        // front() is safe because >> never yields an empty word; right ascension must be unsigned,
        // and "24 00 00" is rejected.
        if (w[2].front() == '-' || w[2].front() == '+' || !sexagesimal(w[2], w[3], w[4], hours) ||
            hours >= 24.0)
            return fail("right ascension of " + src.name + " is not HH MM SS below 24 hours");
        if (w[5].front() != '-' && w[5].front() != '+')
            return fail("declination of " + src.name + " has no sign");
        if (!sexagesimal(w[5], w[6], w[7], src.dec) || std::fabs(src.dec) > 90.0)
            return fail("declination of " + src.name + " is not +DD MM SS within 90 degrees");
        // Checked only after the rest of the line is valid, so a repeated name on a malformed line
        // reports the format error instead.
        if (!names.insert(src.name).second) return fail("source " + src.name + " is listed twice");
        // Hours to degrees at 15 per hour: 12.51 h gives 187.65 degrees.
        src.ra = hours * 15.0;
        sources.push_back(src);
    }
    if (sources.empty()) {
        error = "no sources in the catalogue";
        return {};
    }
    return sources;
}

void precess_from_j2000(double ra, double dec, double jd, double& ra_date, double& dec_date) {
    const double t = (jd - 2451545.0) / 36525.0;
    constexpr double as = kDeg / 3600.0;
    const double zeta = (2306.2181 + (0.30188 + 0.017998 * t) * t) * t * as;
    const double z = (2306.2181 + (1.09468 + 0.018203 * t) * t) * t * as;
    const double theta = (2004.3109 - (0.42665 + 0.041833 * t) * t) * t * as;
    const double a = ra * kDeg + zeta, d = dec * kDeg;
    const double x = std::cos(theta) * std::cos(d) * std::cos(a) - std::sin(theta) * std::sin(d);
    const double y = std::cos(d) * std::sin(a);
    const double s = std::sin(theta) * std::cos(d) * std::cos(a) + std::cos(theta) * std::sin(d);
    // fmod keeps the sign of its argument, so the +360 and the second fmod fold a negative angle
    // into [0, 360): -9.5 becomes 350.5.
    ra_date = std::fmod(std::fmod((std::atan2(y, x) + z) / kDeg, 360.0) + 360.0, 360.0);
    // The clamp keeps rounding just beyond ±1 from making asin return NaN.
    dec_date = std::asin(std::clamp(s, -1.0, 1.0)) / kDeg;
}

} // namespace hv::synth
