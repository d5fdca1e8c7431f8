/*
 * Reads a workflow from the definition, with its steps and navigation rules, and moves it to and
 * from the archive. parse() checks the workflow's own required keys, then reads the steps, then
 * the rules, and the first error ends the read with no partial workflow returned. encode() and
 * decode() share one set of keys, so a key changed in one must change in the other.
 */
#include "Configuration/WorkflowData.h"

#include "Configuration/StringOrIntegerValue.h"

namespace brivant {

std::expected<WorkflowData, ParseError> WorkflowData::parse(const fnd::Json& json,
                                                            ImageLoadingService& imageLoadingService,
                                                            const std::shared_ptr<Session>& session) {
    // An integer 42 and the string "42" give the same id.
    auto id = stringOrIntegerValue("id", json);
    if (!id) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing workflow id"));
    }
    auto identifier = fnd::jsonString(json, "identifier");
    if (!identifier) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing workflow identifier"));
    }
    // Checked before any step is read, because reading a step may load its image synchronously.
    const fnd::Json* steps = fnd::jsonArrayOfObjects(json, "steps");
    if (steps == nullptr) {
        return std::unexpected(ParseError::invalidWorkflowData("Missing steps"));
    }
    WorkflowData workflow;
    workflow.id = std::move(*id);
    workflow.identifier = std::move(*identifier);
    workflow.name = fnd::jsonString(json, "name");
    workflow.sfSymbolName = fnd::jsonString(json, "sfSymbolName");

    // The lambda supplies the service and session that StepData::parse() needs beyond the single
    // JSON element parseEach() passes.
    auto parsedSteps =
        parseEach(*steps, [&](const fnd::Json& step) { return StepData::parse(step, imageLoadingService, session); });
    if (!parsedSteps) {
        return std::unexpected(std::move(parsedSteps.error()));
    }
    workflow.steps = std::move(*parsedSteps);

    // Rules are optional as a list but not one by one: without a usable list the workflow has
    // none, while one bad rule fails the whole workflow, after its steps have been read.
    if (const fnd::Json* rules = fnd::jsonArrayOfObjects(json, "navigationRules")) {
        auto parsedRules = parseEach(*rules, &NavigationRule::parse);
        if (!parsedRules) {
            return std::unexpected(std::move(parsedRules.error()));
        }
        workflow.navigationRules = std::move(*parsedRules);
    }
    return workflow;
}

void WorkflowData::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("id", id);
    container.encode("identifier", identifier);
    container.encode("name", name);
    container.encode("sfSymbolName", sfSymbolName);
    container.encode("steps", steps);
    container.encode("navigationRules", navigationRules);
}

WorkflowData WorkflowData::decode(fnd::KeyedDecodingContainer& container) {
    WorkflowData workflow;
    // Decoded as a string only, since encode() writes the id as text even where the definition
    // gave an integer.
    workflow.id = container.decode<std::string>("id");
    workflow.identifier = container.decode<std::string>("identifier");
    workflow.name = container.decodeIfPresent<std::string>("name");
    workflow.sfSymbolName = container.decodeIfPresent<std::string>("sfSymbolName");
    workflow.steps = container.decode<std::vector<StepData>>("steps");
    workflow.navigationRules = container.decodeIfPresent<std::vector<NavigationRule>>("navigationRules")
                                   .value_or(std::vector<NavigationRule>{});
    return workflow;
}

} // namespace brivant
