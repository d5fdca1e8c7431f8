/*
 * Builds the minimal objects workflow tests need: a session without providers, a step with only
 * its identifier set, and navigation rules parsed from JSON text. The helpers are independent of
 * each other and can be called in any order.
 */
#pragma once

#include "Configuration/NavigationRule.h"
#include "Session/Session.h"
#include "Workflow/BVStep.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace workflowtest {

// An empty session over the default file manager.
inline std::shared_ptr<brivant::Session> makeSession() {
    return std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(),
                                              brivant::ValueFormatter(), brivant::URLFormatter(), std::nullopt,
                                              std::nullopt);
}

inline std::shared_ptr<brivant::BVStep> makeStep(const std::string& identifier) {
    return std::make_shared<brivant::BVStep>(identifier, std::nullopt, std::nullopt, std::nullopt,
                                             brivant::Theme::current());
}

// The rules of a workflow's "navigationRules" array, read as the definition reader reads them.
inline std::vector<brivant::NavigationRule> parseRules(const std::string& json) {
    std::vector<brivant::NavigationRule> rules;
    for (const auto& element : fnd::Json::parse(json)) {
        auto rule = brivant::NavigationRule::parse(element);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. A rejected
        // element fails the test but is skipped, so three elements with a bad second one give two
        // rules and later indexes shift.
        EXPECT_TRUE(rule.has_value()) << json;
        if (rule) {
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

} // namespace workflowtest
