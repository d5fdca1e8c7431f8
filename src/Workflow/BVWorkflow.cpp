/*
 * Holds the ordered steps of a workflow and decides which one follows a given step. A navigation
 * rule stored under the step's identifier is asked first, and the definition order decides when it
 * gives no usable answer. The answer is worked out anew on each call, so it can change as the
 * rules' outcome changes.
 */
#include "Workflow/BVWorkflow.h"

#include <algorithm>
#include <utility>

namespace brivant {

BVWorkflow::BVWorkflow(std::string identifier, std::vector<std::shared_ptr<Step>> steps, std::string id,
                       std::optional<std::string> name, std::optional<std::string> title,
                       std::optional<std::string> systemImageName, std::shared_ptr<Session> session)
    : identifier_(std::move(identifier)), steps_(std::move(steps)), id_(std::move(id)), name_(std::move(name)),
      title_(std::move(title)), systemImageName_(std::move(systemImageName)), session_(std::move(session)) {}

void BVWorkflow::setNavigationRules(const std::vector<NavigationRule>& rules, const std::shared_ptr<Session>& session) {
    RuleTable table;
    for (const auto& rule : rules) {
        table.insert_or_assign(rule.fromStepIdentifier,
                               std::make_shared<ResultEqualityStepNavigationRule>(session, rule.destinationsRules));
    }
    // Replaces the whole table, so rules from an earlier call don't survive.
    setStepNavigationRules(std::move(table));
}

std::shared_ptr<Step> BVWorkflow::stepAfterStep(const Step& step) const {
    const std::string identifier = step.identifier();
    auto named = [this](std::string_view wanted) {
        return std::find_if(steps_.begin(), steps_.end(), [wanted](const std::shared_ptr<Step>& candidate) {
            return candidate->identifier() == wanted;
        });
    };
    const auto& rules = stepNavigationRules();
    // With steps A, B and C, a rule on A that names C leads to C. If it names an unknown step X,
    // or gives no destination, the search falls through and B follows.
    if (auto rule = rules.find(identifier); rule != rules.end() && rule->second) {
        if (auto destination = rule->second->identifierForDestinationStep()) {
            if (*destination == nullStepIdentifier) {
                return nullptr;
            }
            if (auto found = named(*destination); found != steps_.end()) {
                return *found;
            }
        }
    }
    auto current = named(identifier);
    // A step that isn't in this workflow is treated like the last one: nothing follows it.
    if (current == steps_.end() || std::next(current) == steps_.end()) {
        return nullptr;
    }
    return *std::next(current);
}

} // namespace brivant
