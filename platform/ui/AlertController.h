#pragma once

#include "ui/Image.h"
#include "ui/ViewController.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class Label;
class TextField;

class AlertAction {
public:
    enum class Style { default_, cancel, destructive };
    using Handler = std::function<void(AlertAction& action)>;

    static std::shared_ptr<AlertAction> create(std::optional<std::string> title, Style style, Handler handler = {});
    AlertAction(std::optional<std::string> title, Style style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const std::optional<std::string>& title() const { return title_; }
    Style style() const { return style_; }
    const Handler& handler() const { return handler_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }

private:
    std::optional<std::string> title_;
    Style style_;
    Handler handler_;
    bool enabled_ = true;
    std::shared_ptr<Image> image_;
};

// An alert or an action sheet: a title, a message and actions. Shown over its presenter without covering it; an
// action sheet on a pad is a popover, which a touch beside its cards dismisses without taking an action (its
// popover's delegate hears that). Tapping an action dismisses the alert, then runs the action's handler.
// Drawn as the platform draws them over a dimmed screen: an alert is a card in the middle (title, message, text
// fields, then two actions side by side, or more stacked, the cancel action left or last); an action sheet is a
// card of its title, message and actions at the bottom, with the cancel action in a card of its own below.
class AlertController : public fnd::Subclass<AlertController, ViewController> {
public:
    static void describe(fnd::ClassBuilder<AlertController>& builder) { builder.name("AlertController"); }

    enum class Style { actionSheet, alert };

    static std::shared_ptr<AlertController> create(std::optional<std::string> title, std::optional<std::string> message,
                                                   Style style);
    AlertController() : AlertController(std::nullopt, std::nullopt, Style::alert) {}
    AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);

    Style preferredStyle() const { return style_; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    void setTitle(std::optional<std::string> title) override;

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    const std::shared_ptr<AlertAction>& preferredAction() const { return preferredAction_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action);

    // Alerts only (refused with a diagnostic for an action sheet); the configuration runs on the new field.
    void addTextField(const std::function<void(TextField& field)>& configuration = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // The user's tap on an action (the first with the title), at the middle of its button as drawn: nothing for a
    // disabled or missing action or one not on screen; otherwise the alert is dismissed and the handler runs
    // after. Returns whether the action was taken.
    bool simulateTap(std::size_t actionIndex);
    bool simulateTap(const std::string& actionTitle);
    // The button drawn for an action; none before the view loads.
    std::shared_ptr<Button> buttonForAction(std::size_t actionIndex) const;

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void rebuild();
    void takeAction(const std::shared_ptr<AlertAction>& action);
    double layoutAlert(const Rect& area);
    // As a popover's card the sheet fills its view from the top, without the cancel action (a touch beside the
    // card cancels).
    double layoutSheet(const Rect& area, bool popoverCard);
    void addHairline(const Rect& frame);

    std::optional<std::string> message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferredAction_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    // The drawn parts: the card (and the sheet's cancel card), the header labels, the buttons in the actions'
    // order and the hairlines between the parts.
    std::shared_ptr<View> card_, cancelCard_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> hairlines_;
    std::size_t hairlinesUsed_ = 0;
};

} // namespace ui
