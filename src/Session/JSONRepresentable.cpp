/*
 * Turns loosely typed values into JSON in two layers. The inner one, jsonValue, builds a JSON tree
 * and calls itself for nested values, handing platform objects to objectJson, which calls back for
 * its elements. The outer one, jsonContent, decides which values have a JSON text of their own:
 * representable objects, dates, places and maps. Throughout, an empty optional means the value
 * cannot be written, which differs from a JSON null, and one such element makes the containers
 * around it fail too.
 */
#include "Session/JSONRepresentable.h"

#include "Pollaris/Common/Model/PLQLocation.h"
#include "Session/StringConvertableValue.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Location.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <cmath>

namespace brivant {

namespace {

std::optional<fnd::Json> numberJson(const fnd::Number& number) {
    // The flavour is checked so that a boxed true is written as true and not as 1, and whole
    // numbers do not pass through double.
    switch (number.flavour()) {
    case fnd::Number::Flavour::boolean:
        return fnd::Json(number.boolValue());
    case fnd::Number::Flavour::integer:
        return fnd::Json(number.integerValue());
    default:
        // JSON has no form for NaN or infinity, so such a number fails.
        return std::isfinite(number.doubleValue()) ? std::optional(fnd::Json(number.doubleValue())) : std::nullopt;
    }
}

std::optional<fnd::Json> objectJson(const fnd::Object& object) {
    if (auto* number = dynamic_cast<const fnd::Number*>(&object)) {
        return numberJson(*number);
    }
    if (auto* text = dynamic_cast<const fnd::String*>(&object)) {
        return fnd::Json(text->value());
    }
    // A null object is a real value and becomes JSON null; it must not be mixed up with the empty
    // optional at the end.
    if (dynamic_cast<const fnd::Null*>(&object)) {
        return fnd::Json(nullptr);
    }
    if (auto* array = dynamic_cast<const fnd::Array*>(&object)) {
        fnd::Json json = fnd::Json::array();
        for (const fnd::Id& element : *array) {
            auto item = jsonValue(fnd::Any(element));
            if (!item) {
                // Leaving the element out instead would shift the positions of those after it.
                return std::nullopt;
            }
            json.push_back(std::move(*item));
        }
        return json;
    }
    if (auto* dictionary = dynamic_cast<const fnd::Dictionary*>(&object)) {
        fnd::Json json = fnd::Json::object();
        for (const auto& entry : dictionary->entries()) {
            auto* key = dynamic_cast<const fnd::String*>(entry.key.get());
            auto item = jsonValue(fnd::Any(entry.value));
            // JSON member names are texts, so a dictionary with any other kind of key fails as a
            // whole, even if its values could be written.
            if (!key || !item) {
                return std::nullopt;
            }
            json[key->value()] = std::move(*item);
        }
        return json;
    }
    return std::nullopt;
}

// The coordinate's object text without its closing brace.
std::string coordinatePairs(const fnd::Coordinate& coordinate) {
    // The brace is left open so that locationJSON can append the address to the same object.
    return "{\"latitude\": " + *fnd::Any(coordinate.latitude).stringValue() +
           ", \"longitude\": " + *fnd::Any(coordinate.longitude).stringValue();
}

} // namespace

std::optional<fnd::Json> jsonValue(const fnd::Any& value) {
    if (!value.hasValue()) {
        // An empty value is written as null, so a map keeps the key of an element that has no
        // value.
        return fnd::Json(nullptr);
    }
    if (const fnd::Id* object = value.object()) {
        return objectJson(**object);
    }
    if (auto* flag = value.getIf<bool>()) {
        return fnd::Json(*flag);
    }
    if (auto* integer = value.getIf<std::int64_t>()) {
        return fnd::Json(*integer);
    }
    if (value.getIf<double>() || value.getIf<float>()) {
        // A float is widened first, which shows its rounding: 0.1f is written as about
        // 0.10000000149.
        double number = value.getIf<double>() ? *value.getIf<double>() : *value.getIf<float>();
        return std::isfinite(number) ? std::optional(fnd::Json(number)) : std::nullopt;
    }
    if (auto* text = value.getIf<std::string>()) {
        return fnd::Json(*text);
    }
    if (auto* list = value.getIf<fnd::Any::List>()) {
        fnd::Json json = fnd::Json::array();
        for (const auto& element : *list) {
            auto item = jsonValue(element);
            // A list holding 1 and NaN gives nothing at all, not a list with just the 1.
            if (!item) {
                return std::nullopt;
            }
            json.push_back(std::move(*item));
        }
        return json;
    }
    if (auto* map = value.getIf<fnd::Any::Map>()) {
        fnd::Json json = fnd::Json::object();
        for (const auto& [key, element] : *map) {
            auto item = jsonValue(element);
            if (!item) {
                return std::nullopt;
            }
            json[key] = std::move(*item);
        }
        return json;
    }
    // Dates and coordinates held directly end here: they have a form in jsonContent but not inside
    // a list or map.
    return std::nullopt;
}

std::optional<std::string> jsonText(const fnd::Json& json) {
    auto text = fnd::jsonWrite(json);
    // Drops the writer's error, so callers learn just that there is no text.
    return text ? std::optional(std::move(*text)) : std::nullopt;
}

std::optional<std::string> jsonContent(const fnd::Any& value) {
    if (const fnd::Id* object = value.object()) {
        // Asked first, so an object with its own JSON form decides it before the fixed cases
        // below.
        if (auto representable = std::dynamic_pointer_cast<JSONRepresentable>(*object)) {
            return representable->jsonContent();
        }
        if (auto* date = dynamic_cast<const fnd::Boxed<fnd::Date>*>(object->get())) {
            // Passing the date text through the JSON writer adds the quotes, so the outcome is a
            // JSON string and not bare text.
            return jsonText(fnd::Json(fnd::iso8601String(date->value())));
        }
        if (auto* location = dynamic_cast<const pollaris::PLQLocation*>(object->get())) {
            return locationJSON(*location);
        }
        if (auto* coordinate = dynamic_cast<const fnd::Boxed<fnd::Coordinate>*>(object->get())) {
            return coordinateJSON(coordinate->value());
        }
        if (auto* fix = dynamic_cast<const fnd::Boxed<fnd::Location>*>(object->get())) {
            // Just the coordinate of a platform location is written; its other data is left out.
            return coordinateJSON(fix->value().coordinate);
        }
        // Platform numbers, texts, arrays and dictionaries end here at the top level, though
        // jsonValue can write them as parts of a map.
        return std::nullopt;
    }
    if (auto* date = value.getIf<fnd::Date>()) {
        return jsonText(fnd::Json(fnd::iso8601String(*date)));
    }
    // Plain lists, numbers and texts have no case here and give nothing; a map is written if all
    // its values can be.
    if (value.getIf<fnd::Any::Map>()) {
        auto json = jsonValue(value);
        return json ? jsonText(*json) : std::nullopt;
    }
    return std::nullopt;
}

std::string coordinateJSON(const fnd::Coordinate& coordinate) {
    return coordinatePairs(coordinate) + "}";
}

std::optional<std::string> locationJSON(const pollaris::PLQLocation& location) {
    std::string address;
    for (char c : location.userInput().value_or("")) {
        // Puts a multi-line address on one line: "Main St 1", a line break and "Berlin" become
        // "Main St 1, Berlin". Two breaks in a row give ", , ", and a missing input gives an empty
        // address.
        address += c == '\n' ? std::string(", ") : std::string(1, c);
    }
    // Through the JSON writer, so quotes, backslashes and control characters in the user's text are escaped.
    auto quoted = jsonText(fnd::Json(address));
    // If the address cannot be written, the whole location gives nothing rather than bare
    // coordinates.
    if (!quoted) {
        return std::nullopt;
    }
    // The quoted text already carries its quotation marks, so none are added here; the last brace
    // closes the object that coordinatePairs opened.
    return coordinatePairs(location.coordinate()) + ", \"address\": " + *quoted + "}";
}

} // namespace brivant
