#include "ui/AlertController.h"

#include "ui/Device.h"

namespace ui {

std::shared_ptr<AlertAction> AlertAction::create(std::optional<std::string> title, Style style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

std::shared_ptr<AlertController> AlertController::create(std::optional<std::string> title,
                                                         std::optional<std::string> message, Style style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : message_(std::move(message)), style_(style) {
    setTitle(std::move(title));
    bool popover = style == Style::actionSheet && Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
    setModalPresentationStyle(popover ? ModalPresentationStyle::popover : ModalPresentationStyle::overFullScreen);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (action) {
        actions_.push_back(std::move(action));
    }
}

bool AlertController::simulateTap(std::size_t actionIndex) {
    if (actionIndex >= actions_.size() || !actions_[actionIndex]->isEnabled()) {
        return false;
    }
    auto action = actions_[actionIndex];
    dismissThen([action] {
        if (action->handler()) {
            action->handler()(*action);
        }
    });
    return true;
}

bool AlertController::simulateTap(const std::string& actionTitle) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i]->title() == actionTitle) {
            return simulateTap(i);
        }
    }
    return false;
}

} // namespace ui
