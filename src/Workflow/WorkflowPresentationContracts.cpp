/*
 * Gives a failed workflow lookup its message and its platform error; toError takes its text from
 * errorDescription, so the two agree.
 */
#include "Workflow/WorkflowPresentationContracts.h"

#include "Configuration/Localizations.h"

namespace brivant {

std::string WorkflowPresentationError::errorDescription() const {
    return localizedFormat("workflowPresentation.workflowNotFoundError", std::nullopt, {name});
}

fnd::Error WorkflowPresentationError::toError() const {
    return fnd::errorFromEnumeration("WorkflowPresentationError", 0, errorDescription());
}

} // namespace brivant
