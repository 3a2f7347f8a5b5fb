// What the list and read routines of the field maps share about a map file:
// whether it is a FITS file, and the copy that a ".gz" file is read through.
#pragma once

#include "util/units.h"

#include <fitsio.h>

#include <string>
#include <string_view>

namespace hv::bfield {

// FILE without a final ".gz": the name whose type tells the map's format.
std::string_view map_copy_name(std::string_view file);
// True for the types ".fts", ".fit" and ".fits".
bool is_fits_name(std::string_view name);

// A map file as it is read: FILE itself, or the decompressed copy of a ".gz"
// file. The copy is held by a scratch logical unit, so that it is deleted when
// the unit is freed, also when a stop closes all units. IU is the unit (0 when
// none was free). A ".gz" file that could not be decompressed gives an
// empty NAME (the failure has been reported, naming FILE).
struct MapCopy {
    std::string name;
    int iu = 0;
    bool unzipped = false;
};
MapCopy map_copy(util::Units& units, const std::string& file);
// Frees the unit and deletes the copy if one was made.
void map_copy_free(util::Units& units, MapCopy& copy);

// Closes the FITS file FPTR still holds when it goes out of scope, so that a
// stop in the middle of a read (a Stop unwinding to main) leaves no open file
// behind. Code that closes the file itself sets FPTR to nullptr.
struct FitsCloser {
    fitsfile*& fptr;
    ~FitsCloser();
};

} // namespace hv::bfield
