/*
 * Shows two stacked buttons whose look, titles and actions come from one stored configuration.
 * create() constructs the footer, lays it out, then applies the background and the buttons; later
 * configuration changes run the same two update steps again. A tap goes through a weak reference
 * to primaryAction() or secondaryAction(), which look up the action at that moment. The height is
 * handled apart from this: its constraint is first made by setHidden().
 */
#include "Components/NavigationFooterView.h"

#include "Components/LayoutHelpers.h"
#include "Configuration/Localizations.h"

#include <utility>

namespace brivant {

NavigationFooterView::Config NavigationFooterView::Config::defaultConfig() {
    return {ButtonConfig{true, ButtonStyle::primary, localizations::step::nextButtonTitle(), [] {}},
            ButtonConfig{true, ButtonStyle::textOnly, localizations::step::skipButtonTitle(), [] {}}, false};
}

std::shared_ptr<NavigationFooterView> NavigationFooterView::create(Config config, std::shared_ptr<Theme> theme) {
    // These steps cannot move into the constructor, because configureButton() calls
    // shared_from_this(), which needs an owning shared pointer. Layout comes first because the
    // blur is inserted below the stack view, which must already be a subview.
    auto footer = std::make_shared<NavigationFooterView>(std::move(config), std::move(theme));
    footer->setUpLayout();
    footer->updateBackground();
    footer->updateButtons();
    return footer;
}

NavigationFooterView::NavigationFooterView(Config config, std::shared_ptr<Theme> theme)
    : Subclass(ui::Rect{}), primaryButton_(std::make_shared<CustomButton>(ui::ButtonType::custom)),
      secondaryButton_(std::make_shared<CustomButton>(ui::ButtonType::custom)), config_(std::move(config)),
      theme_(theme ? std::move(theme) : Theme::current()) {
    // Starting styles only: updateButtons() replaces them with the configured ones in the footer's
    // own theme. A secondary button without a configuration keeps this one while it is invisible.
    primaryButton_->configureWithStyle(ButtonStyle::primary, Theme::current());
    secondaryButton_->configureWithStyle(ButtonStyle::textOnly, Theme::current());
    // While one button tracks a touch the other receives none, so two fingers cannot set off both
    // actions together.
    primaryButton_->setExclusiveTouch(true);
    secondaryButton_->setExclusiveTouch(true);
    buttonStackView_ = ui::StackView::create({primaryButton_, secondaryButton_});
}

void NavigationFooterView::setUpLayout() {
    buttonStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    buttonStackView_->setAxis(ui::LayoutAxis::vertical);
    buttonStackView_->setAlignment(ui::StackView::Alignment::fill);
    buttonStackView_->setSpacing(5);
    addSubview(buttonStackView_);

    const auto& safeArea = safeAreaLayoutGuide();
    auto trailing = buttonStackView_->trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(), -16);
    // Just below required, so a footer too narrow for both margins, such as one still 0 wide
    // before its first layout, breaks this constraint without a conflict.
    trailing->setPriority(999);
    // Gives way when the footer is hidden (0 high), so the required top margin stays without a conflict.
    auto bottom = buttonStackView_->bottomAnchor().constraintEqualTo(bottomAnchor(), -34);
    bottom->setPriority(999);
    // The vertical numbers add up to shownHeight: 24 above, two buttons of 50, 5 between them and
    // 34 below make 163. Change one and shownHeight must follow, or the bottom margin is no longer
    // met.
    ui::LayoutConstraint::activate({
        primaryButton_->heightAnchor().constraintEqualToConstant(50),
        secondaryButton_->heightAnchor().constraintEqualToConstant(50),
        buttonStackView_->leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), 16),
        trailing,
        buttonStackView_->topAnchor().constraintEqualTo(topAnchor(), 24),
        bottom,
    });
}

void NavigationFooterView::updateBackground() {
    if (!config_.hasBlurredBackground) {
        setBackgroundColor(theme_->primaryBackgroundColor());
        // A blur left from an earlier configuration has to go, or it would still cover the
        // background colour.
        if (effectView_) {
            effectView_->removeFromSuperview();
            effectView_ = nullptr;
        }
        return;
    }
    // An existing blur is kept, so repeated updates do not pile up effect views.
    if (effectView_) {
        return;
    }
    setBackgroundColor(ui::Color::clear());
    effectView_ = std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffect::Style::systemChromeMaterial});
    // Behind the buttons and as large as the footer, so the buttons stay visible and take their taps.
    addPinnedSubview(*this, effectView_, ViewOrder::below(buttonStackView_));
}

void NavigationFooterView::configureButton(CustomButton& button, const ButtonConfig& config, const char* actionName,
                                           void (NavigationFooterView::*action)()) {
    // Once only: the action reads the configuration current at the time of the tap.
    if (button.allTargets().empty()) {
        // Weak because the footer owns the button and the button holds the action; a strong
        // pointer would keep the footer alive.
        std::weak_ptr<NavigationFooterView> weak = std::static_pointer_cast<NavigationFooterView>(shared_from_this());
        button.addTarget(shared_from_this(),
                         ui::Action(actionName,
                                    [weak, action] {
                                        if (auto footer = weak.lock()) {
                                            ((*footer).*action)();
                                        }
                                    }),
                         ui::ControlEvents::touchUpInside);
    }
    button.configureWithStyle(config.style, theme_);
    button.setTitle(config.title, ui::ControlState::normal);
    button.setEnabled(config.isEnabled);
}

void NavigationFooterView::updateButtons() {
    configureButton(*primaryButton_, config_.primaryButton, "primaryAction", &NavigationFooterView::primaryAction);
    if (config_.secondaryButton) {
        secondaryButton_->setAlpha(1);
        configureButton(*secondaryButton_, *config_.secondaryButton, "secondaryAction",
                        &NavigationFooterView::secondaryAction);
    } else {
        // Transparent, not hidden: it keeps its place and height in the stack.
        secondaryButton_->setAlpha(0);
    }
}

void NavigationFooterView::setConfig(Config config) {
    config_ = std::move(config);
    updateBackground();
    updateButtons();
}

void NavigationFooterView::updateConfig(const std::function<void(Config&)>& change) {
    change(config_);
    updateBackground();
    updateButtons();
}

void NavigationFooterView::primaryAction() {
    if (config_.primaryButton.action) {
        // Copied before the call because the action may itself change the configuration, through
        // setConfig() for example, which would destroy the stored function while it runs.
        auto action = config_.primaryButton.action;
        action();
    }
}

void NavigationFooterView::secondaryAction() {
    // The configuration may have lost its secondary button since the target was added, so its
    // presence is checked at each call.
    if (config_.secondaryButton && config_.secondaryButton->action) {
        auto action = config_.secondaryButton->action;
        action();
    }
}

void NavigationFooterView::setHidden(bool hidden) {
    Subclass::setHidden(hidden);
    updateHeightConstraint();
}

// Deactivates the old constraint before making the new one, since required heights of 0 and 163
// active together would conflict.
void NavigationFooterView::updateHeightConstraint() {
    if (heightConstraint_) {
        heightConstraint_->setActive(false);
    }
    heightConstraint_ = heightAnchor().constraintEqualToConstant(isHidden() ? 0 : shownHeight);
    heightConstraint_->setActive(true);
}

} // namespace brivant
