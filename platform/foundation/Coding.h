#pragma once

#include "foundation/CodingError.h"
#include "foundation/Data.h"
#include "foundation/Date.h"
#include "foundation/Json.h"

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Keyed coding in the style of the platform's coding containers, over fnd::Json.
//
// A type becomes codable in one of these ways:
// - members `void encode(fnd::KeyedEncodingContainer&) const` and `static T decode(fnd::KeyedDecodingContainer&)`;
// - a static `codingKeys()` returning a tuple of `fnd::field("key", &T::member)`, for plain records;
// - free functions found by argument-dependent lookup, for values that are coded as one value (a URL as its text):
//   `void encode(fnd::Encoder&, const T&)` and `T decode(fnd::Decoder&, std::type_identity<T>)`;
// - for enumerations coded by raw value: `R rawValue(E)` and `std::optional<E> fromRawValue(std::type_identity<E>, R)`.
//
// Decoding records the first error met and carries on with placeholder values, so that a decode function reads
// like the platform's (one call per key, no error plumbing); the top-level decoder reports that first error.
// Texts, Booleans, integers, doubles, Data (Base64 text), Date (by the date strategy), fnd::Json (as it is),
// std::optional, std::vector and std::map with text keys are built in.

namespace fnd {

// How the keys of keyed containers are written and read. Keys of text-keyed maps are never converted.
enum class KeyCodingStrategy {
    useDefaultKeys,
    // "visitToken" is written as "visit_token"; on reading, the JSON keys are converted back to camel case.
    snakeCase,
};

enum class DateCodingStrategy {
    // The default: a JSON number of seconds since 2001-01-01 00:00:00 UTC.
    secondsSinceReferenceDate,
    // An ISO 8601 text in UTC with the suffix "Z" and no fractional seconds.
    iso8601,
};

struct CodingOptions {
    KeyCodingStrategy keyStrategy = KeyCodingStrategy::useDefaultKeys;
    DateCodingStrategy dateStrategy = DateCodingStrategy::secondsSinceReferenceDate;
};

// "myURLValue" -> "my_url_value"; leading and trailing underscores stay.
std::string convertToSnakeCase(std::string_view key);
// "my_url_value" -> "myUrlValue"; leading and trailing underscores stay.
std::string convertFromSnakeCase(std::string_view key);

class Encoder;
class Decoder;
class KeyedEncodingContainer;
class KeyedDecodingContainer;

// How an absent optional member of a codingKeys record is written.
enum class AbsentValue { omitted, writtenAsNull };

template <class Owner, class Member> struct Field {
    std::string_view key;
    Member Owner::*member;
    AbsentValue absent = AbsentValue::omitted;
};

template <class Owner, class Member>
constexpr Field<Owner, Member> field(std::string_view key, Member Owner::*member,
                                     AbsentValue absent = AbsentValue::omitted) {
    return {key, member, absent};
}

namespace detail {
// What one encoding or decoding run shares: its options and the first error recorded.
template <class Failure> struct CodingState {
    CodingOptions options;
    std::optional<Failure> error;

    void record(Failure failure) {
        if (!error) {
            error = std::move(failure);
        }
    }
};
using EncodingState = CodingState<EncodingError>;
using DecodingState = CodingState<DecodingError>;

inline CodingPath appending(CodingPath path, CodingKey key) {
    path.push_back(std::move(key));
    return path;
}

template <class T> inline constexpr bool isOptional = false;
template <class T> inline constexpr bool isOptional<std::optional<T>> = true;
template <class T> inline constexpr bool isVector = false;
template <class T, class A> inline constexpr bool isVector<std::vector<T, A>> = true;
template <class T> inline constexpr bool isTextMap = false;
template <class T, class C, class A> inline constexpr bool isTextMap<std::map<std::string, T, C, A>> = true;
template <class T> inline constexpr bool isInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
concept HasEncodeHook = requires(Encoder& encoder, const T& value) {
    encode(encoder, value);
};
template <class T>
concept HasDecodeHook = requires(Decoder& decoder) {
    { decode(decoder, std::type_identity<T>{}) } -> std::same_as<T>;
};
template <class T>
concept HasKeyedEncode = requires(const T& value, KeyedEncodingContainer& container) {
    value.encode(container);
};
template <class T>
concept HasKeyedDecode = requires(KeyedDecodingContainer& container) {
    { T::decode(container) } -> std::same_as<T>;
};
template <class T>
concept HasCodingKeys = requires {
    T::codingKeys();
};
template <class T>
concept RawValueEnum = std::is_enum_v<T> && requires(T value) {
    rawValue(value);
    { fromRawValue(std::type_identity<T>{}, rawValue(value)) } -> std::same_as<std::optional<T>>;
};

template <class T> void callEncodeHook(Encoder& encoder, const T& value) {
    encode(encoder, value);
}
template <class T> T callDecodeHook(Decoder& decoder) {
    return decode(decoder, std::type_identity<T>{});
}
template <class E> auto callRawValue(E value) {
    return rawValue(value);
}
template <class E, class R> std::optional<E> callFromRawValue(const R& raw) {
    return fromRawValue(std::type_identity<E>{}, raw);
}

std::string integerTypeName(bool isSigned, std::size_t size);

// The unqualified name of the type that a decode expected, as the platform's errors name it.
template <class T> std::string codingTypeName() {
    if constexpr (std::is_same_v<T, bool>) {
        return "Bool";
    } else if constexpr (isInteger<T>) {
        return integerTypeName(std::is_signed_v<T>, sizeof(T));
    } else if constexpr (std::is_same_v<T, double>) {
        return "Double";
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Data>) {
        return "String";
    } else if constexpr (std::is_same_v<T, Date>) {
        return "Double";
    } else if constexpr (isVector<T>) {
        return "Array<Any>";
    } else {
        return "Dictionary<String, Any>";
    }
}
} // namespace detail

// The place where one value is written.
class Encoder {
public:
    template <class T> void encode(const T& value);
    void encodeNil() { *value_ = nullptr; }

