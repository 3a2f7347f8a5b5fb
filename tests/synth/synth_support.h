// Shared by the generator's tests: the program's Carrington clock, small data
// sets generated once per test program, and a run of the helvox-synth binary
// as a child process.
#pragma once

#include "synth/clock.h"
#include "synth/generate.h"
#include "synth/options.h"
#include "util/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hv::testing {

inline const synth::Clock& synth_clock() {
    static const synth::Clock clock = [] {
        Capture quiet;
        return synth::make_clock();
    }();
    return clock;
}

// Options from command-line words, which must parse.
inline synth::Options synth_options(const std::vector<std::string>& words) {
    std::vector<std::string_view> args(words.begin(), words.end());
    synth::Options opt;
    std::string error;
    EXPECT_EQ(synth::parse_options(args, synth_clock(), opt, error), synth::Parsed::Run) << error;
    return opt;
}

// A data set generated into its own temporary directory.
struct Generated {
    TempDir dir;
    synth::Options opt;
    synth::DataSet ds;
    std::string log; // what the program's routines reported
    int status = -1;
    std::string error;
    std::string file(const std::string& rel) const { return read_file(dir / rel); }
};

inline std::unique_ptr<Generated> generate_into_temp(std::vector<std::string> words) {
    auto g = std::make_unique<Generated>();
    words.push_back("--out");
    words.push_back(g->dir.path());
    g->opt = synth_options(words);
    Capture capture;
    g->status = synth::generate(g->opt, synth_clock(), g->ds, g->error);
    g->log = capture.text();
    return g;
}

// Two days in June 2000 without noise: the model values are the observations.
inline const Generated& noiseless_june() {
    static const std::unique_ptr<Generated> g = generate_into_temp(
        {"--dates", "2000-06-20", "2000-06-21", "--scenario", "steady", "--noise", "0"});
    return *g;
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs helvox-synth with ARGS; its standard output and error go to temporary files.
inline ToolRun run_synth(const std::vector<std::string>& args) {
    TempDir tmp;
    const std::string out_name = tmp / "out", err_name = tmp / "err";
    const int out_fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    if (out_fd < 0 || err_fd < 0) return run;
    std::string prog = SYNTH_BINARY;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{prog.data()};
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execv(prog.c_str(), argv.data());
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

// The lines of TEXT.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace hv::testing
