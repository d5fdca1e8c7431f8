#pragma once

#include "Workflow/StepNavigationRule.h"
#include "Workflow/Workflow.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The workflow the factory builds each time a workflow is opened. Owns its steps and rules.
class BVWorkflow : public Workflow {
public:
    using RuleTable = std::map<std::string, std::shared_ptr<StepNavigationRule>, std::less<>>;

    // No navigation rules at first.
    BVWorkflow(std::string identifier, std::vector<std::shared_ptr<Step>> steps, std::string id,
               std::optional<std::string> name, std::optional<std::string> title,
               std::optional<std::string> systemImageName, std::shared_ptr<Session> session);

    std::string identifier() const override { return identifier_; }
    const std::vector<std::shared_ptr<Step>>& bvSteps() const override { return steps_; }
    std::string id() const override { return id_; }
    std::optional<std::string> name() const override { return name_; }
    std::optional<std::string> title() const override { return title_; }
    std::optional<std::string> systemImageName() const override { return systemImageName_; }
    std::shared_ptr<Session> session() const override { return session_; }

    // Under the identifier of the step they follow.
    virtual const RuleTable& stepNavigationRules() const { return stepNavigationRules_; }
    virtual void setStepNavigationRules(RuleTable rules) { stepNavigationRules_ = std::move(rules); }

    // One equality rule per from-step identifier; of two rules for one step the later one holds.
    void setNavigationRules(const std::vector<NavigationRule>& rules, const std::shared_ptr<Session>& session) override;
    // The step a rule names ("PLQNullStepIdentifier" ends the workflow), else the next one in definition order.
    std::shared_ptr<Step> stepAfterStep(const Step& step) const override;

    // The destination that ends a workflow whatever steps follow.
    static constexpr std::string_view nullStepIdentifier = "PLQNullStepIdentifier";

private:
    std::string identifier_;
    std::vector<std::shared_ptr<Step>> steps_;
    std::string id_;
    std::optional<std::string> name_;
    std::optional<std::string> title_;
    std::optional<std::string> systemImageName_;
    std::shared_ptr<Session> session_;
    RuleTable stepNavigationRules_;
};

} // namespace brivant
