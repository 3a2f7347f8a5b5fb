// Opening a file on a logical unit (iopenfile), and the decompressed temporary
// copy of a ".gz" file (iosgunzip).
#include "util/units.h"

#include "util/paths.h"
#include "util/say.h"
#include "util/text.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::util {

namespace {
// Creates NAME, failing when it exists already; returns 0 or the errno.
int create_exclusive(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// Creates, next to NAME, a new file with an unpredictable name that nobody
// else can have made ("." + NAME's file name + ".part" + 8 random
// characters); TEMP receives its name. Returns 0 or the errno.
int create_temporary_beside(const std::string& name, std::string& temp) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    const std::filesystem::path path(name);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        std::string leaf(1, '.');
        leaf += path.filename().string();
        leaf += ".part";
        for (int k = 0; k < 8; ++k)
            leaf += kLetters[pick(random)];
        temp = (path.parent_path() / leaf).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        err = errno;
    }
    temp.clear();
    return err;
}

// Opens the existing file NAME on STREAM, for reading and writing when that
// is allowed, else for reading; returns 0 or the errno.
int open_existing(std::fstream& stream, const std::string& name, std::ios::openmode extra) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    errno = 0;
    stream.open(name, std::ios::in | std::ios::out | extra);
    if (stream.is_open()) return 0;
    stream.clear();
    errno = 0;
    stream.open(name, std::ios::in | (extra & std::ios::binary));
    if (stream.is_open()) return 0;
    stream.clear();
    return errno != 0 ? errno : EIO;
}
} // namespace

int iopenfile(int iaction, std::string_view name, int irecl) {
    const std::string file(trimmed(name));
    const int iu = igetlun(file);
    if (iu == 0) return 0;

    const bool direct = (iaction & opn::kDirect) != 0 && irecl > 0;
    const int recl = !direct ? 0 : (iaction & opn::kReclBytes) ? irecl : 4 * irecl;
    std::ios::openmode extra{};
    if (direct || (iaction & opn::kUnformatted)) extra |= std::ios::binary;
    if (iaction & opn::kAppend) extra |= std::ios::app;

    const bool create = (iaction & (opn::kNew | opn::kScratch)) != 0;
    // A new file that is not scratch is a product: it is written under a
    // temporary name and takes its own name only when it is complete (see
    // ifreelun), so that a run that fails never leaves a partial product.
    const bool staged = (iaction & opn::kNew) != 0 && (iaction & opn::kScratch) == 0;
    std::string temp;
    int status = 0;
    if (staged) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0)
            status = EEXIST;
        else if (errno != ENOENT)
            status = errno;
        else
            status = create_temporary_beside(file, temp);
    } else if (create) {
        status = create_exclusive(file);
    } else if (iaction & opn::kUnknown) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            status = create_exclusive(file);
            if (status == EEXIST) status = 0; // made meanwhile: open what is there
        }
    }
    if (status == 0) status = open_existing(lun_stream(iu), staged ? temp : file, extra);

    if (status != 0) {
        if (!temp.empty()) std::remove(temp.c_str());
        ifreelun(iu);
        say("iOpenFile", "W", "#" + file, "error status " + int2str(status));
        return 0;
    }
    const bool writing = create || (iaction & (opn::kAppend | opn::kUnknown)) != 0;
    detail::lun_set_file(iu, file, recl, writing, temp);
    if (iaction & opn::kScratch) iscratchlun(iu);
    return iu;
}

int iosgunzip(std::string_view file, std::string& unzipped) {
    const std::string source(trimmed(file));
    if (!source.ends_with(".gz")) {
        unzipped = source;
        return 0;
    }
    std::string temp;
    if (igetlogical("$TEMP", temp) == 0) temp = "/tmp";
    const auto base = igetfilespec(source, fs_part::kNameType);
    unzipped = ifilepath(temp, {}, "_tmp_" + base.substr(0, base.size() - 3));

    // A copy left by an earlier run is ours to replace; the new one is then
    // created afresh so that nothing else is ever written over.
    std::remove(unzipped.c_str());
    gzFile in = gzopen(source.c_str(), "rb");
    if (in == nullptr) return 1;
    if (create_exclusive(unzipped) != 0) {
        gzclose(in);
        return 1;
    }
    std::FILE* out = std::fopen(unzipped.c_str(), "r+b");
    bool ok = out != nullptr;
    std::array<char, 1 << 16> buffer{};
    while (ok) {
        const int n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        // Plain data read through gzread would be copied as it stands; gzip
        // itself refuses such a file.
        if (n < 0 || gzdirect(in)) ok = false;
        if (n <= 0 || !ok) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
            ok = false;
    }
    if (ok) {
        int err = Z_OK;
        gzerror(in, &err); // a stream cut short ends gzread without an error code of its own
        ok = err == Z_OK || err == Z_STREAM_END;
    }
    if (gzclose(in) != Z_OK) ok = false;
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (!ok) std::remove(unzipped.c_str());
    return 1;
}

} // namespace hv::util