    // Makes this value a JSON object and returns the container that fills it.
    KeyedEncodingContainer container();

    // Records that the value cannot be encoded; the first error recorded is the one the encoding reports.
    void invalidValue(std::string valueDescription, std::string debugDescription);
    bool failed() const { return state_->error.has_value(); }
    const CodingPath& codingPath() const { return path_; }
    const CodingOptions& options() const { return state_->options; }

private:
    friend class KeyedEncodingContainer;
    friend class JSONEncoder;
    Encoder(detail::EncodingState& state, Json& value, CodingPath path)
        : state_(&state), value_(&value), path_(std::move(path)) {}

    void encodeDouble(double value);
    void encodeDate(Date date);
    void encodeJson(const Json& value);
    template <class T> void encodeChild(Json& into, CodingKey key, const T& value) {
        Encoder(*state_, into, detail::appending(path_, std::move(key))).encode(value);
    }

    detail::EncodingState* state_;
    Json* value_;
    CodingPath path_;
};

// A JSON object being written; keys appear in the order they are first encoded.
class KeyedEncodingContainer {
public:
    // Encodes the value under the key; an absent std::optional is written as null.
    template <class T> void encode(std::string_view key, const T& value) {
        Json child;
        Encoder(*state_, child, pathWith(key)).encode(value);
        put(key, std::move(child));
    }
    // Leaves the key out when the value is absent.
    template <class T> void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) {
            encode(key, *value);
        }
    }
    void encodeNil(std::string_view key) { put(key, Json(nullptr)); }

    // A nested object under the key, filled by fill(KeyedEncodingContainer&).
    template <class Fill> void encodeNested(std::string_view key, Fill&& fill) {
        Json child = Json::object();
        {
            KeyedEncodingContainer nested(*state_, child, pathWith(key));
            std::forward<Fill>(fill)(nested);
        }
        put(key, std::move(child));
    }

    bool failed() const { return state_->error.has_value(); }
    const CodingPath& codingPath() const { return path_; }

