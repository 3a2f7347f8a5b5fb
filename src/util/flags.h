// Enum classes whose enumerators are bits that combine with "|": a routine's
// options that can be asked for together. An enum opts in by declaring
// `constexpr bool enable_flags(E) { return true; }` beside itself.
#pragma once

#include <concepts>
#include <type_traits>

namespace hv::util {

template <class E>
concept FlagSet = std::is_enum_v<E> && requires(E e) {
    { enable_flags(e) } -> std::same_as<bool>;
};

template <FlagSet E> constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

// True when every flag of FLAGS is set in MODE.
template <FlagSet E> constexpr bool has(E mode, E flags) {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(mode) & static_cast<U>(flags)) == static_cast<U>(flags);
}

} // namespace hv::util
