// The pieces of a field-map message text joined into one string.
#pragma once

#include <string>
#include <string_view>

namespace hv::bfield {

template <class... Pieces> std::string joined(const Pieces&... pieces) {
    std::string text;
    ((text += std::string_view(pieces)), ...);
    return text;
}

} // namespace hv::bfield
