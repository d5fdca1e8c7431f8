#pragma once

// fnd::Json and its reading rules without the JSON library's full header, for headers that only pass values by
// reference. Code that builds, inspects or copies values includes foundation/Json.h.

#include "foundation/Data.h"
#include "foundation/Error.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace fnd {

template <class Key, class T, class IgnoredLess, class Allocator> class OrderedHashMap;

// The JSON value everywhere: key order is part of several stored formats.
using Json = nlohmann::basic_json<OrderedHashMap>;

// The deepest nesting of arrays and objects any reader accepts, and the deepest chain of objects an archive may hold.
inline constexpr int jsonMaximumNesting = 512;

// The platform's reading rules, settled once. Each gives nothing when the value is of another kind; the keyed
// forms also give nothing when the value is not an object or lacks the key (an optional key of the wrong kind
// reads as absent).

// A JSON number that converts exactly to a 64-bit integer: 12 and 12.0 do, 2.5, 1e19 and true do not.
std::optional<std::int64_t> jsonInteger(const Json& value);
std::optional<std::int64_t> jsonInteger(const Json& object, std::string_view key);

// Any JSON number (never a Boolean).
std::optional<double> jsonNumber(const Json& value);
std::optional<double> jsonNumber(const Json& object, std::string_view key);

// JSON true or false only; numbers are never Booleans.
std::optional<bool> jsonBoolean(const Json& value);
std::optional<bool> jsonBoolean(const Json& object, std::string_view key);

// For flags that also take the numbers 1 and 0: true, false, or a number equal to 1 or 0.
std::optional<bool> jsonFlag(const Json& value);
std::optional<bool> jsonFlag(const Json& object, std::string_view key);

std::optional<std::string> jsonString(const Json& value);
std::optional<std::string> jsonString(const Json& object, std::string_view key);

// The member itself, or nullptr when the value is not an object or lacks the key.
const Json* jsonMember(const Json& object, std::string_view key);
// The member when it is a JSON object.
const Json* jsonObject(const Json& object, std::string_view key);
// The member when it is an array every element of which is an object (one other element spoils the array).
const Json* jsonArrayOfObjects(const Json& object, std::string_view key);
bool isArrayOfObjects(const Json& value);
// The member's texts when it is an array of strings only (one other element spoils the array).
std::optional<std::vector<std::string>> jsonArrayOfStrings(const Json& object, std::string_view key);

// Reads one JSON text; a top-level value of any kind (a fragment) is allowed. Anything after the value but blanks, a
// NUL byte included, is an error, and so are nesting deeper than jsonMaximumNesting and more than a million values.
// The error's description names the cause and, but for too many values, the byte offset where reading stopped.
std::expected<Json, Error> jsonRead(std::string_view text);
std::expected<Json, Error> jsonRead(const Data& data);

// Writes compact JSON text: fragments allowed, keys in their stored order, no pretty printing. A non-finite
// number or text that is not UTF-8 is an error, so the result is always valid JSON.
std::expected<std::string, Error> jsonWrite(const Json& value);
std::expected<Data, Error> jsonWriteData(const Json& value);

// The first non-finite number inside the value, if any (the writer and the encoder refuse them).
std::optional<double> firstNonFiniteNumber(const Json& value);

} // namespace fnd
