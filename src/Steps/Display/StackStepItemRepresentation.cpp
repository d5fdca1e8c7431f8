/*
 * Turns a stack item into the value its row is built from. The item's type picks one alternative
 * of the variant, and the position of that alternative later gives the cell kind and so the reuse
 * identifier. Most rows copy the item's fields, while date-time text and button actions are worked
 * out by the two local helpers. Nothing is kept between calls, so equal items give equal rows.
 */
#include "Steps/Display/StackStepItemRepresentation.h"

namespace brivant {

namespace {
// Without both a date and a date type there is no text, and the row is left with its label alone.
std::optional<std::string> formattedDateTime(const StackStepItem& item) {
    if (!item.dateTime() || !item.dateType()) {
        return std::nullopt;
    }
    fnd::DateFormatter formatter = item.dateTimeFormatter();
    // One of the two styles is set to none in either case: a date item shows no time, and any
    // other type shows the time without the date.
    bool date = *item.dateType() == StackStepItem::DateType::date;
    formatter.setDateStyle(date ? fnd::DateFormatter::Style::mediumStyle : fnd::DateFormatter::Style::none);
    formatter.setTimeStyle(date ? fnd::DateFormatter::Style::none : fnd::DateFormatter::Style::shortStyle);
    return formatter.string(*item.dateTime());
}

StackStepItemButtonAction buttonAction(const StackStepItem& item) {
    if (item.modalWorkflow()) {
        return {StackStepItemButtonAction::ModalWorkflow{*item.modalWorkflow(), item.onSuccess()}};
    }
    // A URL with a method other than PUT or DELETE is not a remote action; it falls through to the
    // system URL and then to the simple tap.
    if (item.url() && item.method()) {
        auto method = item.httpMethod();
        // An empty method equals neither constant, so the dereference below is reached only with a
        // value.
        if (method == HTTPMethod::PUT || method == HTTPMethod::DELETE) {
            std::optional<ConfirmationAlert> alert;
            // The title decides whether there is an alert: a confirm text alone is ignored, and a
            // title alone gets an empty text.
            if (item.confirmTitle()) {
                alert = ConfirmationAlert{*item.confirmTitle(), item.confirmText().value_or("")};
            }
            return {StackStepItemButtonAction::Remote{RemoteAction{*method, *item.url(), item.onSuccess()}, alert}};
        }
    }
    if (item.systemURL()) {
        return {StackStepItemButtonAction::SystemAction{*item.systemURL()}};
    }
    return {StackStepItemButtonAction::SimpleTap{item.onSuccess()}};
}
} // namespace

std::string StackStepItemRepresentation::reuseIdentifier(Cell cell) {
    switch (cell) {
    case Cell::text:
        return "textReuseIdentifier";
    case Cell::image:
        return "imageReuseIdentifier";
    case Cell::video:
        return "videoReuseIdentifier";
    case Cell::audio:
        return "audioReuseIdentifier";
    case Cell::button:
        return "buttonReuseIdentifier";
    case Cell::dateTime:
        return "dateTimeReuseIdentifier";
    }
    return {};
}

// The variant's alternatives must stay in the order of Cell, because cell() casts the index:
// Button is alternative 4 and Cell::button has the value 4.
StackStepItemRepresentation representation(const StackStepItem& item) {
    using R = StackStepItemRepresentation;
    switch (item.type()) {
    case StackStepItem::ItemType::text:
        return {R::Text{item.label(), item.text()}};
    case StackStepItem::ItemType::image:
        return {R::Image{item.label(), item.previewURL(), item.url(), item.contentMode(), item.imageStyle()}};
    case StackStepItem::ItemType::video:
        return {R::Video{item.previewURL(), item.url(), item.playVideoPictureInPicture()}};
    case StackStepItem::ItemType::audio:
        return {R::Audio{item.previewURL(), item.url(), item.playAudioInBackground()}};
    case StackStepItem::ItemType::button:
        return {R::Button{item.label().value_or("NO_TITLE"), item.buttonStyle().value_or(ButtonStyle::primary),
                          buttonAction(item), item.sfSymbolName()}};
    case StackStepItem::ItemType::dateTime:
        return {R::DateTime{item.label(), formattedDateTime(item)}};
    }
    return {R::Text{}};
}

} // namespace brivant
