#pragma once

#include "foundation/Error.h"

#include <string>

namespace brivant {

// A step factory was asked for a step type it does not build.
struct StepFactoryError {
    // The only case: unsuportedStep(type:).
    std::string type;

    static StepFactoryError unsuportedStep(std::string type) { return StepFactoryError{std::move(type)}; }

    // The framework's "step.unsupportedStep" text with the step type in its placeholder.
    std::string errorDescription() const;
    // Domain "BrivantCore.StepFactoryError", code 0, the description as localised description.
    fnd::Error toError() const;

    bool operator==(const StepFactoryError&) const = default;
};

} // namespace brivant
