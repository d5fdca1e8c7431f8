/*
 * Holds one selectable row, from its creation to its use in templates. build makes a row from step
 * configuration, translating its texts and returning an error when a required key is missing,
 * while decode and encode carry a row through a coding container with its texts as they already
 * stand. For templates, value wraps content, which gathers the keys that are present, and
 * fetchValue looks up a single key. The same five key strings appear in build, decode, encode,
 * content and fetchValue, so a renamed key must change in each of them.
 */
#include "Steps/List/ListStepItem.h"

#include "Configuration/LocalizationService.h"
#include "Configuration/ParseError.h"
#include "Configuration/StringOrIntegerValue.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

ListStepItem::ListStepItem(std::string id, std::string text, std::optional<std::string> detailText,
                           std::optional<std::string> sfSymbolName, std::optional<std::string> imageURL)
    : id_(std::move(id)), text_(std::move(text)), detailText_(std::move(detailText)),
      sfSymbolName_(std::move(sfSymbolName)), imageURL_(std::move(imageURL)) {}

std::expected<ListStepItem, fnd::Error> ListStepItem::build(const fnd::Json& object,
                                                            const LocalizationService& localization) {
    auto id = stringOrIntegerValue("id", object);
    if (!id) {
        return std::unexpected(ParseError::invalidStepData("List item is missing required 'id' property").toError());
    }
    // The check below looks at the translated optional, not at the raw JSON, so text counts as
    // present only if translation returns a value.
    auto text = localization.translate(fnd::jsonString(object, "text"));
    if (!text) {
        return std::unexpected(ParseError::invalidStepData("List item is missing required 'text' property").toError());
    }
    return ListStepItem(std::move(*id), std::move(*text), localization.translate(fnd::jsonString(object, "detailText")),
                        fnd::jsonString(object, "sfSymbolName"), fnd::jsonString(object, "imageURL"));
}

ListStepItem ListStepItem::decode(fnd::KeyedDecodingContainer& container) {
    std::string id;
    // The integer reading is tried first: a coded 42 becomes "42", which encode then writes as a
    // string. Reading that string back gives the same id, so the row still compares equal after a
    // round trip.
    if (auto number = container.tryDecode<std::int64_t>("id")) {
        id = std::to_string(*number);
    } else {
        // The second reading's error is the one reported.
        id = container.decode<std::string>("id");
    }
    auto text = container.decode<std::string>("text");
    auto detailText = container.decodeIfPresent<std::string>("detailText");
    auto sfSymbolName = container.decodeIfPresent<std::string>("sfSymbolName");
    auto imageURL = container.decodeIfPresent<std::string>("imageURL");
    return ListStepItem(std::move(id), std::move(text), std::move(detailText), std::move(sfSymbolName),
                        std::move(imageURL));
}

void ListStepItem::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("id", id_);
    container.encode("text", text_);
    container.encodeIfPresent("detailText", detailText_);
    container.encodeIfPresent("sfSymbolName", sfSymbolName_);
    container.encodeIfPresent("imageURL", imageURL_);
}

fnd::Any ListStepItem::value() const {
    return content();
}

ValueProvider::Content ListStepItem::content() const {
    Content content{{"id", id_}, {"text", text_}};
    // Absent optional values are left out rather than stored as an empty value.
    if (detailText_) {
        content.emplace("detailText", *detailText_);
    }
    if (sfSymbolName_) {
        content.emplace("sfSymbolName", *sfSymbolName_);
    }
    if (imageURL_) {
        content.emplace("imageURL", *imageURL_);
    }
    return content;
}

// An absent optional and an unknown key both give an empty Any, so a caller cannot tell the two
// apart.
fnd::Any ListStepItem::fetchValue(std::string_view key) const {
    auto optional = [](const std::optional<std::string>& text) { return text ? fnd::Any(*text) : fnd::Any(); };
    if (key == "id") {
        return id_;
    }
    if (key == "text") {
        return text_;
    }
    if (key == "detailText") {
        return optional(detailText_);
    }
    if (key == "sfSymbolName") {
        return optional(sfSymbolName_);
    }
    if (key == "imageURL") {
        return optional(imageURL_);
    }
    return {};
}

std::shared_ptr<ValueProvider> ListStepItem::fetchProvider(std::string_view) const {
    return nullptr;
}

// Compares all five fields, so two rows that share an id but differ in text are unequal. An absent
// optional also differs from one that holds an empty string.
bool ListStepItem::operator==(const ListStepItem& other) const {
    return id_ == other.id_ && text_ == other.text_ && detailText_ == other.detailText_ &&
           sfSymbolName_ == other.sfSymbolName_ && imageURL_ == other.imageURL_;
}

} // namespace brivant
