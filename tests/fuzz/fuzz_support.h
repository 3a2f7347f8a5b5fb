// Shared by the fuzz targets: every input runs as a small run of its own in one
// long-lived process. An orderly stop (say with E or F, a direct stop) throws
// util::Stop, which ends only the run of that input: a refused input, not a
// crash. Messages go nowhere; the input is written to a file of a private
// directory that the readers open by name.
#pragma once

#include "util/say.h"
#include "util/units.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unistd.h>

namespace hv::fuzz {

// A stream that takes every message and keeps none of them.
inline std::ostream& discard() {
    static std::ostream sink(nullptr);
    return sink;
}

// The private directory of this process, made on first use and removed at exit;
// also the $TEMP of the run, so that decompressed copies land there.
inline const char* workdir() {
    static char dir[4096] = "";
    if (dir[0] == '\0') {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "helvox_fuzz_XXXXXX").string();
        if (pattern.size() >= sizeof dir)
            throw std::runtime_error("temporary directory name too long");
        pattern.copy(dir, pattern.size());
        if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
        setenv("TEMP", dir, 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(workdir(), ec);
        });
    }
    return dir;
}

// Installs the message sink; called once per process.
inline void setup() {
    util::set_console_out(&discard());
    workdir();
}

// Writes SIZE bytes at DATA into the file NAME of the private directory
// (replacing what an earlier input left there) and returns its full name.
inline std::string put_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string full = std::string(workdir()) + "/" + name;
    std::ofstream(full, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return full;
}

// Runs BODY as one run, with units of its own when it takes them: a stop
// ends it quietly, and the units it left open are closed with the run, so
// the next input starts from the same state.
template <class Body> void run(Body&& body) {
    util::Units units;
    try {
        if constexpr (std::is_invocable_v<Body&, util::Units&>)
            body(units);
        else
            body();
    } catch (const util::Stop&) {
    }
}

} // namespace hv::fuzz
