/*
 * Builds an alert or action sheet out of views and lays it out by hand. A change to its texts,
 * actions or fields runs rebuild, which makes new cards, labels and buttons once the view is
 * loaded; viewDidLayoutSubviews then places them through layoutAlert or layoutSheet. Entries of
 * buttons_ and actions_ share their index. A tapped button leads to takeAction, which dismisses
 * the alert and then runs the action's handler.
 */
#include "ui/AlertController.h"

#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/PopoverPresentationController.h"
#include "ui/TextField.h"

#include <algorithm>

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
    // Reaches rebuild, which returns early because no view is loaded yet; its use of
    // shared_from_this would not work inside a constructor.
    setTitle(std::move(title));
    bool popover = style == Style::actionSheet && Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
    setModalPresentationStyle(popover ? ModalPresentationStyle::popover : ModalPresentationStyle::overFullScreen);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (action) {
        actions_.push_back(std::move(action));
        rebuild();
    }
}

void AlertController::setPreferredAction(std::shared_ptr<AlertAction> action) {
    preferredAction_ = std::move(action);
    rebuild();
}

void AlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    rebuild();
}

void AlertController::setTitle(std::optional<std::string> title) {
    ViewController::setTitle(std::move(title));
    rebuild();
}

namespace {

constexpr double alertWidth = 270;
constexpr double alertButtonHeight = 44;
constexpr double sheetButtonHeight = 57;
constexpr double sheetEdgeMargin = 8;
constexpr double alertCornerRadius = 13;
constexpr double alertPadding = 16;
constexpr double popoverSheetWidth = 304;

// Dims what it covers, a little more in the dark.
Color alertDimming() {
    return Color::dynamic(Color::rgba(0, 0, 0, 0.2), Color::rgba(0, 0, 0, 0.48));
}

Color alertCardColor() {
    return Color::dynamic(Color::rgba(0.96, 0.96, 0.96, 0.98), Color::rgba(0.17, 0.17, 0.18, 0.98));
}

std::shared_ptr<View> alertCard() {
    auto card = View::create();
    card->setBackgroundColor(alertCardColor());
    card->layer()->setCornerRadius(alertCornerRadius);
    card->setClipsToBounds(true);
    return card;
}

std::shared_ptr<Label> alertHeaderLabel(const Font& font, const Color& color) {
    auto label = Label::create();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::center);
    label->setNumberOfLines(0);
    return label;
}

double placeAlertLabel(Label& label, double x, double y, double width) {
    // The returned height is added to the caller's running y. An empty text takes no height, and a
    // 0 for the title also tells the caller to leave out the gap below it.
    if (!label.text() || label.text()->empty()) {
        label.setFrame(Rect(x, y, width, 0));
        return 0;
    }
    double height = label.sizeThatFits({width, 0}).height;
    label.setFrame(Rect(x, y, width, height));
    return height;
}

} // namespace

void AlertController::loadView() {
    ViewController::loadView();
    auto& root = view();
    root->setBackgroundColor(alertDimming());
    // A popover goes when a finger lands beside its cards, taking none of its actions.
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The capture is weak because the recognizer goes to the root view, which the controller
    // holds; a strong one could keep the controller alive through its own view.
    tap->addAction("dismissForTouchOutside", [weak = weak_from_this()](GestureRecognizer& recognizer) {
        auto self = std::static_pointer_cast<AlertController>(weak.lock());
        auto popover = self ? self->popoverPresentationController() : nullptr;
        if (!popover) {
            return;
        }
        for (const auto& card : {self->card_, self->cancelCard_}) {
            // The touch is converted to each card's own coordinates to match its bounds. A hidden
            // card does not count as touched.
            if (card && !card->isHidden() && card->bounds().contains(recognizer.location(card))) {
                return;
            }
        }
        popover->dismissForTouchOutside();
    });
    root->addGestureRecognizer(tap);
    // Actions, texts and fields set before loading get their views here, since the earlier calls
    // to rebuild did nothing.
    rebuild();
}

