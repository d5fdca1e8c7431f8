#pragma once

// Images as values of platform objects, so that models can hold, compare and archive them.

#include "foundation/Boxed.h"
#include "ui/Image.h"

#include <memory>

namespace fnd {

// Two images are equal when they show the same pixels at the same scale and orientation, so an image that went
// through an archive equals the one it came from. Archives hold the bitmap as PNG with its scale and orientation;
// animation frames are not kept.
template <> struct ValueTraits<std::shared_ptr<ui::Image>> {
    static constexpr std::string_view className = "Image";
    static bool equal(const std::shared_ptr<ui::Image>& a, const std::shared_ptr<ui::Image>& b);
    static std::size_t hash(const std::shared_ptr<ui::Image>& value);
    static std::string description(const std::shared_ptr<ui::Image>& value);
    static void encode(const std::shared_ptr<ui::Image>& value, KeyedArchiver& coder);
    static std::optional<std::shared_ptr<ui::Image>> decode(KeyedUnarchiver& coder);
};

} // namespace fnd
