/*
 * Checks the default theme built from a tint, the shared current theme, and the access to theme
 * properties by key. Two tables of getters split the colours into those that follow the tint and
 * those taken from the system palette, and the tests walk them through member pointers. The
 * current theme is state shared by the whole process, so a test that changes it must put the old
 * one back. Colours are compared either as objects or as the RGBA values they resolve to under the
 * appearance in force.
 */
#include "Configuration/Theme.h"
#include "foundation/Number.h"
#include "support/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

using brivant::Theme;
using ui::Color;

namespace {

using ColorGetter = const Color& (Theme::*)() const;

// Ties a getter to the colour it should return; the name serves only to label a failure.
struct Expected {
    const char* name;
    ColorGetter getter;
    Color color;
};

// Everything of the default theme but the tint and the primary button text.
std::vector<Expected> paletteProperties() {
    // Sixteen colours. With the four tint properties and the primary button text they make up the
    // 21 colours of a theme.
    return {
        {"primaryNavBarBackgroundColor", &Theme::primaryNavBarBackgroundColor, Color::systemBackground()},
        {"primaryNavBarTitleColor", &Theme::primaryNavBarTitleColor, Color::label()},
        {"primaryNavBarShadowColor", &Theme::primaryNavBarShadowColor, Color::clear()},
        {"primaryBackgroundColor", &Theme::primaryBackgroundColor, Color::systemBackground()},
        {"marginBackgroundColor", &Theme::marginBackgroundColor, Color::systemGray5()},
        {"imagePlaceholderBackgroundColor", &Theme::imagePlaceholderBackgroundColor, Color::tertiarySystemFill()},
        {"primaryTextColor", &Theme::primaryTextColor, Color::label()},
        {"secondaryTextColor", &Theme::secondaryTextColor, Color::secondaryLabel()},
        {"warningTextColor", &Theme::warningTextColor, Color::systemRed()},
        {"destructiveButtonColor", &Theme::destructiveButtonColor, Color::systemRed()},
        {"destructiveButtonTextColor", &Theme::destructiveButtonTextColor, Color::white()},
        {"groupedNavBarBackgroundColor", &Theme::groupedNavBarBackgroundColor, Color::systemGroupedBackground()},
        {"groupedNavBarTitleColor", &Theme::groupedNavBarTitleColor, Color::label()},
        {"groupedNavBarShadowColor", &Theme::groupedNavBarShadowColor, Color::clear()},
        {"groupedBackgroundColor", &Theme::groupedBackgroundColor, Color::systemGroupedBackground()},
        {"groupedCellBackgroundColor", &Theme::groupedCellBackgroundColor, Color::secondarySystemGroupedBackground()},
    };
}

const ColorGetter tintProperties[] = {&Theme::primaryTintColor, &Theme::primaryNavBarTintColor,
                                      &Theme::primaryButtonColor, &Theme::groupedNavBarTintColor};

// Sets the style alone and leaves the other traits at their defaults.
ui::TraitCollection traits(ui::UserInterfaceStyle style) {
    ui::TraitCollection collection;
    collection.userInterfaceStyle = style;
    return collection;
}

} // namespace

// Must stay the first use of the current theme in this file when the tests share a process.
TEST(CurrentTheme, StartsAsTheDefaultThemeForSystemBlueCreatedOnce) {
    auto first = Theme::current();
    ASSERT_NE(first, nullptr);
    // The same pointer again shows that the theme is kept between calls, not built for each one.
    EXPECT_EQ(Theme::current(), first);
    for (ColorGetter getter : tintProperties) {
        // The outer parentheses are required: a call binds tighter than the member pointer
        // operator, so without them the getter itself would be called.
        EXPECT_EQ((*first.*getter)(), Color::systemBlue());
    }
    EXPECT_EQ(first->buttonBorderWidth(), 1.0);
    EXPECT_EQ(first->buttonCornerRadius(), 14.0);
    EXPECT_EQ(first->primaryButtonTextColor(), Color::white());
}

TEST(CurrentTheme, HoldsWhatWasLastAssigned) {
    // Held so that the last assignment can restore it for the other tests. The checks in between
    // are non-fatal, so a failed one does not skip the restoring.
    auto previous = Theme::current();
    auto red = Theme::defaultTheme(Color::rgba(1, 0, 0));
    Theme::setCurrent(red);
    EXPECT_EQ(Theme::current(), red);
    Theme::setCurrent(nullptr);
    // Assigning null leaves the current theme as it was, so red is still in place.
    EXPECT_EQ(Theme::current(), red);
    Theme::setCurrent(previous);
    EXPECT_EQ(Theme::current(), previous);
}

