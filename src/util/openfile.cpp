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
#include <cstdlib>
#include <cstring>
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
// characters); TEMP receives its name. Returns 0 or the errno. Not mkstemp:
// the product must get the permissions of any new file (0666 less the umask),
// not mkstemp's 0600.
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
        for (int k = 0; k < 8; ++k) leaf += kLetters[pick(random)];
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

int Units::iopenfile(int iaction, std::string_view name, int irecl) {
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
    Slot& s = *slot(iu);
    s.file = file;
    s.recl = recl;
    s.writing = writing;
    s.temp = temp;
    if (iaction & opn::kScratch) iscratchlun(iu);
    return iu;
}

namespace {
// Decompresses IN into OUT; empty when it went well, else what went wrong.
std::string gunzip_into(gzFile in, std::FILE* out) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const int n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        // Plain data would be copied by gzread as it stands; gzip itself
        // refuses such a file.
        if (gzdirect(in)) return "not gzip data";
        if (n < 0) {
            int err = Z_OK;
            const char* what = gzerror(in, &err);
            return std::string("damaged gzip data (") + what + ")";
        }
        if (n == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) !=
            static_cast<std::size_t>(n))
            return std::string("the copy cannot be written: ") + std::strerror(errno);
    }
    // A stream cut short ends gzread without an error code of its own.
    int err = Z_OK;
    const char* what = gzerror(in, &err);
    if (err == Z_BUF_ERROR) return "gzip data cut short";
    if (err != Z_OK && err != Z_STREAM_END) return std::string("damaged gzip data (") + what + ")";
    return {};
}
} // namespace

int iosgunzip(std::string_view file, std::string& unzipped) {
    const std::string source(trimmed(file));
    unzipped.clear();
    if (!source.ends_with(".gz")) {
        unzipped = source;
        return 0;
    }
    std::string temp;
    if (igetlogical("$TEMP", temp) == 0) temp = "/tmp";
    const auto base = igetfilespec(source, fs_part::kNameType);
    std::string tail(1, '_');
    tail.append(base, 0, base.size() - 3);

    const auto failed = [&](const std::string& why) {
        say("iOSGunzip", "W", "#" + source, "decompression failed: " + why);
        return 1;
    };
    gzFile in = gzopen(source.c_str(), "rb");
    if (in == nullptr) return failed(std::string("cannot open it: ") + std::strerror(errno));

    // $TEMP may be shared with other runs and other users: the copy gets a
    // name nobody can know beforehand, created afresh (O_EXCL, so a file or a
    // symbolic link planted under that name is never written through) and
    // readable by its owner only. The file's own name stays at its end, so
    // that the copy still tells which file it holds.
    std::string copy = ifilepath(temp, {}, "_tmp_XXXXXX" + tail);
    const int fd = ::mkstemps(copy.data(), static_cast<int>(tail.size()));
    if (fd < 0) {
        const int err = errno;
        gzclose(in);
        return failed("no copy can be made in " + temp + ": " + std::strerror(err));
    }
    std::FILE* out = ::fdopen(fd, "wb");
    if (out == nullptr) ::close(fd);
    std::string why =
        out != nullptr ? gunzip_into(in, out) : std::string("the copy cannot be written");
    if (gzclose(in) != Z_OK && why.empty()) why = "damaged gzip data";
    if (out != nullptr && std::fclose(out) != 0 && why.empty())
        why = std::string("the copy cannot be written: ") + std::strerror(errno);
    if (!why.empty()) {
        std::remove(copy.c_str());
        return failed(why);
    }
    unzipped = copy;
    return 1;
}

} // namespace hv::util
