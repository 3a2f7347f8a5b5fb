// Proxy maps: source-surface maps prepared outside the program, one text file
// per Carrington time in $HOME/dat/proxy, that can start a reconstruction in
// place of the observations, and the text array reader behind them.
#pragma once

#include "util/units.h"

#include <string_view>

namespace hv::output {

// Reads the text array FILE into A (NX x NY, first index fastest): leading
// lines that are blank or begin with ";" are skipped; the layout of the first
// data line fixes the number format (str2flt_format; reported as "iFltArr",
// I, "Format", and again whenever a later line has another layout); A is made
// bad and filled in storage order with the numbers of the data lines (";"
// lines skipped) until NX*NY numbers are stored. A file that ends first
// ("Incmplt") or a line holding more than NX numbers ("NotAsc", then
// "Incmplt") leaves the rest bad. "Stored" reports the numbers per line and
// the lines read. Returns 1 when the file was read, 0 when it could not be
// opened (A untouched) or held no data line ("ReadError").
int ifltarr(util::Units& units, std::string_view file, int nx, int ny, float* a);

// The quantity of a proxy map.
enum class ProxyKind {
    velocity = 1, // file "v????.???", no-data marker -999.999
    density = 2   // file "d????.???", no-data marker -999999.0
};

// The proxy map of kind KIND for the true Carrington variable T, whose
// "????.???" is T written as F8.3 (v1964.600 for 1964.6), read into MAP
// (NLNG x NLAT) with the kind's no-data marker turned into the bad value.
// Returns non-zero when a file was read; 0 leaves MAP entirely bad.
int ireadproxymapn(util::Units& units, ProxyKind kind, float t, int nlng, int nlat, float* map);

} // namespace hv::output
