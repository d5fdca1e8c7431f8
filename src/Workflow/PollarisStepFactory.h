#pragma once

#include "Workflow/Plugin.h"
#include "Workflow/StepFactory.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace pollaris {
class PLQStep;
}

namespace brivant {

// The Pollaris step types, built by the Pollaris serializer.
enum class PollarisStepType { videoInstructions, question, form, videoCapture, signature };

std::string_view rawValue(PollarisStepType type);
// Exact, case-sensitive.
std::optional<PollarisStepType> pollarisStepType(std::string_view rawValue);
// The Pollaris class a definition of the type is read as.
std::string_view pollarisClassName(PollarisStepType type);

// Builds the Pollaris step types by handing the step's JSON to the Pollaris serializer, texts translated through the
// definition's translations.
class PollarisStepFactory final : public StepFactory {
public:
    bool canBuild(const std::string& type) const override;
    // The definition is read as the type's class whatever "_class" it carries. A form item without identifier fails
    // the build; the step gets its image (given, or loaded now from its URL), the session, uuid and back flag.
    std::expected<std::shared_ptr<Step>, fnd::Error>
    build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) const override;

    // A Pollaris step runs in a workflow as the step the Pollaris screens wrap it in; the composition root registers
    // how at start-up. A build before that raises.
    using StepAdapterMaker = std::function<std::shared_ptr<Step>(const std::shared_ptr<pollaris::PLQStep>&)>;
    static void registerStepAdapterMaker(StepAdapterMaker maker);
};

} // namespace brivant