void AlertController::rebuild() {
    // Asks for the view without loading it, so changing an alert that is not yet shown stays
    // cheap.
    auto root = viewIfLoaded();
    if (!root) {
        return;
    }
    // The old labels, buttons and hairlines go with their cards. The text fields live on in
    // textFields_ and are added to the new card as the same objects.
    for (const auto& view : {card_, cancelCard_}) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    bool sheet = style_ == Style::actionSheet;
    card_ = alertCard();
    cancelCard_ = nullptr;
    root->addSubview(card_);
    titleLabel_ = alertHeaderLabel(sheet ? Font::systemFont(13, FontWeight::semibold)
                                         : Font::systemFont(17, FontWeight::semibold),
                                   sheet ? Color::secondaryLabel() : Color::label());
    titleLabel_->setText(title());
    messageLabel_ = alertHeaderLabel(Font::systemFont(13), sheet ? Color::secondaryLabel() : Color::label());
    messageLabel_->setText(message_);
    card_->addSubview(titleLabel_);
    card_->addSubview(messageLabel_);
    for (const auto& field : textFields_) {
        // Runs after the configuration passed to addTextField, so a border, font or background
        // chosen there is replaced.
        field->setBorderStyle(TextFieldBorderStyle::none);
        field->setFont(Font::systemFont(13));
        field->setBackgroundColor(Color::systemBackground());
        field->layer()->setBorderWidth(0.5);
        field->layer()->setBorderColor(Color::separator());
        card_->addSubview(field);
    }
    buttons_.clear();
    // The old lines belong to the removed card; addHairline has to make new ones in the new card.
    hairlines_.clear();
    for (const auto& action : actions_) {
        auto button = Button::create(ButtonType::custom);
        bool cancel = action->style() == AlertAction::Style::cancel;
        // The preferred action is bold, else the cancel action (always in a sheet).
        bool bold = action == preferredAction_ || (cancel && (sheet || !preferredAction_));
        button->setTitle(action->title(), ControlState::normal);
        button->setImage(action->image(), ControlState::normal);
        if (action->image() && action->title()) {
            // A gap between symbol and title, taken half from each side so the pair stays centred.
            button->setImageEdgeInsets({0, -4, 0, 4});
            button->setTitleEdgeInsets({0, 4, 0, -4});
        }
        button->titleLabel()->setFont(
            Font::systemFont(sheet ? 20 : 17, bold ? FontWeight::semibold : FontWeight::regular));
        Color color = action->style() == AlertAction::Style::destructive ? Color::systemRed() : root->tintColor();
        button->setTitleColor(color, ControlState::normal);
        button->setTitleColor(Color::secondaryLabel().withAlphaComponent(0.5), ControlState::disabled);
        button->setEnabled(action->isEnabled());
        button->setAccessibilityIdentifier(action->title().value_or(""));
        // The controller holds the button and the button holds this closure, so strong pointers
        // here would form a cycle. If either object is gone when the tap comes, nothing happens.
        std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(shared_from_this());
        std::weak_ptr<AlertAction> weakAction = action;
        button->addAction(Action("alertAction",
                                 [weak, weakAction] {
                                     auto self = weak.lock();
                                     auto taken = weakAction.lock();
                                     if (self && taken) {
                                         self->takeAction(taken);
                                     }
                                 }),
                          ControlEvents::touchUpInside);
        // Only the first cancel action of a sheet gets a card of its own; a further one joins the
        // other buttons.
        if (sheet && cancel && !cancelCard_) {
            cancelCard_ = alertCard();
            root->addSubview(cancelCard_);
            cancelCard_->addSubview(button);
        } else {
            card_->addSubview(button);
        }
        // Pushed once for each action and in the same order, which keeps the indexes of buttons_
        // and actions_ paired.
        buttons_.push_back(std::move(button));
    }
    // A popover's card is as tall as the sheet.
    if (modalPresentationStyle() == ModalPresentationStyle::popover) {
        // hairlines_ was just emptied, so a count left from the last layout would make addHairline
        // index past its end.
        hairlinesUsed_ = 0;
        // Only the returned height matters here, and the area's height of 10000 plays no part in
        // it. Two plain actions without a header give 2 * 57 = 114.
        setPreferredContentSize({popoverSheetWidth, layoutSheet(Rect(0, 0, popoverSheetWidth, 10000), true)});
    }
    root->setNeedsLayout();
}

