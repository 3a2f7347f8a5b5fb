// Progress lines on the console: plain text lines and
// free-format lines (the items in order, separated by blanks, numbers in a
// general form, logicals as T and F).
#pragma once

#include "util/say.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hv::util {

std::string free_item(std::string_view s);
inline std::string free_item(const char* s) { return free_item(std::string_view(s)); }
inline std::string free_item(const std::string& s) { return free_item(std::string_view(s)); }
std::string free_item(bool b);
std::string free_item(std::int32_t i);
std::string free_item(float x);
std::string free_item(double x);

// One line of text.
void putline(std::string_view text);

// A free-format line of ITEMS.
template <class... T> void freeline(const T&... items) {
    std::string line;
    auto add = [&line](const std::string& item) {
        if (!line.empty()) line += ' ';
        line += item;
    };
    (add(free_item(items)), ...);
    putline(line);
}

} // namespace hv::util