private:
    friend class Encoder;
    KeyedEncodingContainer(detail::EncodingState& state, Json& object, CodingPath path)
        : state_(&state), object_(&object), path_(std::move(path)) {}

    CodingPath pathWith(std::string_view key) const { return detail::appending(path_, {std::string(key), {}}); }
    void put(std::string_view key, Json value);

    detail::EncodingState* state_;
    Json* object_;
    CodingPath path_;
};

// The place where one value is read.
class Decoder {
public:
    // Reads this value as T. On failure the error is recorded (the first one wins) and a placeholder returned.
    template <class T> T decode();
    bool decodeNil() const { return value_->is_null(); }

    // This value as a JSON object; when it is not one, the error is recorded and the container is empty.
    KeyedDecodingContainer container();

    // Records a data-corrupted error at this value's path.
    void dataCorrupted(std::string debugDescription);
    void fail(DecodingError error) { state_->record(std::move(error)); }
    bool failed() const { return state_->error.has_value(); }
    const CodingPath& codingPath() const { return path_; }
    const CodingOptions& options() const { return state_->options; }

private:
    friend class KeyedDecodingContainer;
    friend class JSONDecoder;
    Decoder(detail::DecodingState& state, const Json& value, CodingPath path)
        : state_(&state), value_(&value), path_(std::move(path)) {}

    // Whether the value has the kind the type needs; records valueNotFound or typeMismatch otherwise.
    bool expect(bool hasKind, const std::string& typeName);
    std::string decodeString();
    bool decodeBool();
    double decodeDouble();
    std::optional<std::int64_t> decodeSigned(std::int64_t min, std::int64_t max, const std::string& typeName);
    std::optional<std::uint64_t> decodeUnsigned(std::uint64_t max, const std::string& typeName);
    Data decodeData();
    Date decodeDate();
    template <class T> T decodeChild(const Json& value, CodingKey key) {
        return Decoder(*state_, value, detail::appending(path_, std::move(key))).decode<T>();
    }

    detail::DecodingState* state_;
    const Json* value_;
    CodingPath path_;
};

// A JSON object being read. Keys it does not ask for are ignored.
class KeyedDecodingContainer {
public:
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::vector<std::string> allKeys() const;

    // A missing key is keyNotFound; null is valueNotFound unless T is a std::optional.
    template <class T> T decode(std::string_view key) {
        const Json* value = find(key);
        if (value == nullptr) {
            recordKeyNotFound(key);
            value = &nullValue();
        }
        return Decoder(*state_, *value, pathWith(key)).decode<T>();
    }
    // A missing key or null gives nothing; a value of the wrong kind is still an error.
    template <class T> std::optional<T> decodeIfPresent(std::string_view key) {
        const Json* value = find(key);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        return Decoder(*state_, *value, pathWith(key)).decode<T>();
    }
    // The same, but the error is handed back instead of recorded (the platform's "try?").
    template <class T> std::expected<T, DecodingError> tryDecode(std::string_view key) const {
        return attempt([&](KeyedDecodingContainer& scratch) { return scratch.decode<T>(key); });
    }
    template <class T> std::expected<std::optional<T>, DecodingError> tryDecodeIfPresent(std::string_view key) const {
        return attempt([&](KeyedDecodingContainer& scratch) { return scratch.decodeIfPresent<T>(key); });
    }

    KeyedDecodingContainer nestedContainer(std::string_view key);

    // Records a data-corrupted error at the key's path.
    void dataCorrupted(std::string_view key, std::string debugDescription);
    void fail(DecodingError error) { state_->record(std::move(error)); }
    bool failed() const { return state_->error.has_value(); }
    const CodingPath& codingPath() const { return path_; }

private:
    friend class Decoder;
    KeyedDecodingContainer(detail::DecodingState& state, const Json* object, CodingPath path);

