/*
 * Specializes fnd::ValueTraits for the three structs. Point and Size share one template that
 * reaches its two fields through member pointers and takes the key names from the specialization
 * deriving from it, so they differ only in constants. EdgeInsets has four fields and spells the
 * same operations out by hand. In all three, encode, decode and properties use the same keys, so
 * changing a key also changes what existing archives must contain.
 */
#pragma once

// Points, sizes and edge insets as platform objects, so that key-value coding and observation can carry them.

#include "foundation/Boxed.h"
#include "ui/Geometry.h"

#include <string>

namespace ui::detail {

// A value of two numbers under two keys (CRTP: Traits names the keys).
template <class T, double T::*First, double T::*Second, class Traits> struct TwoNumberTraits {
    // The multiplier makes order count: field hashes 2 and 3 give 2 * 31 + 3 = 65, the swapped
    // pair 3 * 31 + 2 = 95.
    static std::size_t hash(const T& value) {
        return fnd::detail::hashDouble(value.*First) * 31 + fnd::detail::hashDouble(value.*Second);
    }
    // Defined further down, where describeTwoNumbers is already declared.
    static std::string description(const T& value);
    static void encode(const T& value, fnd::KeyedArchiver& coder) {
        coder.encodeDouble(Traits::firstKey, value.*First);
        coder.encodeDouble(Traits::secondKey, value.*Second);
    }
    static std::optional<T> decode(fnd::KeyedUnarchiver& coder) {
        // The optional is filled on every path, so this never reports a failed decode through it.
        T value;
        value.*First = coder.decodeDouble(Traits::firstKey);
        value.*Second = coder.decodeDouble(Traits::secondKey);
        return value;
    }
    static void properties(fnd::ClassBuilder<fnd::Boxed<T>>& builder) {
        builder.readOnly(std::string(Traits::firstKey), [](const fnd::Boxed<T>& b) { return b.value().*First; })
            .readOnly(std::string(Traits::secondKey), [](const fnd::Boxed<T>& b) { return b.value().*Second; });
    }
};

std::string describeTwoNumbers(double first, double second);
std::string describeEdgeInsets(const EdgeInsets& insets);

template <class T, double T::*First, double T::*Second, class Traits>
std::string TwoNumberTraits<T, First, Second, Traits>::description(const T& value) {
    return describeTwoNumbers(value.*First, value.*Second);
}

} // namespace ui::detail

namespace fnd {

// "{x, y}"; key-value coding reads "x" and "y".
template <>
struct ValueTraits<ui::Point>
    : ui::detail::TwoNumberTraits<ui::Point, &ui::Point::x, &ui::Point::y, ValueTraits<ui::Point>> {
    static constexpr std::string_view className = "Point";
    // The base can read these constants although it is instantiated first: its member functions
    // are instantiated only when used, after this class is complete.
    static constexpr std::string_view firstKey = "x";
    static constexpr std::string_view secondKey = "y";
};

// "{width, height}"; key-value coding reads "width" and "height".
template <>
struct ValueTraits<ui::Size>
    : ui::detail::TwoNumberTraits<ui::Size, &ui::Size::width, &ui::Size::height, ValueTraits<ui::Size>> {
    static constexpr std::string_view className = "Size";
    static constexpr std::string_view firstKey = "width";
    static constexpr std::string_view secondKey = "height";
};

// "{top, left, bottom, right}"; archives and key-value coding use "top", "left", "bottom" and "right".
template <> struct ValueTraits<ui::EdgeInsets> {
    static constexpr std::string_view className = "EdgeInsets";
    static std::size_t hash(const ui::EdgeInsets& value) {
        std::size_t hash = 0;
        // Folds the sides in a fixed order, so a side's place matters: side hashes 1, 0, 0, 0 give
        // 31 * 31 * 31 = 29791, while 0, 0, 0, 1 give 1.
        for (double side : {value.top, value.left, value.bottom, value.right}) {
            hash = hash * 31 + detail::hashDouble(side);
        }
        return hash;
    }
    static std::string description(const ui::EdgeInsets& value) { return ui::detail::describeEdgeInsets(value); }
    static void encode(const ui::EdgeInsets& value, KeyedArchiver& coder) {
        coder.encodeDouble("top", value.top);
        coder.encodeDouble("left", value.left);
        coder.encodeDouble("bottom", value.bottom);
        coder.encodeDouble("right", value.right);
    }
    static std::optional<ui::EdgeInsets> decode(KeyedUnarchiver& coder) {
        // The values are positional and must follow the order in which the struct declares its
        // fields.
        return ui::EdgeInsets{coder.decodeDouble("top"), coder.decodeDouble("left"), coder.decodeDouble("bottom"),
                              coder.decodeDouble("right")};
    }
    static void properties(ClassBuilder<Boxed<ui::EdgeInsets>>& builder) {
        builder.readOnly("top", [](const Boxed<ui::EdgeInsets>& b) { return b.value().top; })
            .readOnly("left", [](const Boxed<ui::EdgeInsets>& b) { return b.value().left; })
            .readOnly("bottom", [](const Boxed<ui::EdgeInsets>& b) { return b.value().bottom; })
            .readOnly("right", [](const Boxed<ui::EdgeInsets>& b) { return b.value().right; });
    }
};

} // namespace fnd
