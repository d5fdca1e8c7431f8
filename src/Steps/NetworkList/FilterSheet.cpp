/*
 * Builds and presents the sort sheet of a list. The entries come from the sort options through one
 * shared helper, which ties each tap to a handler and the option's name. Nothing is returned to
 * the caller: the choice arrives later through one of the handlers.
 */
#include "Steps/NetworkList/FilterSheet.h"

#include "Configuration/Localizations.h"
#include "ui/Image.h"
#include "ui/PopoverPresentationController.h"

namespace brivant {

namespace {
// The reference parameters end with this call while the tap comes much later, so the action keeps
// its own copies of the handler and the name. With an empty handler the entry still appears, and
// tapping it does nothing further.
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

void showFilterSheet(ui::ViewController& host, const PopoverAnchor& anchor, const std::vector<SortFieldItem>& options,
                     std::function<void(const std::string& name)> ascendingActionHandler,
                     std::function<void(const std::string& name)> descendingActionHandler,
                     std::function<void()> resetHandler, ui::AlertAction::Handler cancelHandler) {
    auto sheet = ui::AlertController::create(localizations::listSort::title(), localizations::listSort::message(),
                                             ui::AlertController::Style::actionSheet);
    // An option with both orders gives two neighbouring entries, one with neither gives none.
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
    if (resetHandler) {
        sheet->addAction(ui::AlertAction::create(localizations::listSort::resetTitle(),
                                                 ui::AlertAction::Style::destructive,
                                                 [resetHandler](ui::AlertAction&) { resetHandler(); }));
    }
    sheet->addAction(ui::AlertAction::create(localizations::alert::cancelTitle(), ui::AlertAction::Style::cancel,
                                             std::move(cancelHandler)));
    // This has to happen before the sheet is presented, because on a pad the platform raises an
    // exception for an action sheet whose popover has no anchor.
    if (auto popover = sheet->popoverPresentationController()) {
        anchor.apply(*popover);
    }
    host.present(sheet, true);
}

} // namespace brivant
