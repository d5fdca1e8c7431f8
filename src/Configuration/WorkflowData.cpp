#include "Configuration/WorkflowData.h"

#include "Configuration/JsonReadingShim.h"
#include "Configuration/StringOrIntegerValue.h"

namespace brivant {

std::expected<WorkflowData, ParseError> WorkflowData::parse(const fnd::Json& json,
                                                            ImageLoadingService& imageLoadingService,
                                                            const std::shared_ptr<Session>& session) {
    auto id = stringOrIntegerValue("id", json);
    if (!id) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing workflow id"));
    }
    auto identifier = detail::jsonString(json, "identifier");
    if (!identifier) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing workflow identifier"));
    }
    const fnd::Json* steps = detail::jsonArrayOfObjects(json, "steps");
    if (steps == nullptr) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing steps"));
    }
    WorkflowData workflow;
    workflow.id = std::move(*id);
    workflow.identifier = std::move(*identifier);
    workflow.name = detail::jsonString(json, "name");
    workflow.sfSymbolName = detail::jsonString(json, "sfSymbolName");

    auto parsedSteps =
        parseEach(*steps, [&](const fnd::Json& step) { return StepData::parse(step, imageLoadingService, session); });
    if (!parsedSteps) {
        return std::unexpected(std::move(parsedSteps.error()));
    }
    workflow.steps = std::move(*parsedSteps);

    if (const fnd::Json* rules = detail::jsonArrayOfObjects(json, "navigationRules")) {
        auto parsedRules = parseEach(*rules, &NavigationRule::parse);
        if (!parsedRules) {
            return std::unexpected(std::move(parsedRules.error()));
        }
        workflow.navigationRules = std::move(*parsedRules);
    }
    return workflow;
}

} // namespace brivant
