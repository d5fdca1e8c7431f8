/*
 * Reads or replaces the modal workflow info in whichever source case a context holds; changes go
 * into a copy and leave the original as it was.
 */
#include "Configuration/AppConfigurationContext.h"

namespace brivant {

const std::optional<WorkflowInfo>& AppConfigurationContext::modalWorkflowInfo() const {
    // The spelled-out return type keeps this a reference into source; a deduced one would copy,
    // and the returned reference would dangle.
    return std::visit([](const auto& source) -> const std::optional<WorkflowInfo>& { return source.modalWorkflowInfo; },
                      source);
}

AppConfigurationContext AppConfigurationContext::updating(std::optional<WorkflowInfo> modalWorkflowInfo) const {
    AppConfigurationContext updated = *this;
    std::visit([&](auto& source) { source.modalWorkflowInfo = std::move(modalWorkflowInfo); }, updated.source);
    return updated;
}

AppConfigurationContext AppConfigurationContext::complementing(const WorkflowInfoConvertible& convertible) const {
    return updating(convertible.convert());
}

} // namespace brivant
