/*
 * Implements the non-template half of JSON coding: key conversion, the reading and writing of
 * single values, and keyed access to objects. Encoders and decoders are light handles that point
 * at a JSON node and at state shared by the whole run, holding the options and the first error. A
 * failing step records its error there and goes on with a placeholder, so callers need no checks
 * between keys and later failures don't replace the first. The JSON tree and the state must
 * therefore outlive each handle, and results mean something only once the top-level call has found
 * no error.
 */
#include "foundation/Coding.h"

#include <cmath>

#include <fmt/format.h>

namespace fnd {
namespace {
// Plain range checks cover ASCII letters only, so the bytes of other UTF-8 characters pass through
// key conversion unchanged, whatever the locale.
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
char toLower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
char toUpper(char c) {
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// What the value is, for the debug descriptions of type mismatches.
std::string_view kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a Boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "a dictionary";
    // Signed, unsigned and floating-point numbers are separate kinds in the JSON library and all
    // land here.
    default:
        return "a number";
    }
}
} // namespace

std::string convertToSnakeCase(std::string_view key) {
    // Only the part between the outer underscores is converted: "__myKey_" becomes "__my_key_". An
    // empty key or one made only of underscores has no such part and is returned as it is.
    std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) {
        return std::string(key);
    }
    std::size_t last = key.find_last_not_of('_');
    std::string out(key.substr(0, first));
    for (std::size_t i = first; i <= last; ++i) {
        char c = key[i];
        // The first letter never gets a separator, and a capital already behind an underscore gets
        // no second one: "my_Value" becomes "my_value".
        if (isUpper(c) && i > first && key[i - 1] != '_') {
            // A new word starts after a lower-case letter or digit, and at the last capital of an acronym
            // that a lower-case letter follows ("URLValue" -> "url_value").
            bool afterAcronym = isUpper(key[i - 1]) && i < last && isLower(key[i + 1]);
            if (!isUpper(key[i - 1]) || afterAcronym) {
                out += '_';
            }
        }
        out += toLower(c);
    }
    out += key.substr(last + 1);
    return out;
}

// Not an exact inverse of convertToSnakeCase, because the case of acronyms is lost: "myURLValue"
// is written as "my_url_value" and comes back as "myUrlValue". Lookups under the snake-case
// strategy must use the latter spelling.
std::string convertFromSnakeCase(std::string_view key) {
    std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) {
        return std::string(key);
    }
    std::size_t last = key.find_last_not_of('_');
    std::string_view middle = key.substr(first, last - first + 1);
    if (middle.find('_') == std::string_view::npos) {
        return std::string(key);
    }
    std::string out(key.substr(0, first));
    bool firstWord = true;
    std::size_t start = 0;
    // The last word ends at middle.size(), which puts start one past it and ends the loop. Doubled
    // underscores give an empty word that adds nothing, so "a__b" becomes "aB".
    while (start <= middle.size()) {
        std::size_t end = std::min(middle.find('_', start), middle.size());
        std::string_view word = middle.substr(start, end - start);
        for (std::size_t i = 0; i < word.size(); ++i) {
            // The first word keeps its case, while later ones are capitalized and the rest of
            // their letters lowered: "my_URL" becomes "myUrl".
            out += firstWord ? word[i] : (i == 0 ? toUpper(word[i]) : toLower(word[i]));
        }
        firstWord = false;
        start = end + 1;
    }
    out += key.substr(last + 1);
    return out;
}

// The size is in bytes: a signed 4 gives "Int32", an unsigned 1 gives "UInt8", and 8 gives the
// bare "Int" or "UInt".
std::string detail::integerTypeName(bool isSigned, std::size_t size) {
    std::string name = isSigned ? "Int" : "UInt";
    return size == 8 ? name : fmt::format("{}{}", name, size * 8);
}

// ---- encoding ----

KeyedEncodingContainer Encoder::container() {
    // A value that is already an object is kept, so asking for the container again adds to the
    // same keys. Anything else, such as the null a new value starts as, is replaced.
    if (!value_->is_object()) {
        *value_ = Json::object();
    }
    return KeyedEncodingContainer(*state_, *value_, path_);
}

void Encoder::invalidValue(std::string valueDescription, std::string debugDescription) {
    state_->record(EncodingError::invalidValue(std::move(valueDescription), path_, std::move(debugDescription)));
}

void Encoder::encodeDouble(double value) {
    // JSON has no form for NaN or the infinities. The value is still stored after the error is
    // recorded, but encodeToJson then returns the error instead of the tree.
    if (!std::isfinite(value)) {
        invalidValue(fmt::format("{}", value), fmt::format("Unable to encode {} directly in JSON.", value));
    }
    *value_ = value;
}

