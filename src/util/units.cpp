// The table of the 11 logical units and its bookkeeping.
#include "util/units.h"

#include "util/say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace hv::util {

namespace {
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

const std::string kNone;
} // namespace

Units::~Units() { ifreealllun(false); }

Units::Slot* Units::slot(int iu) {
    if (iu < kFirstLun || iu > kLastLun) return nullptr;
    return &slots_[static_cast<std::size_t>(iu - kFirstLun)];
}

const Units::Slot* Units::slot(int iu) const {
    if (iu < kFirstLun || iu > kLastLun) return nullptr;
    return &slots_[static_cast<std::size_t>(iu - kFirstLun)];
}

int Units::igetlun(std::string_view name) {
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

bool Units::bgetlun(int& iu, std::string_view name) {
    iu = igetlun(name);
    return iu != 0;
}

void Units::release(Slot& s) {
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
std::string Units::close_slot(Slot& s, bool remove, bool keep) {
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
        if (!drop && keep && failure.empty()) created_.insert(s.file);
    } else if ((drop && !s.file.empty()) ||
               (s.writing && (!failure.empty() || !keep) && created_.count(s.file) != 0)) {
        // A file to be removed on close, or one this run created whose writing failed or
        // that the run does not keep.
        std::remove(s.file.c_str());
    }
    return drop ? std::string() : failure;
}

int Units::ifreelun(int iu) {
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

int Units::iscratchlun(int iu) {
    if (auto* s = slot(iu); s != nullptr && s->in_use) s->scratch = true;
    return iu;
}

void Units::ifreealllun(bool keep) {
    for (int iu = kFirstLun; iu <= kLastLun; ++iu) {
        if (keep) {
            ifreelun(iu);
        } else if (auto* s = slot(iu); s->in_use) {
            close_slot(*s, false, false);
            release(*s);
        }
    }
}

int Units::close_at_stop(int status) {
    try {
        ifreealllun(status == 1);
        return status;
    } catch (const Stop& stop) {
        // A product that could not be completed ends the run on an error:
        // nothing else still open is kept either.
        ifreealllun(false);
        return stop.status;
    }
}

bool Units::lun_in_use(int iu) const {
    const auto* s = slot(iu);
    return s != nullptr && s->in_use;
}

const std::string& Units::lun_name(int iu) const {
    const auto* s = slot(iu);
    return s ? s->name : kNone;
}

const std::string& Units::lun_file(int iu) const {
    const auto* s = slot(iu);
    return s ? s->file : kNone;
}

int Units::lun_record_length(int iu) const {
    const auto* s = slot(iu);
    return s ? s->recl : 0;
}

void Units::lun_set_file(int iu, const std::string& file) {
    if (auto* s = slot(iu); s != nullptr && s->in_use) {
        s->file = file;
        s->recl = 0;
        s->writing = false;
        s->temp.clear();
    }
}

std::fstream& Units::lun_stream(int iu) {
    auto* s = slot(iu);
    return s && s->in_use ? s->stream : closed_;
}

} // namespace hv::util
