/*
 * Turns an unsupported step type into a localised message and a framework error that carries the
 * same text.
 */
#include "Configuration/StepFactoryError.h"

#include "Configuration/Localizations.h"

namespace brivant {

std::string StepFactoryError::errorDescription() const {
    return localizedFormat("step.unsupportedStep", std::nullopt, {type});
}

fnd::Error StepFactoryError::toError() const {
    return fnd::errorFromEnumeration("StepFactoryError", 0, errorDescription());
}

} // namespace brivant
