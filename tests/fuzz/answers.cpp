// The dialogue's prompt routines. The first byte of the input chooses the
// routine (yes/no, integer, 4-byte and 8-byte real, named option, text); the
// first line is the question with its modifiers (default, range and stop
// value, option numbering, keywords), the later lines are the answers. The
// routine is asked again and again until the answers run out, each time with
// the previous answer as its default, as the dialogue asks a question twice.
#include "fuzz_support.h"

#include "console/prompts.h"
#include "util/text.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

// The text keywords that look files and directories up; the dialogue's own
// questions with them are not driven by outside input.
bool touches_files(std::string_view q) {
    for (std::string_view k : {"$FILE", "$file", "$DIR", "$dir", "$PARSE", "$parse"})
        if (q.find(k) != std::string_view::npos) return true;
    return false;
}

// The numbering of named options: the program's own questions number them
// from 0 or 1; a first number near the end of the integer range would number
// the later options past it.
bool sane_numbering(std::string_view q) {
    const auto dollar = q.find('$');
    if (dollar == std::string_view::npos) return true;
    for (const auto& n : hv::util::scan_numbers(q.substr(dollar + 1)))
        if (!(std::fabs(n.value) < 1.0e6)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv::fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hv::console;
    if (size < 1) return 0;
    const int pick = data[0] % 6;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto eol = input.find('\n');
    const std::string question(input.substr(0, eol));
    if (pick == 5 && touches_files(question)) return 0;
    if (pick == 4 && !sane_numbering(question)) return 0;
    std::istringstream answers(eol == std::string_view::npos ? std::string()
                                                             : std::string(input.substr(eol + 1)));
    set_console_in(&answers);

    bool yn = false;
    std::int32_t i4 = 3;
    float r4 = 1.5f;
    double r8 = -2.25;
    std::int32_t choice = 1;
    std::string text = "default";
    hv::fuzz::run([&] {
        for (;;) {
            switch (pick) {
            case 0: askyn(question, yn); break;
            case 1: aski4(question, i4); break;
            case 2: askr4(question, r4); break;
            case 3: askr8(question, r8); break;
            case 4: askwhat(question, choice); break;
            default: askchar(question, text); break;
            }
        }
    });
    set_console_in(nullptr);
    return 0;
}
