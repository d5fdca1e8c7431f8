/*
 * Builds alerts, a share sheet and covering child screens on a host view controller, and hands
 * links to the system. The alerts and the sheet are fully assembled before the host presents them,
 * and an alert's answer reaches the caller only through the handler kept in the button's closure.
 * addCovering and removeCovering form a pair: each wraps its change to the hierarchy in an
 * unanimated appearance transition of its own.
 */
#include "Components/ViewControllerHelpers.h"

#include "Components/ErrorAlertComponents.h"
#include "Configuration/Localizations.h"
#include "foundation/URL.h"
#include "ui/ActivityViewController.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/PopoverPresentationController.h"

namespace brivant {

std::string SystemActionError::errorDescription() const {
    return localizedFormat("systemAction.cannotOpenURLError", std::nullopt, {url});
}

fnd::Error SystemActionError::toError() const {
    return fnd::errorFromEnumeration("SystemActionError", 0, errorDescription());
}

void show(ui::ViewController& host, const fnd::Error& error, std::function<void()> actionHandler) {
    auto components = alertComponents(error);
    auto alert = ui::AlertController::create(components.title, components.message, ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(localizations::alert::okTitle(), ui::AlertAction::Style::default_,
                                             [actionHandler = std::move(actionHandler)](ui::AlertAction&) {
                                                 // The default argument is an empty std::function,
                                                 // and calling one throws std::bad_function_call.
                                                 if (actionHandler) {
                                                     actionHandler();
                                                 }
                                             }));
    host.present(alert, true);
}

void showConfirmationAlert(ui::ViewController& host, const std::string& title,
                           const std::optional<std::string>& message, const std::optional<std::string>& cancelTitle,
                           const std::optional<std::string>& confirmTitle, bool isDestructive,
                           std::function<void(bool confirmed)> actionHandler) {
    // Both closures copy the handler, since either button may be the one tapped; moving it into
    // the first would take it from the second.
    auto alert = ui::AlertController::create(title, message, ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(cancelTitle.value_or(localizations::alert::cancelTitle()),
                                             ui::AlertAction::Style::cancel, [actionHandler](ui::AlertAction&) {
                                                 if (actionHandler) {
                                                     actionHandler(false);
                                                 }
                                             }));
    // isDestructive changes only the button's style; the handler hears true either way.
    alert->addAction(
        ui::AlertAction::create(confirmTitle.value_or(localizations::alert::confirmTitle()),
                                isDestructive ? ui::AlertAction::Style::destructive : ui::AlertAction::Style::default_,
                                [actionHandler](ui::AlertAction&) {
                                    if (actionHandler) {
                                        actionHandler(true);
                                    }
                                }));
    host.present(alert, true);
}

void addCovering(ui::ViewController& host, const std::shared_ptr<ui::ViewController>& childViewController,
                 const ViewOrder& order, const std::shared_ptr<ui::LayoutGuide>& horizontalLayoutGuide,
                 const std::shared_ptr<ui::LayoutGuide>& verticalLayoutGuide, const ui::DirectionalEdgeInsets& insets) {
    // Opened before the view enters the host's hierarchy and closed as the last step; each begin
    // needs its matching end.
    childViewController->beginAppearanceTransition(true, false);
    // Constraints derived from the autoresizing mask would compete with those that pin the view.
    childViewController->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    host.addChild(childViewController);
    addPinnedSubview(*host.view(), childViewController->view(), order, horizontalLayoutGuide, verticalLayoutGuide,
                     insets);
    // shared_from_this() needs a host already owned by a shared_ptr, so this cannot run from the
    // host's constructor.
    childViewController->didMove(host.shared_from_this());
    childViewController->endAppearanceTransition();
}

// Detaches the child from whichever parent it has; the host is not consulted. willMove(nullptr)
// has to come while the child still has that parent.
void removeCovering(ui::ViewController& host, const std::shared_ptr<ui::ViewController>& childViewController) {
    (void)host;
    childViewController->beginAppearanceTransition(false, false);
    childViewController->willMove(nullptr);
    childViewController->removeFromParent();
    childViewController->view()->removeFromSuperview();
    childViewController->endAppearanceTransition();
}

// Both failures carry the original text, so the message can quote what was asked for. Success
// means that canOpenURL agreed and open was called; nothing is reported about what follows.
std::expected<void, SystemActionError> performSystemAction(ui::ViewController& host, const std::string& urlText) {
    (void)host;
    auto url = fnd::URL::parse(urlText);
    if (!url) {
        return std::unexpected(SystemActionError::cannotOpenURL(urlText));
    }
    const auto& application = ui::Application::shared();
    if (!application->canOpenURL(*url)) {
        return std::unexpected(SystemActionError::cannotOpenURL(urlText));
    }
    application->open(*url);
    return {};
}

void presentActivitySheet(ui::ViewController& host, std::vector<std::any> activityItems, const ui::Rect& sourceRect) {
    auto sheet = std::make_shared<ui::ActivityViewController>(std::move(activityItems));
    // Where the sheet has a popover, its anchor must be in place before present runs.
    if (auto popover = sheet->popoverPresentationController()) {
        popover->setSourceView(host.view());
        popover->setSourceRect(sourceRect);
    }
    host.present(sheet, true);
}

} // namespace brivant
