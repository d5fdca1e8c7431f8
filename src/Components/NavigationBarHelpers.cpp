#include "Components/NavigationBarHelpers.h"

#include "Components/ColorHelpers.h"
#include "Components/ImageHelpers.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace brivant {

namespace {

// An image keeps the colour it was drawn in, so it is drawn in the appearance of the window the screen shows in: the
// screen, or the nearest container of it already in one (a screen is configured before its view is added).
ui::TraitCollection shownTraits(const ui::ViewController& controller) {
    for (auto* screen = &controller; screen;) {
        if (const auto& view = screen->viewIfLoaded(); view && view->window()) {
            return view->traitCollection();
        }
        auto parent = screen->parent();
        screen = parent.get();
        if (!parent) {
            break;
        }
    }
    return controller.traitCollection();
}

} // namespace

void configureNavBarAsDefaultPrimary(ui::ViewController& controller, const Theme& theme, bool navBarShadowHidden) {
    configureNavBar(controller, theme.primaryNavBarBackgroundColor(), theme.primaryNavBarTintColor(),
                    theme.primaryNavBarTitleColor(),
                    navBarShadowHidden ? std::nullopt : std::optional(theme.primaryNavBarShadowColor()));
}

void configureNavBarAsDefaultGrouped(ui::ViewController& controller, const Theme& theme, bool navBarShadowHidden) {
    configureNavBar(controller, theme.groupedNavBarBackgroundColor(), theme.groupedNavBarTintColor(),
                    theme.groupedNavBarTitleColor(),
                    navBarShadowHidden ? std::nullopt : std::optional(theme.groupedNavBarShadowColor()));
}

void configureNavBar(ui::ViewController& controller, const ui::Color& backgroundColor, const ui::Color& tintColor,
                     const ui::Color& titleColor, const std::optional<ui::Color>& shadowColor) {
    if (auto navigationController = controller.navigationController()) {
        navigationController->setNavigationBarHidden(false, false);
        ui::NavigationBar& bar = navigationController->navigationBar();
        bar.setTintColor(tintColor);
        bar.setPrefersLargeTitles(true);
    }
    // The platform's appearances look the same on every idiom here, so there is no idiom to choose.
    ui::NavigationBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.setBackgroundImage(coloredImage({1, 1}, backgroundColor.resolved(shownTraits(controller))));
    ui::TextAttributes title;
    title.foregroundColor = titleColor;
    appearance.setTitleTextAttributes(title);
    appearance.setLargeTitleTextAttributes(title);
    appearance.setShadowColor(shadowColor);
    ui::NavigationItem& item = controller.navigationItem();
    item.setStandardAppearance(appearance);
    item.setScrollEdgeAppearance(appearance);
}

ui::StatusBarStyle statusBarStyleOverBar(const ui::Color& barColor) {
    switch (statusBarStyleForBestContrast(barColor)) {
    case StatusBarStyle::lightContent:
        return ui::StatusBarStyle::lightContent;
    case StatusBarStyle::darkContent:
        return ui::StatusBarStyle::darkContent;
    case StatusBarStyle::defaultStyle:
        break;
    }
    return ui::StatusBarStyle::default_;
}

} // namespace brivant
