// Map file names and the decompressed copies of ".gz" maps.
#include "bfield/mapfile_io.h"

#include "util/paths.h"
#include "util/units.h"

#include <cstdio>

namespace hv::bfield {

// Only one trailing ".gz" is dropped, and the result views FILE's own characters: "map.fts.gz"
// gives "map.fts".
std::string_view map_copy_name(std::string_view file) {
    if (file.ends_with(".gz")) file.remove_suffix(3);
    return file;
}

bool is_fits_name(std::string_view name) {
    const std::string type = util::igetfilespec(name, util::fs_part::kType);
    return type == ".fts" || type == ".fit" || type == ".fits";
}

MapCopy map_copy(util::Units& units, const std::string& file) {
    MapCopy copy;
    copy.unzipped = util::iosgunzip(file, copy.name) == 1;
    if (copy.name.empty()) return copy; // not decompressed: nothing to hold
    // The unit is requested under FILE's name; only a decompressed copy then has the unit set to
    // the copy's name and made scratch, so freeing the unit deletes the copy.
    copy.iu = units.igetlun(file);
    if (copy.unzipped && copy.iu != 0) {
        units.lun_set_file(copy.iu, copy.name);
        units.iscratchlun(copy.iu);
    }
    return copy;
}

FitsCloser::~FitsCloser() {
    if (fptr == nullptr) return;
    int status = 0;
    fits_close_file(fptr, &status);
    fptr = nullptr;
}

void map_copy_free(util::Units& units, MapCopy& copy) {
    // A held unit deletes its scratch copy when it is freed; without a unit, a copy made by
    // decompression is removed here directly.
    if (copy.iu != 0)
        copy.iu = units.ifreelun(copy.iu);
    else if (copy.unzipped && !copy.name.empty())
        std::remove(copy.name.c_str());
    copy.unzipped = false;
}

} // namespace hv::bfield
