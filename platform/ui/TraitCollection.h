#pragma once

#include "ui/Geometry.h"

namespace ui {

enum class UserInterfaceStyle { unspecified, light, dark };
enum class UserInterfaceSizeClass { unspecified, compact, regular };
enum class UserInterfaceIdiom { unspecified, phone, pad };
enum class ForceTouchCapability { unknown, unavailable, available };
// Elevated: content that stands above the screen below it (a sheet, a popover); dark backgrounds lighten there.
enum class UserInterfaceLevel { unspecified, base, elevated };

// The user's text size, smallest to largest; the last five are the accessibility sizes.
enum class ContentSizeCategory {
    extraSmall,
    small,
    medium,
    large,
    extraLarge,
    extraExtraLarge,
    extraExtraExtraLarge,
    accessibilityMedium,
    accessibilityLarge,
    accessibilityExtraLarge,
    accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge,
};

inline constexpr int contentSizeCategoryCount = 12;

inline bool isAccessibilityCategory(ContentSizeCategory category) {
    return category >= ContentSizeCategory::accessibilityMedium;
}

// The environment that colours, fonts and images are resolved against.
struct TraitCollection {
    UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::light;
    UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::compact;
    UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::regular;
    UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
    ContentSizeCategory preferredContentSizeCategory = ContentSizeCategory::large;
    LayoutDirection layoutDirection = LayoutDirection::leftToRight;
    double displayScale = 3.0;
    ForceTouchCapability forceTouchCapability = ForceTouchCapability::unavailable;
    UserInterfaceLevel userInterfaceLevel = UserInterfaceLevel::base;

    bool operator==(const TraitCollection&) const = default;

    // The process-wide current trait collection (a phone in light appearance at the default text size until set).
    static TraitCollection current();
    static void setCurrent(const TraitCollection& traits);
};

// Makes a trait collection current for a scope and puts the previous one back at its end (tests and drawing code).
class ScopedTraitCollection {
public:
    explicit ScopedTraitCollection(const TraitCollection& traits) : previous_(TraitCollection::current()) {
        TraitCollection::setCurrent(traits);
    }
    ~ScopedTraitCollection() { TraitCollection::setCurrent(previous_); }
    ScopedTraitCollection(const ScopedTraitCollection&) = delete;
    ScopedTraitCollection& operator=(const ScopedTraitCollection&) = delete;

private:
    TraitCollection previous_;
};

} // namespace ui
