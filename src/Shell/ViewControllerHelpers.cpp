/*
 * Gives a host screen its common presentation chores: alerts, a sort sheet, a share sheet, links
 * handed to the system, and child screens laid over it. The functions keep no state between calls.
 * Callbacks are copied or moved into the alert's buttons, because the presenting function returns
 * long before the user taps. Opening a link is the one chore that reports failure, as a returned
 * error and without showing anything, so the caller decides whether to pass it to show.
 */
#include "Shell/ViewControllerHelpers.h"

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

// The code is 0 whatever the link was; the link itself survives only in the description text.
fnd::Error SystemActionError::toError() const {
    return fnd::errorFromEnumeration("SystemActionError", 0, errorDescription());
}

void show(ui::ViewController& host, const fnd::Error& error, std::function<void()> actionHandler) {
    auto components = alertComponents(error);
    auto alert = ui::AlertController::create(components.title, components.message, ui::AlertController::Style::alert);
    // The handler moves into the button, so it lives as long as the alert does. An empty handler
    // is allowed and leaves a button that just closes the alert.
    alert->addAction(ui::AlertAction::create(localizations::alert::okTitle(), ui::AlertAction::Style::default_,
                                             [actionHandler = std::move(actionHandler)](ui::AlertAction&) {
                                                 if (actionHandler) {
                                                     actionHandler();
                                                 }
                                             }));
    host.present(alert, true);
}

// Both buttons report through the same handler, false for cancel and true for confirm, so each
// closure needs its own copy of it. A title left out falls back to the localized one, while an
// empty string counts as given and is used as it is. isDestructive changes the look of the confirm
// button and nothing else.
void showConfirmationAlert(ui::ViewController& host, const std::string& title,
                           const std::optional<std::string>& message, const std::optional<std::string>& cancelTitle,
                           const std::optional<std::string>& confirmTitle, bool isDestructive,
                           std::function<void(bool confirmed)> actionHandler) {
    auto alert = ui::AlertController::create(title, message, ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(cancelTitle.value_or(localizations::alert::cancelTitle()),
                                             ui::AlertAction::Style::cancel, [actionHandler](ui::AlertAction&) {
                                                 if (actionHandler) {
                                                     actionHandler(false);
                                                 }
                                             }));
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
    // Opens a non-animated appearance transition that the last line closes, so the child gets its
    // will-appear before it is attached and its did-appear once it is in place. The two calls must
    // stay paired.
    childViewController->beginAppearanceTransition(true, false);
    // Turned off before pinning; otherwise constraints derived from the view's frame would compete
    // with the pins.
    childViewController->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    host.addChild(childViewController);
    addPinnedSubview(*host.view(), childViewController->view(), order, horizontalLayoutGuide, verticalLayoutGuide,
                     insets);
    // addChild announces the move, but its completion has to be reported by hand, after the view
    // is in the hierarchy. The host must be owned by a shared_ptr, or shared_from_this throws.
    childViewController->didMove(host.shared_from_this());
    childViewController->endAppearanceTransition();
}

void removeCovering(ui::ViewController& host, const std::shared_ptr<ui::ViewController>& childViewController) {
    (void)host;
    // Mirrors addCovering in reverse. The child is told it is about to lose its parent before it
    // is detached, and its did-disappear comes only after its view has left the hierarchy.
    childViewController->beginAppearanceTransition(false, false);
    childViewController->willMove(nullptr);
    childViewController->removeFromParent();
    childViewController->view()->removeFromSuperview();
    childViewController->endAppearanceTransition();
}

// Text that does not parse and a link that no app can open give the same error, carrying the text
// as it was passed in. Success means the link was handed to the system, not that the opening is
// known to have worked.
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
    // There is a popover only where the sheet is shown as one. It needs its anchor before it is
    // presented, and sourceRect is measured within the host's view.
    if (auto popover = sheet->popoverPresentationController()) {
        popover->setSourceView(host.view());
        popover->setSourceRect(sourceRect);
    }
    host.present(sheet, true);
}

namespace {
// Captures the handler and name by value, as both are references to the caller's data and the tap
// comes after the caller has returned. The handler receives the plain field name, never the
// localized title on the button.
std::shared_ptr<ui::AlertAction> sortAction(const std::string& title, const std::string& name,
                                            const std::function<void(const std::string&)>& handler,
                                            const char* symbol) {
    auto action = ui::AlertAction::create(title, ui::AlertAction::Style::default_, [handler, name](ui::AlertAction&) {
        if (handler) {
            handler(name);
        }
    });
    action->setImage(ui::Image::systemNamed(symbol));
    return action;
}
} // namespace

// Each option adds a row per direction it allows, ascending first. Three options allowing both,
// ascending only and neither give 2 + 1 + 0 = 3 sort rows; with reset and cancel the sheet has
// five.
void showFilterSheet(ui::ViewController& host, const std::vector<SortFieldItem>& options,
                     std::function<void(const std::string& name)> ascendingActionHandler,
                     std::function<void(const std::string& name)> descendingActionHandler,
                     std::function<void()> resetHandler, ui::AlertAction::Handler cancelHandler) {
    auto sheet = ui::AlertController::create(localizations::listSort::title(), localizations::listSort::message(),
                                             ui::AlertController::Style::actionSheet);
    for (const auto& option : options) {
        if (option.ascending) {
            sheet->addAction(sortAction(localizedFormat("listSort.ascendingFieldTitle", std::nullopt, {option.name}),
                                        option.name, ascendingActionHandler, "arrow.up"));
        }
        if (option.descending) {
            sheet->addAction(sortAction(localizedFormat("listSort.descendingFieldTitle", std::nullopt, {option.name}),
                                        option.name, descendingActionHandler, "arrow.down"));
        }
    }
    // Without a reset handler the row is left out altogether, unlike a sort row, which stays and
    // does nothing when its handler is empty.
    if (resetHandler) {
        sheet->addAction(ui::AlertAction::create(localizations::listSort::resetTitle(),
                                                 ui::AlertAction::Style::destructive,
                                                 [resetHandler](ui::AlertAction&) { resetHandler(); }));
    }
    sheet->addAction(ui::AlertAction::create(localizations::alert::cancelTitle(), ui::AlertAction::Style::cancel,
                                             std::move(cancelHandler)));
    // A pad shows the sheet as a popover, which needs an anchor: the host's view, as the share sheet does.
    if (auto popover = sheet->popoverPresentationController()) {
        popover->setSourceView(host.view());
    }
    host.present(sheet, true);
}

} // namespace brivant
