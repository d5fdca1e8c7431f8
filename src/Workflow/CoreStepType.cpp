/*
 * Ties each built-in step type to its definition text and, through a maker registered at start-up,
 * to the class that builds it. A text such as "networkDisplay" maps to networkStack through the
 * table, and the entry for that case asks the registered maker for its class. Entries hold just
 * the case, so they can be created before registerCoreStepClasses runs.
 */
#include "Workflow/CoreStepType.h"

#include "Workflow/EngineRegistration.h"
#include "foundation/RawValueTable.h"

namespace brivant {

namespace {
constexpr auto coreStepTypeRawValues = fnd::rawValueTable<CoreStepType>({
    {CoreStepType::instructions, "instructions"},
    {CoreStepType::completion, "completion"},
    {CoreStepType::imageCapture, "imageCapture"},
    {CoreStepType::list, "list"},
    {CoreStepType::networkList, "networkList"},
    {CoreStepType::pdfViewer, "pdfViewer"},
    {CoreStepType::pdfOverlay, "pdfOverlay"},
    {CoreStepType::network, "network"},
    {CoreStepType::simulateNetwork, "simulateNetwork"},
    {CoreStepType::stack, "display"},
    {CoreStepType::networkStack, "networkDisplay"},
    {CoreStepType::documentCapture, "documentCapture"},
    {CoreStepType::email, "email"},
    {CoreStepType::networkQuestion, "networkQuestion"},
});

// The function-local static is constructed on first use, so registration works whatever the
// initialisation order of other translation units.
EngineRegistration<std::function<BuildableStep(CoreStepType)>>& coreStepClasses() {
    static EngineRegistration<std::function<BuildableStep(CoreStepType)>> registration;
    return registration;
}
} // namespace

void registerCoreStepClasses(std::function<BuildableStep(CoreStepType)> stepClass) {
    coreStepClasses().set(std::move(stepClass));
}

std::string_view rawValue(CoreStepType type) {
    return coreStepTypeRawValues.rawValue(type);
}

std::optional<CoreStepType> coreStepType(std::string_view rawValue) {
    return coreStepTypeRawValues.value(rawValue);
}

const std::vector<CoreStepType>& allCoreStepTypes() {
    // Written out by hand: a new case has to be added here as well as to the table, or
    // coreStepTypes() makes no entry for it.
    static const std::vector<CoreStepType> all{
        CoreStepType::instructions, CoreStepType::completion,      CoreStepType::imageCapture,
        CoreStepType::list,         CoreStepType::networkList,     CoreStepType::pdfViewer,
        CoreStepType::pdfOverlay,   CoreStepType::network,         CoreStepType::simulateNetwork,
        CoreStepType::stack,        CoreStepType::networkStack,    CoreStepType::documentCapture,
        CoreStepType::email,        CoreStepType::networkQuestion,
    };
    return all;
}

BuildableStep CoreStepTypeEntry::stepClass() const {
    // get() returns a copy, so the maker runs outside the registration's lock. With none
    // registered the result has an empty build function, which must be tested before it is called.
    auto stepClass = coreStepClasses().get();
    return stepClass ? stepClass(type_) : BuildableStep{};
}

const std::vector<std::shared_ptr<const StepType>>& coreStepTypes() {
    static const std::vector<std::shared_ptr<const StepType>> entries = [] {
        std::vector<std::shared_ptr<const StepType>> made;
        for (CoreStepType type : allCoreStepTypes()) {
            made.push_back(std::make_shared<const CoreStepTypeEntry>(type));
        }
        return made;
    }();
    return entries;
}

} // namespace brivant
