/*
 * Turns values into the text that templates show, with stringValue and objectText calling each
 * other for nested contents. stringValue sends platform objects to objectText and joins native
 * lists itself; other values use their own text form. Coordinates, fixes and answered places all
 * end in coordinateText.
 */
#include "Session/StringConvertableValue.h"

#include "Pollaris/Common/Model/PLQLocation.h"
#include "foundation/Array.h"

namespace brivant {

namespace {

std::optional<std::string> objectText(const fnd::Object& object) {
    if (auto* coordinate = dynamic_cast<const fnd::Boxed<fnd::Coordinate>*>(&object)) {
        return coordinateText(coordinate->value());
    }
    if (auto* fix = dynamic_cast<const fnd::Boxed<fnd::Location>*>(&object)) {
        return coordinateText(fix->value().coordinate);
    }
    if (auto* location = dynamic_cast<const pollaris::PLQLocation*>(&object)) {
        std::string coordinate = coordinateText(location->coordinate());
        return location->userInput() ? *location->userInput() + "\n" + coordinate : coordinate;
    }
    if (auto* array = dynamic_cast<const fnd::Array*>(&object)) {
        std::string text;
        // A flag rather than text.empty() keeps the separator after an empty first text: "" and
        // "b" give ", b".
        bool first = true;
        for (const fnd::Id& element : *array) {
            if (auto part = stringValue(fnd::Any(element))) {
                text += first ? *part : ", " + *part;
                first = false;
            }
        }
        return text;
    }
    return object.stringValue();
}

} // namespace

std::optional<std::string> stringValue(const fnd::Any& value) {
    if (const fnd::Id* object = value.object()) {
        return objectText(**object);
    }
    if (const auto* list = value.getIf<fnd::Any::List>()) {
        std::string text;
        for (std::size_t i = 0; i < list->size(); ++i) {
            auto part = stringValue((*list)[i]);
            // One element without a text leaves the whole list without one, unlike a platform
            // array: "a", a map and "b" give nothing here but "a, b" there.
            if (!part) {
                return std::nullopt;
            }
            text += (i ? ", " : "") + *part;
        }
        return text;
    }
    return value.stringValue();
}

std::string coordinateText(const fnd::Coordinate& coordinate) {
    return *fnd::Any(coordinate.latitude).stringValue() + "," + *fnd::Any(coordinate.longitude).stringValue();
}

} // namespace brivant