std::shared_ptr<Button> AlertController::buttonForAction(std::size_t actionIndex) const {
    // Also null for a valid action while the view is not loaded, because buttons_ is still empty.
    return actionIndex < buttons_.size() ? buttons_[actionIndex] : nullptr;
}

void AlertController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    auto root = viewIfLoaded();
    if (!root || !card_) {
        return;
    }
    // The tint is the window's only once the alert is in it: titles take it here, as their symbols do.
    for (std::size_t i = 0; i < buttons_.size() && i < actions_.size(); ++i) {
        // Destructive titles keep the red that rebuild gave them.
        if (actions_[i]->style() != AlertAction::Style::destructive &&
            buttons_[i]->titleColor(ControlState::normal) != root->tintColor()) {
            buttons_[i]->setTitleColor(root->tintColor(), ControlState::normal);
        }
    }
    // Starts handing out the kept hairlines from the first again; each layout pass depends on this
    // reset.
    hairlinesUsed_ = 0;
    Rect b = root->bounds();
    EdgeInsets safe = root->safeAreaInsets();
    Rect area(b.minX() + safe.left, b.minY() + safe.top, std::max(0.0, b.width() - safe.left - safe.right),
              std::max(0.0, b.height() - safe.top - safe.bottom));
    // A popover's card dims nothing, and is drawn by the popover: its view is the card.
    const bool popoverCard = isShownAsPopoverCard();
    root->setBackgroundColor(popoverCard ? std::nullopt : std::optional<Color>(alertDimming()));
    card_->setBackgroundColor(popoverCard ? std::nullopt : std::optional<Color>(alertCardColor()));
    if (style_ == Style::actionSheet) {
        // As a popover card the sheet fills the whole view; otherwise it stays inside the safe
        // area.
        layoutSheet(popoverCard ? b : area, popoverCard);
    } else {
        layoutAlert(area);
    }
    // Lines that an earlier pass needed and this one did not would otherwise stay visible at their
    // old places.
    for (std::size_t i = hairlinesUsed_; i < hairlines_.size(); ++i) {
        hairlines_[i]->setHidden(true);
    }
}

void AlertController::addHairline(const Rect& frame) {
    // Kept from one layout to the next, so that laying out again changes nothing.
    if (hairlinesUsed_ == hairlines_.size()) {
        auto line = View::create(frame);
        line->setBackgroundColor(Color::separator());
        // Lines lie over the edges of buttons and must not take touches meant for them.
        line->setUserInteractionEnabled(false);
        card_->addSubview(line);
        hairlines_.push_back(std::move(line));
    }
    // hairlinesUsed_ is the index of the next line to reuse. It never passes the size of
    // hairlines_, because a line is appended just above when they are equal.
    auto& line = hairlines_[hairlinesUsed_++];
    line->setHidden(false);
    line->setFrame(frame);
}

namespace {

// The order the buttons take on screen: the cancel action where its style puts it.
std::vector<std::size_t> alertButtonOrder(const std::vector<std::shared_ptr<AlertAction>>& actions, bool cancelFirst) {
    std::vector<std::size_t> order;
    std::optional<std::size_t> cancel;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (!cancel && actions[i]->style() == AlertAction::Style::cancel) {
            cancel = i;
        } else {
            order.push_back(i);
        }
    }
    if (cancel) {
        // The entries are indexes into the actions. For three actions with the cancel at index 1,
        // the others give 0, 2; the result is 0, 2, 1 with the cancel last and 1, 0, 2 with it
        // first.
        order.insert(cancelFirst ? order.begin() : order.end(), *cancel);
    }
    return order;
}

} // namespace

