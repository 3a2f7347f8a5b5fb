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
#include <memory>
#include <string>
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

// Two days in June 2000 without noise, through the program's own model: the
// model values are the observations.
inline const Generated& noiseless_june() {
    static const std::unique_ptr<Generated> g =
        generate_into_temp({"--dates", "2000-06-20", "2000-06-21", "--scenario", "steady",
                            "--noise", "0", "--forward", "program"});
    return *g;
}

// Runs helvox-synth with ARGS.
inline ToolRun run_synth(const std::vector<std::string>& args) {
    return run_tool(SYNTH_BINARY, args);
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
