#pragma once

#include "Configuration/StepContext.h"
#include "Configuration/WorkflowData.h"
#include "Network/AsyncTaskInterceptor.h"
#include "Workflow/StepFactory.h"
#include "Workflow/Workflow.h"

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brivant {

class StepServices;

// Holds one workflow definition and builds a fresh workflow from it each time it is opened. Keeps nothing between
// builds.
class WorkflowFactory {
public:
    struct Dependencies {
        StepContext stepContext;
        // Tried in order.
        std::vector<std::shared_ptr<const StepFactory>> stepFactories;
        // Shared by every factory of a configuration.
        std::shared_ptr<StepServices> services;
        // The plugins' interceptors of the app's network service, handed to every step that asks for them.
        std::vector<std::shared_ptr<AsyncTaskInterceptor>> interceptors = {};
    };

    WorkflowFactory(WorkflowData data, Dependencies dependencies);
    // Shares a definition that never changes, as the factories of one app definition share its workflows.
    WorkflowFactory(std::shared_ptr<const WorkflowData> data, Dependencies dependencies);
    virtual ~WorkflowFactory() = default;

    const WorkflowData& data() const { return *data_; }
    const Dependencies& dependencies() const { return dependencies_; }

    // The definition's name, translated when a non-empty translation exists.
    virtual std::optional<std::string> title() const;

    // A new workflow on a new child of the session: every step built (a type no factory takes becomes an unsupported
    // step) and given the interceptors when it takes them, identifiers unique, navigation rules attached to the
    // child session.
    virtual std::expected<std::shared_ptr<Workflow>, ParseError> build(const std::shared_ptr<Session>& session) const;

private:
    std::expected<std::vector<std::shared_ptr<Step>>, ParseError>
    buildSteps(const std::vector<StepData>& steps, const std::shared_ptr<Session>& session) const;
    std::expected<std::shared_ptr<Step>, ParseError> buildStep(const StepData& step,
                                                               const std::shared_ptr<Session>& session) const;

    std::shared_ptr<const WorkflowData> data_;
    Dependencies dependencies_;
};

// The first factory whose definition has this id, compared exactly; none when no factory has.
template <class Factory>
std::shared_ptr<Factory> firstWorkflowWithId(const std::vector<std::shared_ptr<Factory>>& workflows,
                                             std::string_view id) {
    auto found =
        std::ranges::find_if(workflows, [&](const auto& workflow) { return workflow && workflow->data().id == id; });
    return found == workflows.end() ? nullptr : *found;
}

} // namespace brivant
