#pragma once

#include "Components/CustomButton.h"
#include "Configuration/Theme.h"
#include "ui/StackView.h"
#include "ui/VisualEffectView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// One footer button: whether it is enabled, its style and title, and what a tap runs.
struct ButtonConfig {
    bool isEnabled = true;
    ButtonStyle style = ButtonStyle::primary;
    std::string title;
    std::function<void()> action;
};

// The button bar at the bottom of the step screens: a primary button above an optional secondary one, on the
// theme's background or a blur. 163 points high when shown, 0 when hidden. Main thread only.
class NavigationFooterView : public fnd::Subclass<NavigationFooterView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<NavigationFooterView>& builder) { builder.name("NavigationFooterView"); }

    struct Config {
        ButtonConfig primaryButton;
        // None leaves the secondary button in its place, invisible.
        std::optional<ButtonConfig> secondaryButton;
        bool hasBlurredBackground = false;

        // Next and skip, with actions that do nothing, on the theme's background.
        static Config defaultConfig();
    };

    static constexpr double shownHeight = 163;

    // The only way to make a footer.
    static std::shared_ptr<NavigationFooterView> create(Config config, std::shared_ptr<Theme> theme);
    // Use create(): the buttons' targets and the layout need the finished object.
    NavigationFooterView(Config config, std::shared_ptr<Theme> theme);

    const std::shared_ptr<CustomButton>& primaryButton() const { return primaryButton_; }
    const std::shared_ptr<CustomButton>& secondaryButton() const { return secondaryButton_; }
    const std::shared_ptr<ui::StackView>& buttonStackView() const { return buttonStackView_; }
    const std::shared_ptr<ui::VisualEffectView>& effectView() const { return effectView_; }
    const std::shared_ptr<ui::LayoutConstraint>& heightConstraint() const { return heightConstraint_; }

    const Config& config() const { return config_; }
    // Restyles the background and both buttons.
    void setConfig(Config config);
    // Changes `config` in place, then restyles as setConfig does.
    void updateConfig(const std::function<void(Config&)>& change);

    const std::shared_ptr<Theme>& theme() const { return theme_; }
    // Taken up at the next change of the configuration.
    void setTheme(std::shared_ptr<Theme> theme) { theme_ = std::move(theme); }

    // Also gives the footer its height: 0 when hidden, 163 points when shown.
    void setHidden(bool hidden) override;

    virtual void setUpLayout();
    virtual void updateBackground();
    virtual void updateButtons();

    void primaryAction();
    void secondaryAction();

private:
    void updateHeightConstraint();
    void configureButton(CustomButton& button, const ButtonConfig& config, const char* actionName,
                         void (NavigationFooterView::*action)());

    std::shared_ptr<CustomButton> primaryButton_;
    std::shared_ptr<CustomButton> secondaryButton_;
    std::shared_ptr<ui::StackView> buttonStackView_;
    std::shared_ptr<ui::VisualEffectView> effectView_;
    Config config_;
    std::shared_ptr<Theme> theme_;
    std::shared_ptr<ui::LayoutConstraint> heightConstraint_;
};

} // namespace brivant
