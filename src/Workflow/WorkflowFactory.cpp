/*
 * Turns a stored workflow definition into a workflow that can run. A build copies the session,
 * makes the steps in definition order through the step factories, checks the finished list and
 * then wraps it in a workflow on that copy. An error at a step or a repeated identifier ends the
 * build and is returned in place of a workflow.
 */
#include "Workflow/WorkflowFactory.h"

#include "Network/InterceptorConfigurator.h"
#include "Workflow/BVWorkflow.h"
#include "Workflow/StepServices.h"
#include "Workflow/UnsupportedStep.h"

#include <map>
#include <utility>

namespace brivant {

WorkflowFactory::WorkflowFactory(WorkflowData data, Dependencies dependencies)
    : WorkflowFactory(std::make_shared<const WorkflowData>(std::move(data)), std::move(dependencies)) {}

WorkflowFactory::WorkflowFactory(std::shared_ptr<const WorkflowData> data, Dependencies dependencies)
    : data_(std::move(data)), dependencies_(std::move(dependencies)) {}

std::optional<std::string> WorkflowFactory::title() const {
    // Without services there is nothing to translate with, so the definition's own name is
    // returned as it stands.
    if (!dependencies_.services) {
        return data_->name;
    }
    return dependencies_.services->localizationService().translate(data_->name);
}

std::expected<std::shared_ptr<Workflow>, ParseError>
WorkflowFactory::build(const std::shared_ptr<Session>& session) const {
    // The session must not be null. One child serves the steps, the workflow and its navigation
    // rules, so they work on the same state.
    auto child = session->copyForChild();
    auto steps = buildSteps(data_->steps, child);
    if (!steps) {
        return std::unexpected(steps.error());
    }
    // The check runs before interceptors are handed out, so a workflow refused for a duplicate has
    // configured none. Two steps called "a" raise the count to 2 at the second one, which ends the
    // build.
    std::map<std::string, int> counts;
    for (const auto& step : *steps) {
        if (++counts[step->identifier()] > 1) {
            return std::unexpected(
                ParseError::invalidStepData("Step identifier '" + step->identifier() + "' is duplicated"));
        }
    }
    for (const auto& step : *steps) {
        if (auto configurator = std::dynamic_pointer_cast<InterceptorConfigurator>(step)) {
            configurator->configureInterceptors(dependencies_.interceptors);
        }
    }
    // The step list is moved away here, so loops over it have to come before this line.
    auto workflow = std::make_shared<BVWorkflow>(data_->identifier, std::move(*steps), data_->id, data_->name, title(),
                                                 data_->sfSymbolName, child);
    workflow->setNavigationRules(data_->navigationRules, child);
    return workflow;
}

std::expected<std::vector<std::shared_ptr<Step>>, ParseError>
WorkflowFactory::buildSteps(const std::vector<StepData>& steps, const std::shared_ptr<Session>& session) const {
    std::vector<std::shared_ptr<Step>> built;
    built.reserve(steps.size());
    for (const auto& data : steps) {
        auto step = buildStep(data, session);
        if (!step) {
            return std::unexpected(step.error());
        }
        built.push_back(std::move(*step));
    }
    return built;
}

std::expected<std::shared_ptr<Step>, ParseError>
WorkflowFactory::buildStep(const StepData& step, const std::shared_ptr<Session>& session) const {
    for (const auto& factory : dependencies_.stepFactories) {
        if (!factory || !factory->canBuild(step.type)) {
            continue;
        }
        auto built = factory->build(StepInfo{step, dependencies_.stepContext, session}, dependencies_.services);
        // The first factory that takes the type decides: its failure is not passed on to later
        // factories. A null step counts as a failure too.
        if (!built || !*built) {
            std::string description = built ? std::string("No step was built") : built.error().localizedDescription();
            return std::unexpected(ParseError::invalidWorkflowData("Failed to parse step '" + step.identifier +
                                                                   "' in workflow '" + data_->identifier + "':\n" +
                                                                   description));
        }
        return *built;
    }
    return std::make_shared<UnsupportedStep>(step.identifier, step.type, dependencies_.stepContext.theme);
}

} // namespace brivant