void Encoder::encodeDate(Date date) {
    if (state_->options.dateStrategy == DateCodingStrategy::iso8601) {
        *value_ = iso8601String(date);
    } else {
        // Going through encodeDouble gives a non-finite interval the same error as any other
        // number.
        encodeDouble(date.timeIntervalSinceReferenceDate());
    }
}

void Encoder::encodeJson(const Json& value) {
    // The tree is stored whole without passing through put, so its keys are not converted, and an
    // error carries the path of the tree, not of the number inside it.
    if (auto number = firstNonFiniteNumber(value)) {
        invalidValue(fmt::format("{}", *number), fmt::format("Unable to encode {} directly in JSON.", *number));
    }
    *value_ = value;
}

// The one place where written keys are converted; coding paths keep the original spelling. Keys
// that convert to the same text share an entry and the last one wins, as with "myURL" and "myUrl",
// both "my_url".
void KeyedEncodingContainer::put(std::string_view key, Json value) {
    std::string name =
        state_->options.keyStrategy == KeyCodingStrategy::snakeCase ? convertToSnakeCase(key) : std::string(key);
    (*object_)[name] = std::move(value);
}

std::expected<Data, EncodingError> JSONEncoder::write(const Json& json) {
    auto data = jsonWriteData(json);
    if (!data) {
        // The writer's own error type is reduced to its debug description, or to an empty text if
        // it has none. The path is empty because the finished tree no longer knows which value
        // came from where.
        const auto& info = data.error().userInfo();
        auto debug = info.find(std::string(Error::debugDescriptionKey));
        return std::unexpected(EncodingError::invalidValue("text", {}, debug == info.end() ? "" : debug->second));
    }
    return std::move(*data);
}

// ---- decoding ----

KeyedDecodingContainer Decoder::container() {
    bool isObject = expect(value_->is_object(), "Dictionary<String, Any>");
    // A null object stands for an empty container. Later lookups in it fail too, but the error
    // recorded by expect came first and is the one reported.
    return KeyedDecodingContainer(*state_, isObject ? value_ : nullptr, path_);
}

void Decoder::dataCorrupted(std::string debugDescription) {
    fail(DecodingError::dataCorrupted(path_, std::move(debugDescription)));
}

// Null is told apart from a wrong kind: for a String, null records valueNotFound and 5 records
// typeMismatch. On false the caller has to supply a placeholder itself.
bool Decoder::expect(bool hasKind, const std::string& typeName) {
    if (hasKind) {
        return true;
    }
    if (value_->is_null()) {
        fail(DecodingError::valueNotFound(typeName, path_,
                                          fmt::format("Expected {} value but found null instead.", typeName)));
    } else {
        fail(DecodingError::typeMismatch(
            typeName, path_, fmt::format("Expected to decode {} but found {} instead.", typeName, kindName(*value_))));
    }
    return false;
}

std::string Decoder::decodeString() {
    return expect(value_->is_string(), "String") ? value_->get<std::string>() : std::string();
}

bool Decoder::decodeBool() {
    return expect(value_->is_boolean(), "Bool") && value_->get<bool>();
}

double Decoder::decodeDouble() {
    // Integers count as numbers here, so 5 is read as 5.0.
    return expect(value_->is_number(), "Double") ? value_->get<double>() : 0;
}

