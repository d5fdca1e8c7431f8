#pragma once

#include "foundation/Any.h"
#include "foundation/Json.h"
#include "foundation/Location.h"

#include <optional>
#include <string>

namespace pollaris {
class PLQLocation;
}

namespace brivant {

// A value that has a JSON text; the session places these texts verbatim after each provider key.
class JSONRepresentable {
public:
    virtual ~JSONRepresentable() = default;

    virtual std::optional<std::string> jsonContent() const = 0;
};

// The JSON text of a plain value: a map with text keys as compact JSON (nothing when something in it cannot be
// written), a date as its ISO 8601 string, a coordinate or a location fix as {"latitude": …, "longitude": …} (a
// fix's altitude, accuracy and time are left out), an answered place with its "address" as well; an object that is
// JSONRepresentable gives its own text. Nothing for every other value.
std::optional<std::string> jsonContent(const fnd::Any& value);

// A plain value as JSON, by the platform JSON writer's rules: texts, numbers, truth values, null, lists and maps
// with text keys. Nothing for anything else (dates among them).
std::optional<fnd::Json> jsonValue(const fnd::Any& value);

// The JSON writer's compact text for the value; nothing when the writer refuses it.
std::optional<std::string> jsonText(const fnd::Json& json);

// {"latitude": 52.5, "longitude": 13.0}: the numbers in their text form.
std::string coordinateJSON(const fnd::Coordinate& coordinate);
// The coordinate's text with a third pair, "address": the user input with line breaks as ", " ("" without one).
std::optional<std::string> locationJSON(const pollaris::PLQLocation& location);

} // namespace brivant
