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

// In a death-test child: prompts and messages to stderr, answers from TEXT.
inline void dialogue_to_stderr(std::istringstream& in) {
    hv::util::set_console_out(&std::cerr);
    hv::console::set_console_in(&in);
}

} // namespace hv::testing
