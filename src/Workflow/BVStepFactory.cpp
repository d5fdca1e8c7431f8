/*
 * Collects the built-in step types and those of the plugins into one list, then turns step
 * definitions into steps by looking up the type by name. Lookup, the support check and building
 * share one search, so they agree on which type answers to a name. Building runs the type's own
 * build function first and then applies the settings common to all steps, so those override what
 * the builder set.
 */
#include "Workflow/BVStepFactory.h"

#include "Configuration/StepFactoryError.h"
#include "Workflow/CoreStepType.h"
#include "Workflow/StepServices.h"

namespace brivant {

BVStepFactory::BVStepFactory(const std::vector<std::shared_ptr<const Plugin>>& plugins)
    : supportedTypes_(coreStepTypes()) {
    for (const auto& plugin : plugins) {
        if (!plugin) {
            continue;
        }
        for (auto& type : plugin->allStepsTypes()) {
            // Null entries are dropped here because typeNamed dereferences each candidate without
            // checking it.
            if (type) {
                supportedTypes_.push_back(std::move(type));
            }
        }
    }
}

std::shared_ptr<const StepType> BVStepFactory::typeNamed(const std::string& type) const {
    for (const auto& candidate : supportedTypes_) {
        if (candidate->typeName() == type) {
            return candidate;
        }
    }
    return nullptr;
}

bool BVStepFactory::canBuild(const std::string& type) const {
    return typeNamed(type) != nullptr;
}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVStepFactory::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) const {
    auto type = typeNamed(stepInfo.data.type);
    if (!type) {
        return std::unexpected(StepFactoryError::unsuportedStep(stepInfo.data.type).toError());
    }
    auto stepClass = type->stepClass();
    // A plugin type without a way to build its steps builds nothing.
    if (!stepClass.build) {
        return std::unexpected(StepFactoryError::unsuportedStep(stepInfo.data.type).toError());
    }
    auto built = stepClass.build(stepInfo, services);
    if (!built) {
        return built;
    }
    std::shared_ptr<Step> step = *built;
    // A build can succeed and still carry a null step, which counts as unsupported like an unknown
    // type.
    if (!step) {
        return std::unexpected(StepFactoryError::unsuportedStep(stepInfo.data.type).toError());
    }
    // A definition without a title leaves the one the builder gave. Without services there is no
    // translator, so the title is set as written.
    if (auto title = fnd::jsonString(stepInfo.data.content, "title")) {
        step->setTitle(services ? services->localizationService().translate(title) : title);
    }
    step->setUuid(stepInfo.data.uuid);
    step->setDisableBackOnNextStep(stepInfo.data.disableBackOnNextStep);
    return step;
}

} // namespace brivant
