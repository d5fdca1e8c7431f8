#pragma once

#include "Configuration/StepData.h"
#include "Configuration/Theme.h"
#include "ui/Color.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

class Session;

// Where the steps of one workflow stand: their app, their workflow, the theme to draw with and the app's
// authentication workflow. Copies share the theme.
struct StepContext {
    std::optional<std::string> appName;
    // Untranslated.
    std::optional<std::string> workflowName;
    std::shared_ptr<Theme> theme;
    std::optional<std::string> authenticationWorkflowId;

    const ui::Color& systemTintColor() const { return theme->primaryTintColor(); }
};

// What a step builder is given: the step's data, its workflow's context and the session of the workflow being
// built.
struct StepInfo {
    StepData data;
    StepContext context;
    std::shared_ptr<Session> session;
};

} // namespace brivant