    const Json* find(std::string_view key) const;
    CodingPath pathWith(std::string_view key) const { return detail::appending(path_, {std::string(key), {}}); }
    void recordKeyNotFound(std::string_view key);
    static const Json& nullValue();
    template <class Read>
    auto attempt(Read read) const
        -> std::expected<decltype(read(std::declval<KeyedDecodingContainer&>())), DecodingError> {
        detail::DecodingState scratchState{state_->options, std::nullopt};
        KeyedDecodingContainer scratch = *this;
        scratch.state_ = &scratchState;
        auto value = read(scratch);
        if (scratchState.error) {
            return std::unexpected(std::move(*scratchState.error));
        }
        return value;
    }

    detail::DecodingState* state_;
    const Json* object_;
    CodingPath path_;
    // With the snake-case strategy: the JSON keys converted to camel case, with their values.
    std::vector<std::pair<std::string, const Json*>> convertedKeys_;
};

// Encodes values to JSON.
class JSONEncoder {
public:
    KeyCodingStrategy keyEncodingStrategy = KeyCodingStrategy::useDefaultKeys;
    DateCodingStrategy dateEncodingStrategy = DateCodingStrategy::secondsSinceReferenceDate;

    template <class T> std::expected<Json, EncodingError> encodeToJson(const T& value) const {
        detail::EncodingState state{{keyEncodingStrategy, dateEncodingStrategy}, std::nullopt};
        Json root;
        Encoder(state, root, {}).encode(value);
        if (state.error) {
            return std::unexpected(std::move(*state.error));
        }
        return root;
    }
    // Compact JSON text with the keys in their encoding order.
    template <class T> std::expected<Data, EncodingError> encode(const T& value) const {
        auto json = encodeToJson(value);
        if (!json) {
            return std::unexpected(std::move(json.error()));
        }
        return write(*json);
    }

private:
    static std::expected<Data, EncodingError> write(const Json& json);
};

// Decodes values from JSON.
class JSONDecoder {
public:
    KeyCodingStrategy keyDecodingStrategy = KeyCodingStrategy::useDefaultKeys;
    DateCodingStrategy dateDecodingStrategy = DateCodingStrategy::secondsSinceReferenceDate;

    template <class T> std::expected<T, DecodingError> decodeFromJson(const Json& json) const {
        detail::DecodingState state{{keyDecodingStrategy, dateDecodingStrategy}, std::nullopt};
        T value = Decoder(state, json, {}).decode<T>();
        if (state.error) {
            return std::unexpected(std::move(*state.error));
        }
        return value;
    }
    // Text that is not JSON is dataCorrupted at the empty path, with the reader's error as the underlying one.
    template <class T> std::expected<T, DecodingError> decode(const Data& data) const {
        auto json = read(data);
        if (!json) {
            return std::unexpected(std::move(json.error()));
        }
        return decodeFromJson<T>(*json);
    }

private:
    static std::expected<Json, DecodingError> read(const Data& data);
};

// ---- implementation of the templates ----

template <class T> void Encoder::encode(const T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        encodeJson(value);
    } else if constexpr (std::is_same_v<T, bool> || detail::isInteger<T>) {
        *value_ = value;
    } else if constexpr (std::is_same_v<T, double>) {
        encodeDouble(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        *value_ = std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, Data>) {
        *value_ = base64EncodedString(value);
    } else if constexpr (std::is_same_v<T, Date>) {
        encodeDate(value);
    } else if constexpr (detail::isOptional<T>) {
        if (value) {
            encode(*value);
        } else {
            encodeNil();
        }
    } else if constexpr (detail::isVector<T>) {
        Json array = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            Json element;
            encodeChild(element, CodingKey::index(static_cast<int>(i)), value[i]);
            array.push_back(std::move(element));
        }
        *value_ = std::move(array);
    } else if constexpr (detail::isTextMap<T>) {
        Json object = Json::object();
        for (const auto& [key, element] : value) {
            encodeChild(object[key], CodingKey{key, std::nullopt}, element);
        }
        *value_ = std::move(object);
    } else if constexpr (detail::HasKeyedEncode<T>) {
        KeyedEncodingContainer keyed = container();
        value.encode(keyed);
    } else if constexpr (detail::HasCodingKeys<T>) {
        KeyedEncodingContainer keyed = container();
        std::apply(
            [&](const auto&... fields) {
                (
                    [&](const auto& field) {
                        const auto& member = value.*(field.member);
                        if constexpr (detail::isOptional<std::remove_cvref_t<decltype(member)>>) {
                            if (field.absent == AbsentValue::omitted) {
                                keyed.encodeIfPresent(field.key, member);
                                return;
                            }
                        }
                        keyed.encode(field.key, member);
                    }(fields),
                    ...);
            },
            T::codingKeys());
    } else if constexpr (detail::HasEncodeHook<T>) {
        detail::callEncodeHook(*this, value);
    } else if constexpr (detail::RawValueEnum<T>) {
        encode(detail::callRawValue(value));
    } else {
        static_assert(!sizeof(T), "the type is not encodable: give it encode/decode members, codingKeys() or hooks");
    }
}