double AlertController::layoutAlert(const Rect& area) {
    double width = std::min(alertWidth, area.width());
    double inner = std::max(0.0, width - 2 * alertPadding);
    // From here y runs down the card in the card's own coordinates; the card itself is centred in
    // the area at the end.
    double y = 19;
    double title = placeAlertLabel(*titleLabel_, alertPadding, y, inner);
    y += title;
    double message = placeAlertLabel(*messageLabel_, alertPadding, y + (title > 0 ? 2 : 0), inner);
    // With a title 20 high and a message 16 high, the title starts at 19, the message at 41, and y
    // becomes 57. Without fields another 19 puts the buttons at 76, and one row of them makes the
    // card 120 high.
    y += message + (title > 0 && message > 0 ? 2 : 0);
    y += textFields_.empty() ? 19 : 16;
    for (const auto& field : textFields_) {
        field->setFrame(Rect(alertPadding, y, inner, 24));
        y += 24 + 8;
    }
    if (!textFields_.empty()) {
        // Each field already left 8 below it, so the last one ends up 16 above the buttons.
        y += 8;
    }
    // Two actions side by side when both titles fit half the width.
    bool sideBySide = actions_.size() == 2;
    for (const auto& button : buttons_) {
        // At the full width of 270 a title may be at most 135 - 16 = 119 wide. One longer title is
        // enough to stack both buttons.
        sideBySide = sideBySide && button->titleLabel()->sizeThatFits({0, 0}).width <= width / 2 - 2 * 8;
    }
    // Side by side the cancel action comes first, on the left; stacked it goes to the bottom.
    auto order = alertButtonOrder(actions_, sideBySide);
    if (!buttons_.empty()) {
        addHairline(Rect(0, y - 0.5, width, 0.5));
    }
    if (sideBySide) {
        // Both entries exist, because sideBySide holds only for exactly two actions.
        buttons_[order[0]]->setFrame(Rect(0, y, width / 2, alertButtonHeight));
        buttons_[order[1]]->setFrame(Rect(width / 2, y, width / 2, alertButtonHeight));
        addHairline(Rect(width / 2 - 0.25, y, 0.5, alertButtonHeight));
        y += alertButtonHeight;
    } else {
        for (std::size_t n = 0; n < order.size(); ++n) {
            if (n > 0) {
                addHairline(Rect(0, y - 0.5, width, 0.5));
            }
            buttons_[order[n]]->setFrame(Rect(0, y, width, alertButtonHeight));
            y += alertButtonHeight;
        }
    }
    double height = std::min(y, area.height());
    card_->setFrame(Rect(area.midX() - width / 2, area.midY() - height / 2, width, height));
    return height;
}

