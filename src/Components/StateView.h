#pragma once

#include "Components/CustomButton.h"
#include "Configuration/Theme.h"
#include "foundation/Error.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/StackView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// Tells the user that something loads, that there is nothing to show, or that something failed: a spinner, a title,
// a subtitle and an optional action button, centred in the safe area. Each configuration replaces the whole
// visible state. Built in code only; main thread only.
class StateView : public fnd::Subclass<StateView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<StateView>& builder) { builder.name("StateView"); }

    struct ButtonConfig {
        std::string title;
        ButtonStyle style = ButtonStyle::primary;
        std::function<void()> action;
    };

    // Loading, on the current theme's background.
    static std::shared_ptr<StateView> create(const ui::Rect& frame = {});
    explicit StateView(const ui::Rect& frame);

    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<CustomButton>& actionButton() const { return actionButton_; }
    const std::function<void()>& buttonAction() const { return buttonAction_; }

    // Absent or empty texts hide their labels; without a button configuration the button is hidden and its action
    // released. The theme colours the texts and the button, not the background.
    virtual void configure(bool isLoading, std::optional<std::string> title, std::optional<std::string> subtitle,
                           std::optional<ButtonConfig> buttonConfig, std::shared_ptr<Theme> theme);
    // The error's alert title and message; with an action, an OK button that runs it.
    virtual void configureForError(const fnd::Error& error, std::shared_ptr<Theme> theme,
                                   std::function<void()> okAction = {});

    void buttonTapped();
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void build();
    void applyFonts();

    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> subtitleLabel_;
    std::shared_ptr<CustomButton> actionButton_;
    std::function<void()> buttonAction_;
};

} // namespace brivant
