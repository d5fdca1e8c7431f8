#pragma once

#include "Workflow/Plugin.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brivant {

// The built-in step types, in the order the app's step factory looks them up.
enum class CoreStepType {
    instructions,
    completion,
    imageCapture,
    list,
    networkList,
    pdfViewer,
    pdfOverlay,
    network,
    simulateNetwork,
    // "display"
    stack,
    // "networkDisplay"
    networkStack,
    documentCapture,
    email,
    networkQuestion,
};

// The type text of the app definition.
std::string_view rawValue(CoreStepType type);
// Exact, case-sensitive.
std::optional<CoreStepType> coreStepType(std::string_view rawValue);
// In declaration order.
const std::vector<CoreStepType>& allCoreStepTypes();

// The built-in step classes live with the step types, above the engine; the composition root registers them at
// start-up. A type without a registered class has an empty one.
void registerCoreStepClasses(std::function<BuildableStep(CoreStepType)> stepClass);

// A built-in type as a registered step type: its raw value as type name, its class the registered one.
class CoreStepTypeEntry final : public StepType {
public:
    explicit CoreStepTypeEntry(CoreStepType type) : type_(type) {}

    CoreStepType type() const { return type_; }
    std::string typeName() const override { return std::string(rawValue(type_)); }
    BuildableStep stepClass() const override;

private:
    CoreStepType type_;
};

// One shared entry per case, in declaration order.
const std::vector<std::shared_ptr<const StepType>>& coreStepTypes();

} // namespace brivant
