#include "Components/NavigationBarHelpers.h"

#include "Configuration/ColorHelpers.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace brivant {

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
    // A colour, not an image of it: it is resolved when the bar is drawn, in the appearance of the window the bar is
    // in then (a screen is configured before it is in one, and the window's style may change while it shows).
    appearance.setBackgroundColor(backgroundColor);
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
