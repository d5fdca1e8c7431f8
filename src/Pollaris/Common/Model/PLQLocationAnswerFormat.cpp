/*
 * Turns a location answer into text, taking the postal address before the coordinate, and names
 * the result class that stores such answers.
 */
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"

#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/MapPoint.h"
#include "foundation/PostalAddressFormatter.h"

#include <fmt/format.h>

namespace pollaris {

void PLQLocationAnswerFormat::describe(fnd::ClassBuilder<PLQLocationAnswerFormat>& c) {
    // The flags given for placeholder cover archiving and copying but not comparison, so formats
    // that differ only in their hint are equal.
    c.name("PLQLocationAnswerFormat")
        .property("useCurrentLocation", &PLQLocationAnswerFormat::useCurrentLocation)
        .property("placeholder", &PLQLocationAnswerFormat::placeholder, fnd::Prop::archived | fnd::Prop::copied);
}

const fnd::Class& PLQLocationAnswerFormat::questionResultClass() const {
    return PLQLocationQuestionResult::staticClass();
}

std::optional<std::string> PLQLocationAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    // The cast yields null both for a null answer and for an object of another class.
    auto location = std::dynamic_pointer_cast<PLQLocation>(answer);
    if (!location) {
        return std::nullopt;
    }
    if (location->postalAddress()) {
        return fnd::PostalAddressFormatter::string(*location->postalAddress(),
                                                   fnd::PostalAddressFormatter::Style::mailingAddress);
    }
    auto point = fnd::mapPointForCoordinate(location->coordinate());
    // Doubled braces print as single ones: a point at 100.5 and 200 gives "{100.5, 200.0}".
    return fmt::format("{{{:.1f}, {:.1f}}}", point.x, point.y);
}

std::shared_ptr<PLQLocationAnswerFormat> PLQAnswerFormat::locationAnswerFormat() {
    return PLQLocationAnswerFormat::create();
}

} // namespace pollaris
