#include "foundation/Json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace fnd {

std::optional<std::int64_t> jsonInteger(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    case Json::value_t::number_float: {
        double number = value.get<double>();
        // 2^63 itself is out of range; every double below it in magnitude converts without overflow.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> jsonNumber(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

std::optional<bool> jsonBoolean(const Json& value) {
    if (!value.is_boolean()) {
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<bool> jsonFlag(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (auto number = jsonNumber(value); number && (*number == 0 || *number == 1)) {
        return *number == 1;
    }
    return std::nullopt;
}

std::optional<std::string> jsonString(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace {
template <class Reader> auto readMember(const Json& object, std::string_view key, Reader reader) {
    const Json* member = jsonMember(object, key);
    return member ? reader(*member) : decltype(reader(*member))();
}
} // namespace

std::optional<std::int64_t> jsonInteger(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonInteger(v); });
}
std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonNumber(v); });
}
std::optional<bool> jsonBoolean(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonBoolean(v); });
}
std::optional<bool> jsonFlag(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonFlag(v); });
}
std::optional<std::string> jsonString(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonString(v); });
}

const Json* jsonObject(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && member->is_object() ? member : nullptr;
}

bool isArrayOfObjects(const Json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const Json& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

const Json* jsonArrayOfObjects(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && isArrayOfObjects(*member) ? member : nullptr;
}

std::optional<std::vector<std::string>> jsonArrayOfStrings(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    if (!member || !member->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const Json& element : *member) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t offset) {
    while (offset < text.size() && isBlank(text[offset])) {
        ++offset;
    }
    return offset;
}

// The offset of the bracket that opens one level more than the readers accept. The readers of the values recurse,
// so this also keeps a hostile text from exhausting the stack. Exact for valid JSON; text that is not JSON fails to
// parse anyway.
std::optional<std::size_t> tooDeepNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > jsonMaximumNesting) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

bool isScalarCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
}

// Where the text after a value that was read whole starts.
std::size_t trailingTextOffset(std::string_view text) {
    int depth = 0;
    bool inString = false;
    std::size_t i = skipBlanks(text, 0);
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) {
                    return skipBlanks(text, i + 1);
                }
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                return skipBlanks(text, i + 1);
            }
        } else if (depth == 0 && !isScalarCharacter(c)) {
            break; // the end of a top-level number or literal
        }
    }
    return skipBlanks(text, i);
}

struct ReadFailure {
    std::string reason;
    // Where reading stopped, when the reader knows.
    std::optional<std::size_t> offset = 0;
};

Error readError(const ReadFailure& failure) {
    std::string cause =
        failure.offset ? fmt::format("{} at offset {}", failure.reason, *failure.offset) : failure.reason;
    return CocoaError::make(CocoaError::propertyListReadCorrupt, cause)
        .withUserInfo(
            std::string(Error::localizedDescriptionKey),
            fmt::format("The data couldn\u2019t be read because it isn\u2019t in the correct format: {}.", cause));
}

// The library's syntax message without its prefix and without the text it last read, which is outside input and
// may not even be UTF-8.
std::string syntaxReason(std::string_view message) {
    if (auto dash = message.find(" - "); dash != std::string_view::npos) {
        message.remove_prefix(dash + 3);
    }
    if (auto lastRead = message.find("; last read: "); lastRead != std::string_view::npos) {
        message = message.substr(0, lastRead);
    }
    if (message.find("ill-formed UTF-8") != std::string_view::npos) {
        return "invalid UTF-8";
    }
    return std::string(message);
}

// The most values (objects, arrays, members and elements of every kind) one text may hold. A parsed value costs up
// to some 170 bytes, so a few bytes of text each ("[{},{},…]") would otherwise take gigabytes within the 64 MiB an
// answer may have; past this, a tree stays under 200 MB whatever its text.
constexpr std::size_t maximumValues = 1'000'000;

// The library's own tree builder, stopping at the first error with its cause and position instead of throwing, and
// at the value past maximumValues.
class TreeReader : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    TreeReader(Json& result, std::string_view text) : json_sax_dom_parser(result, false), text_(text) {}

    bool null() { return counted() && Base::null(); }
    bool boolean(bool value) { return counted() && Base::boolean(value); }
    bool number_integer(Json::number_integer_t value) { return counted() && Base::number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return counted() && Base::number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return counted() && Base::number_float(value, text);
    }
    bool string(Json::string_t& value) { return counted() && Base::string(value); }
    bool binary(Json::binary_t& value) { return counted() && Base::binary(value); }
    bool start_object(std::size_t length) { return counted() && Base::start_object(length); }
    bool start_array(std::size_t length) { return counted() && Base::start_array(length); }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        std::string_view message = error.what();
        if (error.id == 406) {
            // A number too large for a double: the offset where it starts.
            failure = ReadFailure{"number out of range", position - std::min(position, token.size())};
        } else if (message.ends_with("; expected end of input")) {
            failure = ReadFailure{"trailing text", trailingTextOffset(text_)};
        } else {
            // The position counts the character that failed, or the end of the text.
            failure = ReadFailure{syntaxReason(message), std::min(position == 0 ? 0 : position - 1, text_.size())};
        }
        return false;
    }

    std::optional<ReadFailure> failure;

private:
    bool counted() {
        if (++values_ <= maximumValues) {
            return true;
        }
        failure = ReadFailure{fmt::format("more than {} values", maximumValues), std::nullopt};
        return false;
    }

    std::string_view text_;
    std::size_t values_ = 0;
};

} // namespace

std::expected<Json, Error> jsonRead(std::string_view text) {
    if (auto offset = tooDeepNesting(text)) {
        return std::unexpected(readError({"nesting too deep", *offset}));
    }
    Json result;
    TreeReader reader(result, text);
    bool parsed = Json::sax_parse(text, &reader);
    // The library takes a NUL byte outside a text for the end of the input.
    std::size_t nul = text.find('\0');
    if (parsed && nul == std::string_view::npos) {
        return result;
    }
    if (parsed) {
        return std::unexpected(readError({"trailing text", trailingTextOffset(text)}));
    }
    ReadFailure failure = reader.failure.value_or(ReadFailure{"invalid JSON", 0});
    if (nul != std::string_view::npos && failure.offset && *failure.offset >= nul) {
        failure = {"unexpected NUL byte", nul};
    }
    return std::unexpected(readError(failure));
}

std::expected<Json, Error> jsonRead(const Data& data) {
    return jsonRead(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<double> firstNonFiniteNumber(const Json& value) {
    if (value.is_number_float()) {
        double number = value.get<double>();
        return std::isfinite(number) ? std::nullopt : std::optional(number);
    }
    if (value.is_structured()) {
        for (const Json& element : value) {
            if (auto found = firstNonFiniteNumber(element)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::expected<std::string, Error> jsonWrite(const Json& value) {
    if (auto number = firstNonFiniteNumber(value)) {
        return std::unexpected(CocoaError::make(CocoaError::coderInvalidValue,
                                                fmt::format("Invalid number value ({}) in JSON write", *number)));
    }
    try {
        return value.dump();
    } catch (const Json::type_error& error) {
        return std::unexpected(CocoaError::make(CocoaError::coderInvalidValue, error.what()));
    }
}

std::expected<Data, Error> jsonWriteData(const Json& value) {
    auto text = jsonWrite(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return dataFromString(*text);
}

} // namespace fnd
