// The bad value: invalid or missing numbers are marked by a sentinel of their
// type instead of a separate mask. An element is bad exactly when it compares
// equal to the sentinel; a NaN is not bad.
#pragma once

#include <bit>
#include <cstdint>

namespace hv::util {

namespace detail {
// The sentinels (bit patterns 0xFEFFFFFF and 0xFFDFFFFFFFFFFFFF), fixed for
// every run. They are finite and very negative, so a minimum over data that
// still holds bad elements is itself bad.
inline constexpr float currentbad_r4 = std::bit_cast<float>(std::uint32_t{0xFEFFFFFFu});
inline constexpr double currentbad_r8 = std::bit_cast<double>(std::uint64_t{0xFFDFFFFFFFFFFFFFull});
} // namespace detail

inline float badr4() { return detail::currentbad_r4; }
inline double badr8() { return detail::currentbad_r8; }
// Not INT32_MIN: -2147483647 keeps its negation representable.
inline constexpr std::int32_t badi4() { return -2147483647; }

} // namespace hv::util
