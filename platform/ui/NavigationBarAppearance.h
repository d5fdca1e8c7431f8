/*
 * Holds the look of a bar as plain data that can be copied and compared. The configure methods set
 * the background kind together with its colours and images, while the setters change one field
 * each and leave the kind alone. A preset overwrites colours set before it, so call the preset
 * first and adjust afterwards.
 */
#pragma once

#include "ui/AttributedString.h"
#include "ui/Color.h"
#include "ui/Image.h"

#include <memory>
#include <optional>

namespace ui {

// How a navigation bar's background, shadow and titles look. A value: screens and bars keep their own copies.
class NavigationBarAppearance {
public:
    enum class Background { default_, opaque, transparent };

    // The system's translucent look.
    NavigationBarAppearance() = default;

    // Also sets the separator shadow colour, which a newly constructed value lacks, so the two
    // compare unequal.
    void configureWithDefaultBackground();
    // A solid system background with a hairline shadow.
    void configureWithOpaqueBackground();
    // No background and no shadow.
    void configureWithTransparentBackground();
    Background background() const { return background_; }

    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color) { shadowColor_ = std::move(color); }
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }

    const TextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(TextAttributes attributes) { titleTextAttributes_ = std::move(attributes); }
    const TextAttributes& largeTitleTextAttributes() const { return largeTitleTextAttributes_; }
    void setLargeTitleTextAttributes(TextAttributes attributes) { largeTitleTextAttributes_ = std::move(attributes); }

    // Images compare by pointer: copies of one appearance share theirs and are equal, but two
    // separately created images differ even with the same picture.
    bool operator==(const NavigationBarAppearance&) const = default;

private:
    Background background_ = Background::default_;
    std::optional<Color> backgroundColor_;
    std::shared_ptr<Image> backgroundImage_;
    std::optional<Color> shadowColor_;
    std::shared_ptr<Image> shadowImage_;
    TextAttributes titleTextAttributes_;
    TextAttributes largeTitleTextAttributes_;
};

} // namespace ui