std::optional<std::int64_t> Decoder::decodeSigned(std::int64_t min, std::int64_t max, const std::string& typeName) {
    if (!expect(value_->is_number(), typeName)) {
        return std::nullopt;
    }
    auto number = jsonInteger(*value_);
    // The bounds are the limits of the requested type, so 300 read as an Int8 is data corrupted,
    // not truncated. The caller turns the empty result into a placeholder 0.
    if (!number || *number < min || *number > max) {
        dataCorrupted(fmt::format("Parsed JSON number <{}> does not fit in {}.", value_->dump(), typeName));
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint64_t> Decoder::decodeUnsigned(std::uint64_t max, const std::string& typeName) {
    if (!expect(value_->is_number(), typeName)) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> number;
    // Unsigned numbers are taken directly because those above the signed 64-bit maximum would not
    // fit the result of jsonInteger. Other numbers go through it and must not be negative, so the
    // cast cannot wrap and -1 is rejected.
    if (value_->is_number_unsigned()) {
        number = value_->get<std::uint64_t>();
    } else if (auto integer = jsonInteger(*value_); integer && *integer >= 0) {
        number = static_cast<std::uint64_t>(*integer);
    }
    if (!number || *number > max) {
        dataCorrupted(fmt::format("Parsed JSON number <{}> does not fit in {}.", value_->dump(), typeName));
        return std::nullopt;
    }
    return number;
}

namespace {
// The value a text converts to; a text that does not convert is data corrupted.
template <class T, class Convert>
T convertText(Decoder& decoder, const std::string& text, Convert convert, const char* failure) {
    // The text argument is decoded before this body runs, so a value of the wrong kind has already
    // set the error and its empty placeholder is not converted. An error from earlier in the run
    // skips the conversion as well.
    if (decoder.failed()) {
        return {};
    }
    if (auto value = convert(text)) {
        return *value;
    }
    decoder.dataCorrupted(failure);
    return {};
}
} // namespace

Data Decoder::decodeData() {
    return convertText<Data>(*this, decodeString(), dataFromBase64, "Encountered Data is not valid Base64.");
}

Date Decoder::decodeDate() {
    if (state_->options.dateStrategy == DateCodingStrategy::secondsSinceReferenceDate) {
        return Date(decodeDouble());
    }
    return convertText<Date>(*this, decodeString(), dateFromISO8601, "Expected date string to be ISO8601-formatted.");
}

KeyedDecodingContainer::KeyedDecodingContainer(detail::DecodingState& state, const Json* object, CodingPath path)
    : state_(&state), object_(object), path_(std::move(path)) {
    // Keys are converted once, up front, since the original JSON key cannot be worked out reliably
    // from the camel-case one. The stored pointers lead into the JSON tree, not into this
    // container, so copies such as the one made by attempt stay valid.
    if (object_ != nullptr && state_->options.keyStrategy == KeyCodingStrategy::snakeCase) {
        for (auto it = object_->begin(); it != object_->end(); ++it) {
            convertedKeys_.emplace_back(convertFromSnakeCase(it.key()), &it.value());
        }
    }
}

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    std::vector<std::string> keys;
    if (object_ == nullptr) {
        return keys;
    }
    if (state_->options.keyStrategy == KeyCodingStrategy::snakeCase) {
        // Different JSON keys can convert to the same name, as "my_url" and "my__url" do; the name
        // is then listed twice, and find returns the value that comes first in the object.
        for (const auto& [key, value] : convertedKeys_) {
            keys.push_back(key);
        }
    } else {
        for (auto it = object_->begin(); it != object_->end(); ++it) {
            keys.push_back(it.key());
        }
    }
    return keys;
}

const Json* KeyedDecodingContainer::find(std::string_view key) const {
    if (object_ == nullptr) {
        return nullptr;
    }
    if (state_->options.keyStrategy == KeyCodingStrategy::snakeCase) {
        for (const auto& [converted, value] : convertedKeys_) {
            if (converted == key) {
                return value;
            }
        }
        return nullptr;
    }
    return jsonMember(*object_, key);
}

void KeyedDecodingContainer::recordKeyNotFound(std::string_view key) {
    // With conversion on, the message shows both spellings, such as "visitToken" ("visit_token"),
    // so that the key can be found in the JSON text.
    std::string described = state_->options.keyStrategy == KeyCodingStrategy::snakeCase
                                ? fmt::format("\"{}\" (\"{}\")", key, convertToSnakeCase(key))
                                : fmt::format("\"{}\"", key);
    fail(DecodingError::keyNotFound(CodingKey{std::string(key), std::nullopt}, path_,
                                    fmt::format("No value associated with key {}.", described)));
}

void KeyedDecodingContainer::dataCorrupted(std::string_view key, std::string debugDescription) {
    fail(DecodingError::dataCorrupted(pathWith(key), std::move(debugDescription)));
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) {
    const Json* value = find(key);
    if (value == nullptr) {
        recordKeyNotFound(key);
        // Null is not an object, so container() returns an empty container; the valueNotFound it
        // tries to record is dropped because keyNotFound is already there.
        value = &nullValue();
    }
    return Decoder(*state_, *value, pathWith(key)).container();
}

const Json& KeyedDecodingContainer::nullValue() {
    static const Json null;
    return null;
}

std::expected<Json, DecodingError> JSONDecoder::read(const Data& data) {
    auto json = jsonRead(data);
    if (!json) {
        return std::unexpected(DecodingError::dataCorrupted({}, "The given data was not valid JSON.", json.error()));
    }
    return std::move(*json);
}

} // namespace fnd
