#pragma once

#include "Configuration/NavigationRule.h"
#include "Session/Session.h"
#include "Workflow/Step.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// A workflow as the runner sees it: built steps in definition order, the session they read and write, and the
// navigation rules that choose which step follows which.
class Workflow {
public:
    virtual ~Workflow() = default;

    virtual std::string identifier() const = 0;
    virtual const std::vector<std::shared_ptr<Step>>& bvSteps() const = 0;
    // A string or an integer in the definition, text here.
    virtual std::string id() const = 0;
    // As defined.
    virtual std::optional<std::string> name() const = 0;
    // The name translated for display.
    virtual std::optional<std::string> title() const = 0;
    // A system symbol name.
    virtual std::optional<std::string> systemImageName() const = 0;
    // A child of the app's session.
    virtual std::shared_ptr<Session> session() const = 0;

    // Replaces every rule; the rules evaluate against the given session.
    virtual void setNavigationRules(const std::vector<NavigationRule>& rules,
                                    const std::shared_ptr<Session>& session) = 0;
    // None when the workflow ends after the step. Depends on the session values present when asked.
    virtual std::shared_ptr<Step> stepAfterStep(const Step& step) const = 0;
};

} // namespace brivant
