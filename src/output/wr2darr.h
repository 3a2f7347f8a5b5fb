// The 2D array text file: a block of comment lines, then the numbers of one or
// more arrays, one row of NX values per line in a fixed-width format. Every 3D
// product is written as such blocks (a volume as NX x (NY*NZ)). Bad values are
// written as a flag number that fits the field – for "(F10.4)" the text
// -9999.9990 – and the flag is announced in the file's second line, so the
// files can be read back without a separate mask.
//
// File layout of a create call followed by append calls:
//   "; <file> created on <YYYY/MN/DD hh:mm:ss>"      create calls only
//   "; Bad value flag: <flag in the number format>"   create calls only
//   "; <comment>" per non-blank comment line (trailing blanks dropped)
//   NY lines of NX values (line k holds A(1..NX, k))
#pragma once

#include "util/flags.h"
#include "util/units.h"

#include <span>
#include <string>
#include <string_view>

namespace hv::output {

// How wr2darr treats its file: a set of flags, combined with "|". The values
// are the bits of the mode number of the writers' calls (1 create, 2 quiet).
enum class Wr2dArrMode : unsigned {
    append = 0, // append to the existing file (no flag set)
    create = 1, // create the file as a new file
    quiet = 2   // no message naming the file or echoing its first comment line
};
constexpr bool enable_flags(Wr2dArrMode) { return true; }
using util::operator|;
using util::has;

// Writes A (NX x NY, first index fastest) to FILE with the number format FMT
// ("(F10.4)"). MODE create: FILE is made as a new file (an existing file is
// never overwritten: the run stops, "Wr2DArr", severity E); otherwise the call
// appends to the existing FILE (a file that cannot be opened stops the run the
// same way). Without quiet the call also reports the file name and echoes the
// first comment line. TRANSPOSE writes NX lines of NY values instead.
//
// Valid values that the format cannot hold (below the flag value or above
// minus the flag value) are made bad and reported; a value equal to the flag
// is reported as well. A returns with its bad points marked as before, plus
// the out-of-range values and any values that equalled the flag.
void wr2darr(util::Units& units, Wr2dArrMode mode, int nx, int ny, float* a,
             const std::string& file, std::string_view fmt, bool transpose,
             std::span<const std::string> hdr);

// The bad-value flag of the number format FMT: for Fw.d a text of width w of
// "-", digits "9" and the decimal point at position w-d, the first 7 digits
// "9" and any further digits "0" (-9999.9990 for F10.4); VALUE is that number.
// Formats other than F use the bad value itself.
struct BadFlag {
    std::string text;
    float value;
};
BadFlag wr2darr_flag(std::string_view fmt);

} // namespace hv::output
