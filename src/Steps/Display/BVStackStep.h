#pragma once

#include "Configuration/ParseError.h"
#include "Configuration/StepContext.h"
#include "Steps/Display/StackStep.h"
#include "Steps/Display/StackStepItem.h"
#include "foundation/Error.h"
#include "foundation/Json.h"

#include <expected>
#include <memory>

namespace brivant {

class StepServices;

// The "display" step: the rows written in its "items".
class BVStackStep : public StackStep {
public:
    using StackStep::StackStep;

    // No "items", or one that is not an array of objects: no rows. A null item or an item that does not read
    // fails the build.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    // The lenient reader of the app definition: a value of the wrong JSON type counts as absent, "label" and
    // "text" are translated, the confirmation keys are not read and a date-time item keeps only its moment.
    static std::expected<StackStepItem, ParseError> makeItem(const fnd::Json& object, const StepServices& services);

    std::shared_ptr<StepViewController> instantiateViewController() override;
};

} // namespace brivant
