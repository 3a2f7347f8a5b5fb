// The table of the 11 logical units and its bookkeeping.
#include "util/units.h"

#include <array>
#include <cstdio>

namespace hv::util {

namespace {
struct Slot {
    bool in_use = false;
    bool scratch = false;
    std::string name; // the name given when the slot was taken
    std::string file; // the file opened on the unit (blank until opened)
    std::fstream stream;
    int recl = 0;
};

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
void lun_set_file(int iu, const std::string& file, int recl) {
    if (auto* s = slot(iu)) {
        s->file = file;
        s->recl = recl;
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

int ifreelun(int iu) {
    const bool remove = iu < 0;
    auto* s = slot(remove ? -iu : iu);
    if (s == nullptr || !s->in_use) return 0;
    if (s->stream.is_open()) s->stream.close();
    if ((remove || s->scratch) && !s->file.empty()) std::remove(s->file.c_str());
    s->stream.clear();
    s->in_use = false;
    s->scratch = false;
    s->name.clear();
    s->file.clear();
    s->recl = 0;
    return 0;
}

int iscratchlun(int iu) {
    if (auto* s = slot(iu); s != nullptr && s->in_use) s->scratch = true;
    return iu;
}

void ifreealllun() {
    for (int iu = kFirstLun; iu <= kLastLun; ++iu) ifreelun(iu);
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
