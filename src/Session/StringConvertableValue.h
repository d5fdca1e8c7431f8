#pragma once

#include "foundation/Any.h"
#include "foundation/Location.h"

#include <optional>
#include <string>

namespace brivant {

// The text form of a value used in templates, absent for values that have none (maps, dictionaries, absent
// values, most objects). Native truth values give "true"/"false", boxed ones their own "1"/"0"; integers their
// decimal digits; doubles and floats the shortest text that reads back, with ".0" when whole; dates ISO 8601 in
// UTC with "Z"; coordinates "latitude,longitude";
// answered places their user input (when there is one), a line break and the coordinate text; native lists of
// convertible values and platform arrays (which skip the elements without one) join the texts with ", "; date
// components give "%02d:%02d" of hour and minute.
std::optional<std::string> stringValue(const fnd::Any& value);

std::string coordinateText(const fnd::Coordinate& coordinate);

} // namespace brivant
