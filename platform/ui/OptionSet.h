#pragma once

#include <type_traits>

namespace ui {

// Bit-flag enumerations: specialise this for an `enum class` to give it |, &, ^ and ~ and `contains`.
template <class E> struct IsOptionSet : std::false_type {};

template <class E>
concept OptionSet = std::is_enum_v<E> && IsOptionSet<E>::value;

template <OptionSet E> constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <OptionSet E> constexpr E operator&(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <OptionSet E> constexpr E operator~(E a) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(~static_cast<U>(a));
}
template <OptionSet E> constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}
// Whether every flag of `flags` is in `set` (an empty `flags` is always contained).
template <OptionSet E> constexpr bool contains(E set, E flags) {
    return (set & flags) == flags;
}

} // namespace ui
