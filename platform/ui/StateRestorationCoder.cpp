/*
 * Holds saved values as one JSON object in which each key maps to its own keyed archive. The typed
 * encoders box their value and go through encodeObject; the typed decoders go through decodeObject
 * with a single allowed class and turn an error into a default. fromData and data convert the
 * whole object from and to bytes.
 */
#include "ui/StateRestorationCoder.h"

#include "foundation/Boxed.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/Number.h"

namespace ui {

std::expected<StateRestorationCoder, fnd::Error> StateRestorationCoder::fromData(const fnd::Data& data) {
    auto json = fnd::jsonRead(data);
    if (!json || !json->is_object()) {
        return std::unexpected(fnd::CocoaError::make(fnd::CocoaError::coderReadCorrupt, "not a restorable state"));
    }
    // Only the outer shape is checked here: {"a": 1} is refused, {"a": {}} passes. What an archive
    // holds is checked when decodeObject reads it.
    for (const auto& [key, archive] : json->items()) {
        if (!archive.is_object()) {
            return std::unexpected(
                fnd::CocoaError::make(fnd::CocoaError::coderReadCorrupt, "the value of \"" + key + "\" is no archive"));
        }
    }
    return StateRestorationCoder(std::move(*json));
}

std::expected<fnd::Data, fnd::Error> StateRestorationCoder::data() const {
    return fnd::jsonWriteData(values_);
}

void StateRestorationCoder::encodeObject(std::string_view key, const fnd::Id& object) {
    if (!object) {
        // Erasing a key that is not there does nothing, so encoding null twice is harmless.
        values_.erase(std::string(key));
        return;
    }
    values_[std::string(key)] = fnd::KeyedArchiver::archivedJson(object);
}

void StateRestorationCoder::encodeBool(std::string_view key, bool value) {
    encodeObject(key, fnd::Number::boolean(value));
}

void StateRestorationCoder::encodeInteger(std::string_view key, std::int64_t value) {
    encodeObject(key, fnd::Number::integer(value));
}

void StateRestorationCoder::encodeString(std::string_view key, std::string_view value) {
    encodeObject(key, fnd::String::make(std::string(value)));
}

bool StateRestorationCoder::containsValueForKey(std::string_view key) const {
    return values_.contains(std::string(key));
}

std::expected<fnd::Id, fnd::Error>
StateRestorationCoder::decodeObject(std::string_view key, std::initializer_list<const fnd::Class*> allowed) const {
    auto found = values_.find(std::string(key));
    if (found == values_.end()) {
        // This is a successful result holding null, so a caller has to test the pointer as well as
        // the error.
        return nullptr;
    }
    return fnd::KeyedUnarchiver::unarchivedObjectFromJson(
        *found, fnd::KeyedUnarchiver::Classes(allowed.begin(), allowed.size()));
}

bool StateRestorationCoder::decodeBool(std::string_view key) const {
    auto value = decodeObject(key, {&fnd::Number::staticClass()});
    // An error and a null object both end as a null number here, which gives false below.
    auto number = value ? std::dynamic_pointer_cast<fnd::Number>(*value) : nullptr;
    return number && number->boolValue();
}

std::int64_t StateRestorationCoder::decodeInteger(std::string_view key) const {
    auto value = decodeObject(key, {&fnd::Number::staticClass()});
    auto number = value ? std::dynamic_pointer_cast<fnd::Number>(*value) : nullptr;
    return number ? number->integerValue() : 0;
}

std::optional<std::string> StateRestorationCoder::decodeString(std::string_view key) const {
    auto value = decodeObject(key, {&fnd::String::staticClass()});
    auto text = value ? std::dynamic_pointer_cast<fnd::String>(*value) : nullptr;
    return text ? std::optional(text->value()) : std::nullopt;
}

} // namespace ui