double AlertController::layoutSheet(const Rect& area, bool popoverCard) {
    // Outside a popover the sheet leaves 8 at each side and stops at 400: an area 390 wide gives
    // 374, one 800 wide gives 400.
    double width = popoverCard ? area.width() : std::max(0.0, std::min(area.width() - 2 * sheetEdgeMargin, 400.0));
    double inner = std::max(0.0, width - 2 * alertPadding);
    double y = 0;
    bool header = (titleLabel_->text() && !titleLabel_->text()->empty()) ||
                  (messageLabel_->text() && !messageLabel_->text()->empty());
    if (header) {
        y = 14;
        double title = placeAlertLabel(*titleLabel_, alertPadding, y, inner);
        y += title;
        // With a title and a message each 16 high, the title starts at 14, the message at 42, and
        // the first button at 72.
        y += placeAlertLabel(*messageLabel_, alertPadding, y + (title > 0 ? 12 : 0), inner) + (title > 0 ? 12 : 0) + 14;
    } else {
        placeAlertLabel(*titleLabel_, alertPadding, 0, inner);
        placeAlertLabel(*messageLabel_, alertPadding, 0, inner);
    }
    auto order = alertButtonOrder(actions_, false);
    std::optional<std::size_t> cancelIndex;
    for (std::size_t i : order) {
        // The superview shows which button rebuild put in the cancel card. It is left out of the
        // running height and placed with its own card below.
        if (cancelCard_ && buttons_[i]->superview() == cancelCard_) {
            cancelIndex = i;
            continue;
        }
        // Without a header the first button starts at 0 and needs no line above it.
        if (y > 0) {
            addHairline(Rect(0, y - 0.5, width, 0.5));
        }
        buttons_[i]->setFrame(Rect(0, y, width, sheetButtonHeight));
        y += sheetButtonHeight;
    }
    if (popoverCard) {
        if (cancelCard_) {
            // The cancel button is not shown in a popover, and the returned height leaves it out
            // as well.
            cancelCard_->setHidden(true);
        }
        // A pass outside a popover may have hidden the card for being empty.
        card_->setHidden(false);
        card_->setFrame(Rect(area.minX(), area.minY(), width, y));
        return y;
    }
    // The cards are stacked upwards from the bottom. If the area ends at 800, the cancel card
    // spans 735 to 792, and a main card 114 high spans 613 to 727.
    double bottom = area.maxY() - sheetEdgeMargin;
    double x = area.midX() - width / 2;
    if (cancelCard_) {
        cancelCard_->setHidden(false);
    }
    if (cancelIndex) {
        cancelCard_->setFrame(Rect(x, bottom - sheetButtonHeight, width, sheetButtonHeight));
        // Relative to the cancel card, not to the root view.
        buttons_[*cancelIndex]->setFrame(Rect(0, 0, width, sheetButtonHeight));
        bottom -= sheetButtonHeight + sheetEdgeMargin;
    }
    // With nothing but a cancel action and no header, the main card would be an empty strip.
    card_->setHidden(y == 0);
    card_->setFrame(Rect(x, bottom - y, width, y));
    return y;
}

void AlertController::takeAction(const std::shared_ptr<AlertAction>& action) {
    if (!action->isEnabled()) {
        return;
    }
    // The closure holds the action itself, so its handler can still run if the controller is gone
    // by then. Because the dismissal comes first, the handler may present something else.
    dismissThen([action] {
        if (action->handler()) {
            action->handler()(*action);
        }
    });
}

bool AlertController::simulateTap(std::size_t actionIndex) {
    if (actionIndex >= actions_.size() || !actions_[actionIndex]->isEnabled()) {
        return false;
    }
    auto root = viewIfLoaded();
    // A tap needs an alert that is on screen, so one that was never presented answers false.
    if (!root || !root->window()) {
        return false;
    }
    // A popover's card has no cancel button: a touch beside the card stands for it.
    if (actions_[actionIndex]->style() == AlertAction::Style::cancel && isShownAsPopoverCard()) {
        // Takes the same way out as a finger landing beside the card, without calling takeAction
        // for the cancel action.
        auto popover = popoverPresentationController();
        return popover && popover->dismissForTouchOutside();
    }
    auto button = buttonForAction(actionIndex);
    // The qualifier is needed because the member functions named simulateTap hide the free one.
    // The tap goes through the real button, whose touchUpInside action calls takeAction.
    return button && ui::simulateTap(*button);
}

void AlertController::addTextField(const std::function<void(TextField&)>& configuration) {
    if (style_ != Style::alert) {
        // A sheet reports the misuse and stays unchanged; the configuration is not called.
        reportLayoutDiagnostic("Text fields can only be added to an alert controller of the alert style");
        return;
    }
    auto field = TextField::create();
    if (configuration) {
        // Runs once, before the field joins a card, while rebuild may place the same field many
        // times.
        configuration(*field);
    }
    textFields_.push_back(std::move(field));
    rebuild();
}

bool AlertController::simulateTap(const std::string& actionTitle) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i]->title() == actionTitle) {
            // The first action with this title decides: if it is disabled the answer is false, and
            // a later one with the same title is not tried.
            return simulateTap(i);
        }
    }
    return false;
}

} // namespace ui
