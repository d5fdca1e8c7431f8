#pragma once

#include "Components/LayoutHelpers.h"
#include "foundation/Error.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

#include <any>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// A link the system would not open.
struct SystemActionError {
    // The only case: cannotOpenURL, with the text that was not opened.
    std::string url;

    static SystemActionError cannotOpenURL(std::string url) { return SystemActionError{std::move(url)}; }

    // "systemAction.cannotOpenURLError" with the text.
    std::string errorDescription() const;
    // Carries no code an alert would read as unauthorized.
    fnd::Error toError() const;

    bool operator==(const SystemActionError&) const = default;
};

// The operations every screen of the framework uses to talk to the user and host other screens. Alerts and sheets
// are presented from the host, animated.

// The error's alert, with one OK button that calls the handler when there is one.
void show(ui::ViewController& host, const fnd::Error& error, std::function<void()> actionHandler = {});

// Cancel (the handler hears false) and confirm (true); absent titles take the localised defaults.
void showConfirmationAlert(ui::ViewController& host, const std::string& title,
                           const std::optional<std::string>& message, const std::optional<std::string>& cancelTitle,
                           const std::optional<std::string>& confirmTitle, bool isDestructive,
                           std::function<void(bool confirmed)> actionHandler);

// Makes the child a child screen whose view covers the host's view, pinned to the guides (the host's edges where
// none is given).
void addCovering(ui::ViewController& host, const std::shared_ptr<ui::ViewController>& childViewController,
                 const ViewOrder& order = ViewOrder::top(),
                 const std::shared_ptr<ui::LayoutGuide>& horizontalLayoutGuide = nullptr,
                 const std::shared_ptr<ui::LayoutGuide>& verticalLayoutGuide = nullptr,
                 const ui::DirectionalEdgeInsets& insets = {});
void removeCovering(ui::ViewController& host, const std::shared_ptr<ui::ViewController>& childViewController);

// Opens the link through the system; a text that is no URL and a URL nothing opens fail alike.
std::expected<void, SystemActionError> performSystemAction(ui::ViewController& host, const std::string& urlText);

// The share sheet; on a pad its popover points at the rectangle of the host's view.
void presentActivitySheet(ui::ViewController& host, std::vector<std::any> activityItems, const ui::Rect& sourceRect);

} // namespace brivant
