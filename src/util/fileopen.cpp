// iopenfile: opening a file on a logical unit with the opn:: actions; and
// iosgunzip: the decompressed copy through which ".gz" input is read.
#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"
#include "util/units.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace hv::util {

namespace detail {
void lun_set_file(int iu, const std::string& file, int recl);
}

namespace {
constexpr std::string_view kTag = "iOpenFile";

// Opens FILE on STREAM; the error number of the failure (0 on success).
int open_stream(std::fstream& stream, const std::string& file, int iaction) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    const bool want_new = (iaction & opn::kNew) != 0;
    const bool either = (iaction & (opn::kUnknown | opn::kScratch)) != 0;
    if (want_new && exists) return EEXIST;
    if (!want_new && !either && !exists) return ENOENT;

    std::ios::openmode mode = std::ios::in | std::ios::out;
    if (iaction & opn::kUnformatted) mode |= std::ios::binary;
    if (!exists) {
        mode |= (iaction & opn::kAppend) ? std::ios::app : std::ios::trunc;
    } else if (iaction & opn::kAppend) {
        mode |= std::ios::app;
    }
    errno = 0;
    stream.open(file, mode);
    if (!stream.is_open() && exists && (iaction & opn::kAppend) == 0) {
        // A file we may only read is still an existing file to read.
        stream.clear();
        errno = 0;
        stream.open(file, mode & ~std::ios::out);
    }
    if (stream.is_open()) return 0;
    return errno != 0 ? errno : EIO;
}
} // namespace

int iopenfile(int iaction, std::string_view name, int irecl) {
    const std::string file(trimmed(name));
    const int iu = igetlun(file);
    if (iu == 0) {
        say(kTag, "W", "NoLun", "iGetLun unable to assign logical unit number");
        return 0;
    }
    auto& stream = lun_stream(iu);
    if (const int err = file.empty() ? ENOENT : open_stream(stream, file, iaction); err != 0) {
        ifreelun(iu);
        say(kTag, "W", "#" + file, "error status " + std::to_string(err));
        return 0;
    }
    // Direct access needs a positive record length; otherwise the file is
    // read sequentially.
    int recl = 0;
    if ((iaction & opn::kDirect) && irecl > 0) recl = (iaction & opn::kReclBytes) ? irecl : 4 * irecl;
    detail::lun_set_file(iu, file, recl);
    if (iaction & opn::kScratch) iscratchlun(iu);
    return iu;
}

int iosgunzip(std::string_view file, std::string& unzipped) {
    const std::string name(trimmed(file));
    if (!name.ends_with(".gz")) return 0;
    std::string base = std::filesystem::path(name).filename().string();
    base.resize(base.size() - 3);
    unzipped = ifilepath("$TEMP", {}, "_tmp_" + base);

    bool ok = false;
    if (gzFile in = gzopen(name.c_str(), "rb"); in != nullptr) {
        std::ofstream out(unzipped, std::ios::binary | std::ios::trunc);
        if (out) {
            std::vector<char> buffer(1 << 16);
            int n = 0;
            while ((n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
                out.write(buffer.data(), n);
            ok = n == 0 && static_cast<bool>(out);
        }
        gzclose(in);
    }
    // A failed decompression must leave no copy that looks usable.
    if (!ok) std::remove(unzipped.c_str());
    return 1;
}

} // namespace hv::util
