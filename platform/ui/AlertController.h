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
// action sheet on a pad is a popover. Tapping an action dismisses the alert, then runs the action's handler.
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
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    const std::shared_ptr<AlertAction>& preferredAction() const { return preferredAction_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { preferredAction_ = std::move(action); }

    // The user's tap on an action (the first with the title): nothing for a disabled or missing action;
    // otherwise the alert is dismissed and the handler runs after. Returns whether the action was taken.
    bool simulateTap(std::size_t actionIndex);
    bool simulateTap(const std::string& actionTitle);

private:
    std::optional<std::string> message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferredAction_;
};

} // namespace ui
