#pragma once

#include "Workflow/Plugin.h"
#include "Workflow/StepFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

// Builds the built-in step types and those plugins add, each through its step class.
class BVStepFactory final : public StepFactory {
public:
    // The built-in types in their order, then each plugin's types, plugin after plugin. A plugin type named like an
    // earlier one stays in the list but is never reached.
    explicit BVStepFactory(const std::vector<std::shared_ptr<const Plugin>>& plugins);

    const std::vector<std::shared_ptr<const StepType>>& supportedTypes() const { return supportedTypes_; }

    bool canBuild(const std::string& type) const override;
    // The first type of that name builds the step; then the definition's "title" (translated), uuid and back flag
    // are set on it. A built-in type whose class this build lacks gives an unsupported step, as it stands.
    std::expected<std::shared_ptr<Step>, fnd::Error>
    build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) const override;

private:
    std::shared_ptr<const StepType> typeNamed(const std::string& type) const;

    std::vector<std::shared_ptr<const StepType>> supportedTypes_;
};

} // namespace brivant
