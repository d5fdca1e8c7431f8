/*
 * Reads, checks and writes the rows of a display step. An item comes into being through make, from
 * fields already in memory, or through decode, from a keyed container; both pass the method
 * through checkMethod first. encode writes the fields back under the keys that decode reads, so
 * the two must change together. The name tables near the top translate the enums to and from their
 * raw strings.
 */
#include "Steps/Display/StackStepItem.h"

#include "foundation/RawValueTable.h"

#include <algorithm>
#include <cctype>

namespace brivant {

namespace {
// Each table serves both directions through the rawValue and fromRawValue functions below, so
// changing a string changes what is accepted as well as what is produced.
constexpr auto contentModeNames = fnd::rawValueTable<ContentMode>({
    {ContentMode::scaleAspectFit, "scaleAspectFit"},
    {ContentMode::scaleAspectFill, "scaleAspectFill"},
});
constexpr auto itemTypeNames = fnd::rawValueTable<StackStepItem::ItemType>({
    {StackStepItem::ItemType::text, "text"},
    {StackStepItem::ItemType::image, "image"},
    {StackStepItem::ItemType::video, "video"},
    {StackStepItem::ItemType::audio, "audio"},
    {StackStepItem::ItemType::button, "button"},
    {StackStepItem::ItemType::dateTime, "dateTime"},
});
constexpr auto dateTypeNames = fnd::rawValueTable<StackStepItem::DateType>({
    {StackStepItem::DateType::date, "date"},
    {StackStepItem::DateType::time, "time"},
});

// Locale-independent: only ASCII letters change.
std::string stackMethodUpperCased(std::string text) {
    // The character is taken as unsigned because std::toupper is undefined for negative values.
    // Bytes outside a to z, such as those of a UTF-8 "é", pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    return text;
}
} // namespace

std::string rawValue(ContentMode mode) {
    return std::string(contentModeNames.rawValue(mode));
}
// The unnamed type_identity argument carries no data. It selects the overload, since functions
// cannot differ by return type alone.
std::optional<ContentMode> fromRawValue(std::type_identity<ContentMode>, std::string_view raw) {
    return contentModeNames.value(raw);
}
std::string rawValue(StackStepItem::ItemType type) {
    return std::string(itemTypeNames.rawValue(type));
}
std::optional<StackStepItem::ItemType> fromRawValue(std::type_identity<StackStepItem::ItemType>, std::string_view raw) {
    return itemTypeNames.value(raw);
}
std::string rawValue(StackStepItem::DateType type) {
    return std::string(dateTypeNames.rawValue(type));
}
std::optional<StackStepItem::DateType> fromRawValue(std::type_identity<StackStepItem::DateType>, std::string_view raw) {
    return dateTypeNames.value(raw);
}

std::optional<fnd::Date> stackItemDateTime(std::string_view text) {
    return fnd::dateFromISO8601(text);
}

// An absent method is accepted, as most kinds of row have no need of one. "delete" becomes
// "DELETE" and passes; "post" gives the error "POST actions are not supported".
std::optional<ParseError> StackStepItem::checkMethod(const std::optional<std::string>& method) {
    if (!method) {
        return std::nullopt;
    }
    auto upper = stackMethodUpperCased(*method);
    auto known = fromRawValue(std::type_identity<HTTPMethod>{}, upper);
    // An empty optional equals neither value, so an unknown method name ends in the same error as
    // a known but unsupported one.
    if (known == HTTPMethod::PUT || known == HTTPMethod::DELETE) {
        return std::nullopt;
    }
    return ParseError::invalidStepData(upper + " actions are not supported");
}

std::optional<HTTPMethod> StackStepItem::httpMethod() const {
    if (!fields_.method) {
        return std::nullopt;
    }
    return fromRawValue(std::type_identity<HTTPMethod>{}, stackMethodUpperCased(*fields_.method));
}

// Stores the fields as they are once the method passes. The date-time is not derived from the text
// here, as decode does, so the caller has to fill it in.
std::expected<StackStepItem, ParseError> StackStepItem::make(Fields fields) {
    if (auto error = checkMethod(fields.method)) {
        return std::unexpected(std::move(*error));
    }
    return StackStepItem(std::move(fields));
}

// Errors are recorded in the container, not returned, so an item comes back even on failure. The
// caller must check container.failed() before using it.
StackStepItem StackStepItem::decode(fnd::KeyedDecodingContainer& container) {
    Fields f;
    f.method = container.decodeIfPresent<std::string>("method");
    // A malformed method has to be caught here: with no value in f.method, checkMethod would take
    // it for an absent one and reading would go on.
    if (container.failed()) {
        return StackStepItem(std::move(f));
    }
    if (auto error = checkMethod(f.method)) {
        // The parse error is passed along inside the decoding error, together with the coding path
        // that tells where in the data it arose.
        container.fail(
            fnd::DecodingError::dataCorrupted(container.codingPath(), error->description(), error->toError()));
        return StackStepItem(std::move(f));
    }
    f.type = container.decode<ItemType>("type");
    f.name = container.decodeIfPresent<std::string>("name");
    f.label = container.decodeIfPresent<std::string>("label");
    f.text = container.decodeIfPresent<std::string>("text");
    f.previewURL = container.decodeIfPresent<std::string>("previewURL");
    f.url = container.decodeIfPresent<std::string>("url");
    f.onSuccess = container.decodeIfPresent<SuccessAction>("onSuccess");
    f.modalWorkflow = container.decodeIfPresent<std::string>("modalWorkflow");
    f.buttonStyle = container.decodeIfPresent<ButtonStyle>("style");
    f.contentMode = container.decodeIfPresent<ContentMode>("contentMode");
    // An absent flag reads as false, here and for the two playback flags below.
    f.fullScreenImageOnTap = container.decodeIfPresent<bool>("fullScreenImageOnTap").value_or(false);
    f.fullScreenImageURL = container.decodeIfPresent<std::string>("fullScreenImageURL");
    // The key differs from the field name, as "style" does for buttonStyle; encode has to use the
    // same keys.
    f.systemURL = container.decodeIfPresent<std::string>("appleSystemURL");
    f.confirmTitle = container.decodeIfPresent<std::string>("confirmTitle");
    f.confirmText = container.decodeIfPresent<std::string>("confirmText");
    f.sfSymbolName = container.decodeIfPresent<std::string>("sfSymbolName");
    f.dateType = container.decodeIfPresent<DateType>("dateType");
    // Text that is not a valid date-time does not fail the reading: dateTime stays empty and the
    // text is kept. On other kinds of row the text is never parsed.
    if (f.type == ItemType::dateTime && f.text) {
        f.dateTime = stackItemDateTime(*f.text);
    }
    f.playVideoPictureInPicture = container.decodeIfPresent<bool>("playVideoPictureInPicture").value_or(false);
    f.playAudioInBackground = container.decodeIfPresent<bool>("playAudioInBackground").value_or(false);
    f.imageStyle = container.decodeIfPresent<ImageStyle>("imageStyle");
    return StackStepItem(std::move(f));
}

void StackStepItem::encode(fnd::KeyedEncodingContainer& container) const {
    const Fields& f = fields_;
    container.encode("type", f.type);
    container.encodeIfPresent("name", f.name);
    container.encodeIfPresent("label", f.label);
    // Also stands for the date-time, which has no key of its own: decode rebuilds it from this
    // text, so a date-time set without text is not written.
    container.encodeIfPresent("text", f.text);
    container.encodeIfPresent("previewURL", f.previewURL);
    container.encodeIfPresent("url", f.url);
    container.encodeIfPresent("method", f.method);
    container.encodeIfPresent("onSuccess", f.onSuccess);
    container.encodeIfPresent("modalWorkflow", f.modalWorkflow);
    container.encodeIfPresent("style", f.buttonStyle);
    container.encodeIfPresent("contentMode", f.contentMode);
    // Flags are written even when false, so one that was absent on reading comes out as an
    // explicit false.
    container.encode("fullScreenImageOnTap", f.fullScreenImageOnTap);
    container.encodeIfPresent("fullScreenImageURL", f.fullScreenImageURL);
    container.encodeIfPresent("appleSystemURL", f.systemURL);
    container.encodeIfPresent("confirmTitle", f.confirmTitle);
    container.encodeIfPresent("confirmText", f.confirmText);
    container.encodeIfPresent("sfSymbolName", f.sfSymbolName);
    container.encodeIfPresent("dateType", f.dateType);
    container.encode("playVideoPictureInPicture", f.playVideoPictureInPicture);
    container.encode("playAudioInBackground", f.playAudioInBackground);
    container.encodeIfPresent("imageStyle", f.imageStyle);
}

} // namespace brivant
