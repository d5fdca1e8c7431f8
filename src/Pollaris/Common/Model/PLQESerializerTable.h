#pragma once

#include "Pollaris/Common/Model/PLQESerializer.h"
#include "foundation/Date.h"
#include "foundation/Json.h"
#include "foundation/Location.h"
#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollaris {

// A pair of conversions between a property value and its JSON form.
struct PLQESerializationConversion {
    PLQEObjectToJSONBlock objectToJSONBlock;
    PLQEJSONToObjectBlock jsonToObjectBlock;
};

enum class PLQEConversionKind {
    url,
    insets,
    image,
    choiceStyle,
    dateStyle,
    numericStyle,
    timeOfDay,
    calendar,
    formatDate,
    isoDate,
    timeZone,
    regularExpression,
    passwordRules,
    postalAddress,
    coordinate,
    region,
};

const PLQESerializationConversion& PLQESerializationConversionFor(PLQEConversionKind kind);

const std::vector<std::string>& PLQChoiceAnswerStyleTable();
const std::vector<std::string>& PLQDateAnswerStyleTable();
const std::vector<std::string>& PLQNumericAnswerStyleTable();

std::string PLQEStringFromDateISO8601(fnd::Date date);
std::optional<fnd::Date> PLQEDateFromStringISO8601(std::string_view text);

fnd::Json dictionaryFromUIEdgeInsets(const ui::EdgeInsets& insets);
// Missing or non-numeric edges read as 0.
ui::EdgeInsets edgeInsetsFromDictionary(const fnd::Json& dictionary);
fnd::Json dictionaryFromCoordinate(const fnd::Coordinate& coordinate);
fnd::Coordinate coordinateFromDictionary(const fnd::Json& dictionary);

// An image property: set after creation, converted through the context's image provider.
std::shared_ptr<PLQESerializableProperty> imagePropertyObject(std::string name, const fnd::Class* containerClass);

} // namespace pollaris
