#pragma once

// Bezier paths as values of platform objects, so that models can hold, compare and archive drawn strokes.

#include "foundation/Boxed.h"
#include "ui/BezierPath.h"

#include <memory>

namespace fnd {

// Two paths are equal when they have the same elements and the same stroke settings, so a copy or a path that
// went through an archive equals the one it came from. Archives hold the elements as one list of numbers (each
// element's type, then its points' coordinates) beside the stroke settings.
template <> struct ValueTraits<std::shared_ptr<ui::BezierPath>> {
    static constexpr std::string_view className = "BezierPath";
    static bool equal(const std::shared_ptr<ui::BezierPath>& a, const std::shared_ptr<ui::BezierPath>& b);
    static std::size_t hash(const std::shared_ptr<ui::BezierPath>& value);
    static std::string description(const std::shared_ptr<ui::BezierPath>& value);
    static void encode(const std::shared_ptr<ui::BezierPath>& value, KeyedArchiver& coder);
    // Nothing for a list of elements that does not read as a path.
    static std::optional<std::shared_ptr<ui::BezierPath>> decode(KeyedUnarchiver& coder);
};

} // namespace fnd

namespace ui {

using BezierPathObject = fnd::Boxed<std::shared_ptr<BezierPath>>;

} // namespace ui
