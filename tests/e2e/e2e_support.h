// Shared set-up of the end-to-end suites: the program with the fixtures of
// tests/data/e2e as its data directory ($DAT) and the ACE level 0 file on its
// command line, and small helpers over its output.
#pragma once

#include "helvox_run.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace hv::e2e {

class E2E : public ::testing::Test {
  protected:
    void SetUp() override {
        helvox.setenv("DAT", "<DATA>");
        helvox.args({"ace=<DATA>/insitu/acesw_????.hravg"});
    }
    Helvox helvox;
};

// A run whose products are looked at: the files it wrote and their lines.
class ProductRun : public E2E {
  protected:
    // The names in the run's directory that begin with PREFIX, sorted.
    std::vector<std::string> files(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(helvox.scratch())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> lines(const std::string& name) const {
        std::istringstream in(slurp(helvox.scratch() + "/" + name));
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The questions asked, in order.
inline std::vector<std::string> questions(const std::string& out) {
    std::vector<std::string> q;
    for (const auto& p : prompts(out)) q.push_back(p.question);
    return q;
}

inline bool asked(const std::string& out, const std::string& question) {
    const auto q = questions(out);
    return std::find(q.begin(), q.end(), question) != q.end();
}

// The prompt that follows the first one asking QUESTION (empty when none).
inline Prompt after(const std::string& out, const std::string& question) {
    const auto list = prompts(out);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i].question == question) return list[i + 1];
    return {};
}

// The first prompt asking QUESTION (empty when none).
inline Prompt find_prompt(const std::string& out, const std::string& question) {
    for (const auto& p : prompts(out))
        if (p.question == question) return p;
    return {};
}

} // namespace hv::e2e
