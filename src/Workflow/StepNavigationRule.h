#pragma once

#include "Configuration/NavigationRule.h"
#include "Session/Session.h"
#include "foundation/Any.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// Decides which step follows the step it is registered under.
class StepNavigationRule {
public:
    virtual ~StepNavigationRule() = default;

    virtual std::shared_ptr<Session> session() const = 0;
    // None when the rule makes no decision.
    virtual std::optional<std::string> identifierForDestinationStep() const = 0;
};

// Compares session values with the literals of its destination rules; the first rule that matches names the step.
class ResultEqualityStepNavigationRule : public StepNavigationRule {
public:
    ResultEqualityStepNavigationRule(std::shared_ptr<Session> session,
                                     std::vector<NavigationDestinationRule> navigationDestinationRules);

    std::shared_ptr<Session> session() const override { return session_; }
    virtual void setSession(std::shared_ptr<Session> session) { session_ = std::move(session); }
    virtual const std::vector<NavigationDestinationRule>& navigationDestinationRules() const {
        return navigationDestinationRules_;
    }
    virtual void setNavigationDestinationRules(std::vector<NavigationDestinationRule> rules) {
        navigationDestinationRules_ = std::move(rules);
    }

    // The destination of the first matching rule; none without a session.
    std::optional<std::string> identifierForDestinationStep() const override;
    // A rule with only a destination always matches; one with a key path matches when it also has an operand and a
    // value and the session's value there matches the value. Rules with an operand or value but no key path never
    // match.
    virtual std::optional<NavigationDestinationRule> firstMatchingRule() const;
    // Texts match ignoring case. A number (a truth value is one) matches its own text form ("1" for true, "2.5"),
    // and "true"/"yes" or "false"/"no" in any case by whether it is non-zero. A list matches when an element does.
    // Nothing else matches.
    virtual bool matches(const std::string& value, const fnd::Any& sessionValue) const;

private:
    std::shared_ptr<Session> session_;
    std::vector<NavigationDestinationRule> navigationDestinationRules_;
};

} // namespace brivant