template <class T> T Decoder::decode() {
    if constexpr (std::is_same_v<T, bool>) {
        return decodeBool();
    } else if constexpr (detail::isInteger<T>) {
        using Limits = std::numeric_limits<T>;
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(decodeSigned(Limits::min(), Limits::max(), detail::codingTypeName<T>()).value_or(0));
        } else {
            return static_cast<T>(decodeUnsigned(Limits::max(), detail::codingTypeName<T>()).value_or(0));
        }
    } else if constexpr (std::is_same_v<T, double>) {
        return decodeDouble();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return decodeString();
    } else if constexpr (std::is_same_v<T, Data>) {
        return decodeData();
    } else if constexpr (std::is_same_v<T, Date>) {
        return decodeDate();
    } else if constexpr (std::is_same_v<T, Json>) {
        return *value_;
    } else if constexpr (detail::isOptional<T>) {
        if (value_->is_null()) {
            return std::nullopt;
        }
        return decode<typename T::value_type>();
    } else if constexpr (detail::isVector<T>) {
        T result;
        if (expect(value_->is_array(), detail::codingTypeName<T>())) {
            for (std::size_t i = 0; i < value_->size() && !failed(); ++i) {
                result.push_back(
                    decodeChild<typename T::value_type>((*value_)[i], CodingKey::index(static_cast<int>(i))));
            }
        }
        return result;
    } else if constexpr (detail::isTextMap<T>) {
        T result;
        if (expect(value_->is_object(), detail::codingTypeName<T>())) {
            for (auto it = value_->begin(); it != value_->end() && !failed(); ++it) {
                result.emplace(it.key(),
                               decodeChild<typename T::mapped_type>(it.value(), CodingKey{it.key(), std::nullopt}));
            }
        }
        return result;
    } else if constexpr (detail::HasKeyedDecode<T>) {
        KeyedDecodingContainer keyed = container();
        return T::decode(keyed);
    } else if constexpr (detail::HasCodingKeys<T>) {
        KeyedDecodingContainer keyed = container();
        T result{};
        std::apply(
            [&](const auto&... fields) {
                (
                    [&](const auto& field) {
                        auto& member = result.*(field.member);
                        using Member = std::remove_cvref_t<decltype(member)>;
                        if constexpr (detail::isOptional<Member>) {
                            member = keyed.decodeIfPresent<typename Member::value_type>(field.key);
                        } else {
                            member = keyed.decode<Member>(field.key);
                        }
                    }(fields),
                    ...);
            },
            T::codingKeys());
        return result;
    } else if constexpr (detail::HasDecodeHook<T>) {
        return detail::callDecodeHook<T>(*this);
    } else if constexpr (detail::RawValueEnum<T>) {
        using Raw = decltype(detail::callRawValue(T{}));
        Raw raw = decode<Raw>();
        if (failed()) {
            return T{};
        }
        if (auto result = detail::callFromRawValue<T>(raw)) {
            return *result;
        }
        dataCorrupted("Cannot initialize the enumeration from invalid raw value " + Json(raw).dump());
        return T{};
    } else {
        static_assert(!sizeof(T), "the type is not decodable: give it encode/decode members, codingKeys() or hooks");
    }
}

} // namespace fnd
