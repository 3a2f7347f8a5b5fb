// The radio sources a synthetic IPS station observes: the catalogue text
// (data/ips_sources.txt, built into the program), its parsing, and the
// precession of the J2000 positions to the equinox of an observation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hv::synth {

struct RadioSource {
    std::string name;  // at most 9 characters, the name written into IPS records
    std::string b1950; // B1950 designation, HHMM+DDd
    double ra = 0.0;   // right ascension, J2000, degrees
    double dec = 0.0;  // declination, J2000, degrees
};

// The catalogue built into the program (the text of data/ips_sources.txt).
std::string_view builtin_catalogue();

// Sources of a catalogue text: one per line, "NAME B1950 HH MM SS.S +DD MM
// SS.S"; "#" starts a comment, blank lines are skipped. A line that does not
// hold such a source leaves ERROR naming the line ("line 12: ...") and gives
// an empty list; so does a catalogue without sources or with a name twice.
std::vector<RadioSource> parse_catalogue(std::string_view text, std::string& error);

// Right ascension and declination (degrees) of the J2000 position RA, DEC
// referred to the mean equator and equinox of the Julian date JD (IAU 1976
// precession).
void precess_from_j2000(double ra, double dec, double jd, double& ra_date, double& dec_date);

} // namespace hv::synth
