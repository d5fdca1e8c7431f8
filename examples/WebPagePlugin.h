#pragma once

#include "Workflow/Plugin.h"

namespace example {

// The host's own step type "webPage": a page of HTML (its "html", with "customCSS" and
// "showSignatureAfterContent" when given) that answers the step by posting a text.
class WebPagePlugin final : public brivant::Plugin {
public:
    std::vector<std::shared_ptr<const brivant::StepType>> allStepsTypes() const override;
};

} // namespace example
