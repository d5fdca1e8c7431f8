#pragma once

#include "Configuration/StepContext.h"
#include "Workflow/Step.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <string>

namespace brivant {

class StepServices;

// Turns step definitions of the types it accepts into built steps.
class StepFactory {
public:
    virtual ~StepFactory() = default;

    // Never fails.
    virtual bool canBuild(const std::string& type) const = 0;
    virtual std::expected<std::shared_ptr<Step>, fnd::Error>
    build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) const = 0;
};

} // namespace brivant
