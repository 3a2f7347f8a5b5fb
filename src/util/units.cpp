// The table of the 11 logical units and its bookkeeping.
#include "util/units.h"

#include "util/say.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace hv::util {

namespace {
struct Slot {
    bool in_use = false;
    bool scratch = false;
    std::string name; // the name given when the slot was taken
    std::string file; // the file opened on the unit (blank until opened)
    std::fstream stream;
    int recl = 0;
    bool writing = false; // opened to be written: its writes are checked at close
    std::string temp;     // a new file's temporary name until it is complete
};

// The files this process created: a failed append to one of them leaves an
// incomplete product, which is removed; other files are never removed.
std::set<std::string>& created() {
    static std::set<std::string> files;
    return files;
}

// Moves TEMP to NAME unless NAME exists (never onto an existing file); returns
// 0 or the errno.
int commit(const std::string& temp, const std::string& name) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without an exclusive rename: a hard link fails as well
    // when NAME exists.
    if (::link(temp.c_str(), name.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

std::array<Slot, kLastLun - kFirstLun + 1>& table() {
    static std::array<Slot, kLastLun - kFirstLun + 1> slots;
    return slots;
}

Slot* slot(int iu) {
    if (iu < kFirstLun || iu > kLastLun) return nullptr;
    return &table()[static_cast<std::size_t>(iu - kFirstLun)];
}

const std::string kNone;
} // namespace

namespace detail {
// Used by iopenfile to record what it opened on a unit.
void lun_set_file(int iu, const std::string& file, int recl, bool writing,
                  const std::string& temp) {
    if (auto* s = slot(iu)) {
        s->file = file;
        s->recl = recl;
        s->writing = writing;
        s->temp = temp;
    }
}
} // namespace detail

int igetlun(std::string_view name) {
    for (int iu = kFirstLun; iu <= kLastLun; ++iu) {
        auto* s = slot(iu);
        if (!s->in_use) {
            s->in_use = true;
            s->scratch = false;
            s->name = std::string(name.substr(0, 256));
            s->file.clear();
            s->recl = 0;
            return iu;
        }
    }
    return 0;
}

bool bgetlun(int& iu, std::string_view name) {
    iu = igetlun(name);
    return iu != 0;
}

namespace {
void release(Slot& s) {
    s.stream.clear();
    s.in_use = false;
    s.scratch = false;
    s.writing = false;
    s.name.clear();
    s.file.clear();
    s.temp.clear();
    s.recl = 0;
}

// Closes the unit of S. KEEP false: the run is ending on an error, and what
// was being written is not complete: a new file is dropped, and so is a file
// of this run being appended to. Returns why the file could not be written
// (a failed write, close or move; nothing of the file is then left), or an
// empty text.
std::string close_slot(Slot& s, bool remove, bool keep) {
    std::string failure;
    if (s.stream.is_open()) {
        // A write that failed (a full disk, an I/O error) leaves the stream
        // bad; the system's reason is gone by then.
        if (s.writing) s.stream.flush();
        if (s.writing && s.stream.bad()) failure = "no space left or an I/O error";
        s.stream.clear(); // the end of a file read leaves failbit; only the close counts now
        s.stream.close();
        if (s.writing && failure.empty() && s.stream.fail()) failure = "closing it failed";
    }
    const bool drop = remove || s.scratch;
    if (!s.temp.empty()) {
        if (!drop && keep && failure.empty()) {
            if (const int err = commit(s.temp, s.file); err != 0) failure = std::strerror(err);
        }
        if (drop || !keep || !failure.empty()) std::remove(s.temp.c_str());
        if (!drop && keep && failure.empty()) created().insert(s.file);
    } else if ((drop && !s.file.empty()) ||
               (s.writing && (!failure.empty() || !keep) && created().count(s.file) != 0)) {
        // A file to be removed on close, or one this run created whose writing failed or
        // that the run does not keep.
        std::remove(s.file.c_str());
    }
    return drop ? std::string() : failure;
}
} // namespace

int ifreelun(int iu) {
    const bool remove = iu < 0;
    auto* s = slot(remove ? -iu : iu);
    if (s == nullptr || !s->in_use) return 0;
    const std::string file = s->file;
    const std::string failure = close_slot(*s, remove, true);
    release(*s);
    if (!failure.empty())
        say("iFreeLun", "E", "WriteError",
            "cannot write " + file + "#" + failure + "; the file is not kept");
    return 0;
}

int iscratchlun(int iu) {
    if (auto* s = slot(iu); s != nullptr && s->in_use) s->scratch = true;
    return iu;
}

void ifreealllun(bool keep) {
    for (int iu = kFirstLun; iu <= kLastLun; ++iu) {
        if (keep) {
            ifreelun(iu);
        } else if (auto* s = slot(iu); s->in_use) {
            close_slot(*s, false, false);
            release(*s);
        }
    }
}

bool lun_in_use(int iu) {
    const auto* s = slot(iu);
    return s != nullptr && s->in_use;
}

const std::string& lun_name(int iu) {
    const auto* s = slot(iu);
    return s ? s->name : kNone;
}

const std::string& lun_file(int iu) {
    const auto* s = slot(iu);
    return s ? s->file : kNone;
}

int lun_record_length(int iu) {
    const auto* s = slot(iu);
    return s ? s->recl : 0;
}

std::fstream& lun_stream(int iu) {
    static std::fstream closed;
    auto* s = slot(iu);
    return s && s->in_use ? s->stream : closed;
}

} // namespace hv::util
