/*
 * Checks how a screen's navigation bar is coloured, first through the values stored on the
 * navigation item and the bar, then through a pixel of the drawn window. The configuring calls
 * write the appearance to the screen's own item and touch the bar only when a navigation
 * controller is around it. The last test therefore configures first and shows the screen later, to
 * see that colours are resolved when drawn.
 */
#include "Components/NavigationBarHelpers.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ViewRenderer.h"
#include "ui/Window.h"

#include "dispatch/MainLoop.h"

#include <gtest/gtest.h>

using brivant::Theme;
using ui::Color;

namespace {

// Every colour its own, so that a wrong one shows.
std::shared_ptr<Theme> distinctTheme() {
    // Each call steps red up and blue down by 1/32, and the count stays under 32, so the
    // components stay between 0 and 1. The order in which arguments are evaluated is not fixed, so
    // which colour lands in which slot may vary; the tests compare with the theme's getters and
    // need only that they differ.
    int next = 0;
    auto color = [&] {
        ++next;
        return Color::rgba(next / 32.0, 0.5, 1 - next / 32.0, 1);
    };
    return std::make_shared<Theme>(color(), color(), color(), color(), color(), color(), color(), color(), color(),
                                   color(), color(), color(), color(), color(), color(), 1, 8, color(), color(),
                                   color(), color(), color(), color());
}

ui::Bitmap::Pixel barPixel(ui::Window& window) {
    // Layout has to run before the drawing, or a pending change of the bar would be missing from
    // the image. At scale 1 a point is a pixel, so 200, 30 can be read as either.
    window.layoutIfNeeded();
    auto image = ui::renderToImage(window, 1);
    return image->bitmap().pixel(200, 30);
}

ui::TraitCollection withStyle(ui::UserInterfaceStyle style) {
    ui::TraitCollection traits;
    traits.userInterfaceStyle = style;
    traits.displayScale = 1;
    return traits;
}

ui::Bitmap::Pixel pixelOf(const Color& color) {
    auto rgba = *color.getRGBA();
    // Adding 0.5 rounds to the nearest byte, as the cast alone would cut off. For 0.8 that is 204
    // and for 0.2 it is 51.
    auto byte = [](double v) { return static_cast<std::uint8_t>(v * 255 + 0.5); };
    return {byte(rgba.red), byte(rgba.green), byte(rgba.blue), byte(rgba.alpha)};
}

} // namespace

TEST(NavBarConfiguration, PrimaryAndGroupedTakeTheirThemeColours) {
    auto theme = distinctTheme();
    struct Case {
        bool grouped;
        bool shadowHidden;
        Color background, tint, title;
        // No value stands for a hidden shadow.
        std::optional<Color> shadow;
    };
    const Case cases[] = {
        {false, false, theme->primaryNavBarBackgroundColor(), theme->primaryNavBarTintColor(),
         theme->primaryNavBarTitleColor(), theme->primaryNavBarShadowColor()},
        {false, true, theme->primaryNavBarBackgroundColor(), theme->primaryNavBarTintColor(),
         theme->primaryNavBarTitleColor(), std::nullopt},
        {true, false, theme->groupedNavBarBackgroundColor(), theme->groupedNavBarTintColor(),
         theme->groupedNavBarTitleColor(), theme->groupedNavBarShadowColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grouped " << c.grouped << " hidden " << c.shadowHidden);
        auto screen = std::make_shared<ui::ViewController>();
        auto navigation = ui::NavigationController::create(screen);
        // Hidden beforehand, so that the check below proves that configuring the bar brings it
        // back.
        navigation->setNavigationBarHidden(true);
        if (c.grouped) {
            brivant::configureNavBarAsDefaultGrouped(*screen, *theme, c.shadowHidden);
        } else {
            brivant::configureNavBarAsDefaultPrimary(*screen, *theme, c.shadowHidden);
        }
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_EQ(navigation->navigationBar().tintColor(), c.tint);
        EXPECT_TRUE(navigation->navigationBar().prefersLargeTitles());

        const auto& standard = screen->navigationItem().standardAppearance();
        ASSERT_TRUE(standard.has_value());
        // Both states must match, or the bar would change its look as content scrolls under it.
        EXPECT_EQ(screen->navigationItem().scrollEdgeAppearance(), standard);
        EXPECT_EQ(standard->background(), ui::NavigationBarAppearance::Background::opaque);
        EXPECT_EQ(standard->backgroundColor(), c.background);
        EXPECT_EQ(standard->backgroundImage(), nullptr) << "an image would keep the colour it was drawn in";
        EXPECT_EQ(standard->titleTextAttributes().foregroundColor, c.title);
        EXPECT_EQ(standard->largeTitleTextAttributes().foregroundColor, c.title);
        EXPECT_EQ(standard->shadowColor(), c.shadow);
    }
}

TEST(NavBarConfiguration, OutsideANavigationControllerOnlyTheItemChanges) {
    auto screen = std::make_shared<ui::ViewController>();
    // There is no bar to reach here, so the call has to leave the bar alone and still fill in the
    // item.
    brivant::configureNavBar(*screen, Color::black(), Color::white(), Color::white(), std::nullopt);
    ASSERT_TRUE(screen->navigationItem().standardAppearance().has_value());
    EXPECT_EQ(screen->navigationItem().standardAppearance()->shadowColor(), std::nullopt);
    EXPECT_TRUE(screen->navigationItem().scrollEdgeAppearance().has_value());
}

TEST(NavBarConfiguration, TheBarTakesTheStyleOfTheWindowItShowsInAndFollowsItsChanges) {
    const Color light = Color::rgba(0.8, 0.8, 0.2), dark = Color::rgba(0.2, 0.2, 0.6); // whole bytes
    // Configured while it is in no window, as a step screen is before it is pushed.
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("Inspections");
    auto navigation = ui::NavigationController::create(screen);
    screen->loadViewIfNeeded();
    // The colour holds a light and a dark variant, and at this point no window says which applies.
    // Resolving it now would fix one variant for good.
    brivant::configureNavBar(*screen, Color::dynamic(light, dark), Color::white(), Color::label(), std::nullopt);

    auto window = ui::Window::create(ui::Rect(0, 0, 390, 300));
    window->setTraitCollection(withStyle(ui::UserInterfaceStyle::dark));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(barPixel(*window), pixelOf(dark));

    window->setTraitCollection(withStyle(ui::UserInterfaceStyle::light));
    EXPECT_EQ(barPixel(*window), pixelOf(light)) << "the shown bar is drawn again in the new style";
    // Takes the navigation controller out of the window and runs what is still queued, so that no
    // work of this test spills into the next.
    window->setRootViewController(nullptr);
    dispatch::drainMain();
}
