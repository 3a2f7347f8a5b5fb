// The Carrington form of a time in the field-map messages: the true rotation
// as 4 digits and the fraction of the rotation as "." and 4 decimals
// ("1964.2500"), 9 characters.
#pragma once

#include <string>
#include <string_view>

namespace hv::bfield {

// ICAR + XC in Carrington form; XC is table-relative. A fraction that rounds up
// to a whole rotation is written as the next rotation with ".0000".
std::string cxcvarformat(int icar, float xc);

// The pieces of a message text joined.
template <class... Pieces> std::string joined(const Pieces&... pieces) {
    std::string text;
    ((text += std::string_view(pieces)), ...);
    return text;
}

} // namespace hv::bfield
