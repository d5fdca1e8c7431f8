#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A place picked on the map or typed as an address. Formats compare by whether the picker starts at the device's
// current location; a copy also keeps the placeholder.
class PLQLocationAnswerFormat : public fnd::Subclass<PLQLocationAnswerFormat, PLQAnswerFormat> {
public:
    PLQLocationAnswerFormat() = default;
    static std::shared_ptr<PLQLocationAnswerFormat> create() { return std::make_shared<PLQLocationAnswerFormat>(); }

    PLQQuestionType questionType() const override { return PLQQuestionType::Location; }
    const fnd::Class& questionResultClass() const override;
    // The postal address in the mailing style, else the coordinate's map point as "{x, y}" with one decimal each;
    // none for an answer that is no location.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    fnd::Id copy() const override { return objectClass().copyOf(*this); }

    bool useCurrentLocation = true;
    // The hint of the address field.
    std::optional<std::string> placeholder;

    static void describe(fnd::ClassBuilder<PLQLocationAnswerFormat>& c);
};

} // namespace pollaris
