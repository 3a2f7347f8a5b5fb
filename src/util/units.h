// Logical units: every file of the program is opened on one of 11 numbered
// slots, 30 to 40. A slot is free, in use, or in use and scratch (its file is
// deleted when the slot is closed). Unit number 0 means "no unit".
#pragma once

#include <array>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace hv::util {

inline constexpr int kFirstLun = 30;
inline constexpr int kLastLun = 40;

// Actions of iopenfile and bopenfile, combined with "|".
namespace opn {
inline constexpr int kOld = 0;              // an existing file (the default)
inline constexpr int kNew = 1 << 0;         // a new file, which must not exist yet
inline constexpr int kUnknown = 1 << 1;     // existing or new, either will do
inline constexpr int kScratch = 1 << 2;     // deleted when the unit is freed
inline constexpr int kDirect = 1 << 3;      // direct access, fixed-length records
inline constexpr int kAppend = 1 << 4;      // sequential, positioned at the end
inline constexpr int kUnformatted = 1 << 5; // raw bytes instead of text
inline constexpr int kReclBytes = 1 << 6;   // IRECL counts bytes, not 4-byte words
inline constexpr int kRequired = 1 << 7;    // bopenfile: a name must be given
inline constexpr int kNoPrompt = 1 << 8;    // bopenfile: never ask for a name
} // namespace opn

// The logical units of one run: the 11 slots, the files opened on them, and
// the files the run created. A run owns one and hands it to every routine that
// opens a file, so that two runs (or two tests) in one process never share a
// unit or drop each other's files.
class Units {
  public:
    Units() = default;
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
    // A run that ends without closing its units (an exception other than a
    // stop) has not completed what they were writing: it is dropped as by
    // ifreealllun(false).
    ~Units();

    // The lowest free slot from 30 upward, marked in use with NAME remembered
    // and its scratch flag cleared; 0 when all 11 slots are in use.
    int igetlun(std::string_view name);
    bool bgetlun(int& iu, std::string_view name);
    // Closes the file of unit |IU| and frees the slot; the file is deleted
    // when IU is negative or the slot is scratch. Any other value is ignored.
    // Returns 0, so callers write iu = units.ifreelun(iu).
    // A file opened to be written is checked: when a write or the close failed
    // (a full disk, an I/O error), nothing of it is kept (a new file is never
    // moved to its name, a file of this run being appended to is removed) and
    // the run stops ("iFreeLun", E, "WriteError", naming the file and the
    // error). A new file is written under a temporary name beside its own and
    // moved to its name here, only when it is whole, and never onto an
    // existing file.
    int ifreelun(int iu);
    // Marks an in-use slot so that closing it deletes its file. Returns IU.
    int iscratchlun(int iu);
    // Closes (deleting scratch files) and frees all slots. KEEP false, for a
    // run ending on an error: what was being written is dropped as incomplete.
    void ifreealllun(bool keep = true);
    // The close of every unit when a run stops with STATUS: only a successful
    // run (status 1) keeps what its units were still writing, so that after a
    // stop on an error a half-written product never looks complete. A file
    // that cannot be completed stops the run once more (see ifreelun); what is
    // still open is then dropped. Returns the status the run ends with.
    int close_at_stop(int status);
    // True when IU is a unit number in use.
    bool lun_in_use(int iu) const;
    // The name given when the slot was taken, and the file opened on it.
    const std::string& lun_name(int iu) const;
    const std::string& lun_file(int iu) const;
    // Record length in bytes of a unit opened for direct access (0 otherwise).
    int lun_record_length(int iu) const;
    // The stream of unit IU; a closed stream for a unit not in use.
    std::fstream& lun_stream(int iu);
    // Records FILE as the file of the in-use unit IU, which holds it without
    // a stream of its own (a file another library reads, such as a
    // decompressed FITS copy, deleted with the unit when it is scratch).
    void lun_set_file(int iu, const std::string& file);

    // Obtains a unit and opens NAME on it (IACTION: opn above); returns the
    // unit or 0. An open that fails is reported through say (tag "iOpenFile",
    // severity "W", code "#" and the file name, so that it is shown with its
    // logical name, text "error status " and the system's error number) and
    // frees the unit; when no unit is free, 0 comes back without a message.
    // Status: kOld needs an existing file; kNew creates the file and fails when
    // it exists already (EEXIST), so no open ever overwrites a file (the new
    // file is written under a temporary name until ifreelun, see there);
    // kUnknown opens an existing file or creates a missing one; kScratch
    // creates a new file as kNew does and marks the unit so that freeing it
    // deletes the file. Access: sequential by default; kDirect with IRECL > 0
    // gives direct access with records of IRECL 4-byte words (bytes with
    // kReclBytes), IRECL <= 0 falls back to sequential; kAppend positions at
    // the end. kUnformatted opens in binary mode (direct access always does).
    // Existing files are opened for reading and writing when allowed, else for
    // reading only. A directory cannot be opened (EISDIR).
    int iopenfile(int iaction, std::string_view name, int irecl);

  private:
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
    Slot* slot(int iu);
    const Slot* slot(int iu) const;
    std::string close_slot(Slot& s, bool remove, bool keep);
    static void release(Slot& s);

    std::array<Slot, kLastLun - kFirstLun + 1> slots_;
    // The files this run created: a failed append to one of them leaves an
    // incomplete product, which is removed; other files are never removed.
    std::set<std::string> created_;
    std::fstream closed_;
};

// Decompresses FILE when its name ends in ".gz" into a new file of the
// directory named by the logical TEMP ("/tmp" when it is not defined), named
// "_tmp_", six unpredictable characters, "_" and FILE's name without
// directory and ".gz"; it is created exclusively, readable by its owner only,
// and never written through a link. UNZIPPED receives the copy's name.
// Returns 1 for a ".gz" name, else 0 with UNZIPPED = FILE. A file that cannot
// be opened, is not gzip data, or is damaged or cut short leaves no copy and
// an empty UNZIPPED, and is reported through say (tag "iOSGunzip", severity
// "W", code "#" and FILE, text "decompression failed: " and the reason).
int iosgunzip(std::string_view file, std::string& unzipped);

} // namespace hv::util
