#pragma once

#include "Configuration/NavigationRule.h"
#include "Configuration/ParseError.h"
#include "Configuration/StepData.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// One workflow of the app definition: identity, display, steps in order and navigation rules.
struct WorkflowData {
    // Given as a string or an integer in the definition; held as text.
    std::string id;
    std::string identifier;
    std::optional<std::string> name;
    std::optional<std::string> sfSymbolName;
    std::vector<StepData> steps;
    std::vector<NavigationRule> navigationRules;

    // Hands the service and the session to the step reader for every step.
    static std::expected<WorkflowData, ParseError>
    parse(const fnd::Json& json, ImageLoadingService& imageLoadingService, const std::shared_ptr<Session>& session);

    // The optional texts are written as null when absent; a missing "navigationRules" decodes as no rules.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static WorkflowData decode(fnd::KeyedDecodingContainer& container);
};

} // namespace brivant