TEST(DefaultTheme, UsesTheTintForFourPropertiesAndTheSystemPaletteElsewhere) {
    Color tint = Color::rgba(0.2, 0.4, 0.6);
    auto theme = Theme::defaultTheme(tint);
    for (ColorGetter getter : tintProperties) {
        EXPECT_EQ((*theme.*getter)(), tint);
    }
    for (const auto& expected : paletteProperties()) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ((*theme.*expected.getter)(), expected.color);
    }
    EXPECT_EQ(theme->buttonBorderWidth(), 1.0);
    EXPECT_EQ(theme->buttonCornerRadius(), 14.0);
}

TEST(DefaultTheme, PrimaryButtonTextIsBlackOnlyForATintThatIsNoDarkBackground) {
    // Yellow does not count as a dark background and gets black text; pure red does, and gets
    // white.
    EXPECT_EQ(Theme::defaultTheme(Color::rgba(1, 1, 0))->primaryButtonTextColor(), Color::black());
    EXPECT_EQ(Theme::defaultTheme(Color::rgba(1, 0, 0))->primaryButtonTextColor(), Color::white());
}

// Builds the same dynamic tint under both appearances and reads each theme under the other one.
// Background and tint follow the appearance at the time of reading, while the button text stays as
// chosen at the time of building.
TEST(DefaultTheme, FollowsTheAppearanceButFixesTheButtonTextWhenBuilt) {
    // Yellow in light appearance, navy in dark.
    Color tint = Color::dynamic(Color::rgba(1, 1, 0), Color::rgba(0, 0, 0.5));
    // Relies on light being the appearance in force outside the scope below.
    std::shared_ptr<Theme> builtInLight = Theme::defaultTheme(tint);
    std::shared_ptr<Theme> builtInDark;
    {
        // Dark applies until the end of this block, so the theme must be built and the first
        // readings taken inside it.
        ui::ScopedTraitCollection dark(traits(ui::UserInterfaceStyle::dark));
        builtInDark = Theme::defaultTheme(tint);
        // Still black, although the tint now resolves to navy: the choice was made while it was
        // yellow.
        EXPECT_EQ(builtInLight->primaryButtonTextColor(), Color::black());
        EXPECT_EQ(builtInDark->primaryButtonTextColor(), Color::white());
        EXPECT_EQ(builtInLight->primaryBackgroundColor().getRGBA(), (Color::RGBA{0, 0, 0, 1}));
        EXPECT_EQ(builtInLight->primaryTintColor().getRGBA(), (Color::RGBA{0, 0, 0.5, 1}));
    }
    // The scope has ended, so the theme built in dark now resolves to the light values: a white
    // background and a yellow tint.
    EXPECT_EQ(builtInDark->primaryBackgroundColor().getRGBA(), (Color::RGBA{1, 1, 1, 1}));
    EXPECT_EQ(builtInDark->primaryTintColor().getRGBA(), (Color::RGBA{1, 1, 0, 1}));
    EXPECT_EQ(builtInDark->primaryButtonTextColor(), Color::white());
}

TEST(ThemeClass, IsReachedByItsRuntimeNameAndAnswersItsPropertiesByKey) {
    const fnd::Class* cls = fnd::Class::named("BVTheme");
    ASSERT_NE(cls, nullptr);
    auto theme = Theme::defaultTheme(Color::rgba(0.2, 0.4, 0.6));
    EXPECT_TRUE(theme->isKindOf(*cls));

    // By key, a colour arrives boxed and a metric as a number object. The casts give null for any
    // other type, hence the fatal checks before use.
    auto tint = std::dynamic_pointer_cast<fnd::Boxed<Color>>(theme->valueForKey("primaryTintColor"));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->value(), Color::rgba(0.2, 0.4, 0.6));
    auto radius = std::dynamic_pointer_cast<fnd::Number>(theme->valueForKey("buttonCornerRadius"));
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->doubleValue(), 14.0);
    // The 21 colours plus the border width and the corner radius; a new theme property changes
    // this figure.
    EXPECT_EQ(cls->properties().size(), 23u);
}

TEST(ThemeClass, ColoursKeepTheirLightAndDarkValuesThroughAnArchive) {
    struct Case {
        const char* name;
        Color color;
    };
    // The fixed colour has an alpha of 0.5, so losing the alpha would show. The dynamic one is
    // white in light and navy in dark, so an archive holding only the value resolved at the time
    // would fail in one of the styles.
    for (const auto& [name, color] : {Case{"fixed", Color::rgba(0.1, 0.2, 0.3, 0.5)},
                                      Case{"dynamic", Color::dynamic(Color::white(), Color::rgba(0, 0, 0.5))}}) {
        SCOPED_TRACE(name);
        auto decoded = testsupport::archiveRoundTrip(fnd::Boxed<Color>::make(color));
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->value().isDynamic(), color.isDynamic());
        for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
            // Both sides are resolved under the same style, and the earlier appearance returns at
            // the end of each pass.
            ui::ScopedTraitCollection scoped(traits(style));
            EXPECT_EQ(decoded->value().getRGBA(), color.getRGBA());
        }
    }
}
