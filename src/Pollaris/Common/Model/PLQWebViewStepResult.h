/*
 * A result type with a single optional string, built from an identifier through the makeResult
 * helper.
 */
#pragma once

#include "Pollaris/Common/Model/PLQResult.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The text a web page step's page posted back.
class PLQWebViewStepResult : public fnd::Subclass<PLQWebViewStepResult, PLQResult> {
public:
    PLQWebViewStepResult() = default;
    static std::shared_ptr<PLQWebViewStepResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQWebViewStepResult>(std::move(identifier));
    }

    // create passes on only the identifier, so this has to be set afterwards. None and an empty
    // string are different values.
    std::optional<std::string> result;

    static void describe(fnd::ClassBuilder<PLQWebViewStepResult>& c) {
        c.name("PLQWebViewStepResult").property("result", &PLQWebViewStepResult::result);
    }
};

} // namespace pollaris
