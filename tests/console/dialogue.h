// A dialogue fed from a string: answers come from an istringstream, prompts
// and messages go to an ostringstream, both restored when the test ends.
#pragma once

#include "console/prompts.h"
#include "util/say.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace hv::testing {

class Dialogue : public ::testing::Test {
  protected:
    void SetUp() override { hv::util::set_console_out(&out_); }
    void TearDown() override {
        hv::console::set_console_in(nullptr);
        hv::util::set_console_out(nullptr);
    }
    // Feeds ANSWERS (one line each) to the next questions.
    void answers(const std::string& text) {
        in_.str(text);
        in_.clear();
        hv::console::set_console_in(&in_);
    }
    std::string output() const { return out_.str(); }
    void clear_output() { out_.str(""); }

  private:
    std::istringstream in_;
    std::ostringstream out_;
};

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Answers come from IN while the object lives, from standard input again after.
class ScopedAnswers {
  public:
    explicit ScopedAnswers(std::istream& in) { hv::console::set_console_in(&in); }
    ~ScopedAnswers() { hv::console::set_console_in(nullptr); }
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;
};

} // namespace hv::testing
