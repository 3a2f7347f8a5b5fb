// Small helpers for tests that touch files and the environment: a private
// temporary directory removed afterwards, and environment variables and the
// working directory restored when the test ends.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "util/say.h"
#include "util/units.h"

#include <sstream>

namespace hv::testing {

// Captures what say() and the prompts write while it lives.
struct Capture {
    std::ostringstream out;
    std::ostream* const before = &hv::util::console_out(); // restored at the end, so captures nest
    Capture() { hv::util::set_console_out(&out); }
    ~Capture() { hv::util::set_console_out(before); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string text() const { return out.str(); }
    // The output so far, cleared.
    std::string take() {
        std::string s = out.str();
        out.str("");
        return s;
    }
};

// Runs BODY with the console captured and checks that it ends the run: a Stop
// with STATUS, after writing a text in which PATTERN (a regular expression with
// the syntax of gtest's own, searched anywhere in the text; "^" and "$" anchor
// at its start and end) is found. Use as
//   EXPECT_TRUE(stops_with([&] { say("T", "E", "C", "x"); }, 2, "^%T-E-C, x\n$"));
template <class Body>
::testing::AssertionResult stops_with(Body&& body, int status, const std::string& pattern) {
    Capture capture;
    std::optional<int> stopped;
    try {
        body();
    } catch (const hv::util::Stop& stop) {
        stopped = stop.status;
    }
    const std::string text = capture.text();
    if (!stopped) return ::testing::AssertionFailure() << "the run went on; it wrote\n" << text;
    if (*stopped != status)
        return ::testing::AssertionFailure()
               << "the run ended with status " << *stopped << ", not " << status << "; it wrote\n"
               << text;
    if (!::testing::Value(text, ::testing::ContainsRegex(pattern)))
        return ::testing::AssertionFailure()
               << "the run ended with status " << status << ", but its text\n"
               << text << "does not match \"" << pattern << '"';
    return ::testing::AssertionSuccess();
}

// As above, for a body that writes through UNITS: when it stops, the units
// are closed as the program's main closes them (Units::close_at_stop), and
// STATUS is checked against the status the run then ends with.
template <class Body>
::testing::AssertionResult stops_with(hv::util::Units& units, Body&& body, int status,
                                      const std::string& pattern) {
    return stops_with(
        [&] {
            try {
                body();
            } catch (const hv::util::Stop& stop) {
                throw hv::util::Stop{units.close_at_stop(stop.status)};
            }
        },
        status, pattern);
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "helvox_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    // Writes TEXT into the file REL (parent directories made as needed).
    std::string write(const std::string& rel, const std::string& text) const {
        const auto full = *this / rel;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }
    std::string mkdir(const std::string& rel) const {
        const auto full = *this / rel;
        std::filesystem::create_directories(full);
        return full;
    }

  private:
    std::string path_;
};

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A command-line tool run as a child process: exit status (-1 when it did not
// exit normally), standard output and standard error.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs PROG with ARGS; its standard output and error go to temporary files.
inline ToolRun run_tool(const std::string& prog, const std::vector<std::string>& args) {
    TempDir tmp;
    const std::string out_name = tmp / "out", err_name = tmp / "err";
    const int out_fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    if (out_fd < 0 || err_fd < 0) return run;
    std::string path = prog;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{path.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(out_fd);
    close(err_fd);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = read_file(out_name);
    run.err = read_file(err_name);
    return run;
}

// Sets (or with nullptr unsets) environment variables and restores them.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    void set(const std::string& name, const std::string& value) { set(name, value.c_str()); }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Changes the working directory for the lifetime of the object.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::filesystem::path old_;
};

} // namespace hv::testing
