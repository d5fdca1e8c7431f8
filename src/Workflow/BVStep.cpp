/*
 * Fills in the fields common to the app's steps and supplies the screen used when a step type
 * doesn't override it.
 */
#include "Workflow/BVStep.h"

#include "Workflow/BVStepViewController.h"

#include <utility>

namespace brivant {

BVStep::BVStep(std::string identifier, std::optional<std::string> title, std::optional<std::string> text,
               std::optional<std::string> uuid, std::shared_ptr<Theme> theme)
    : identifier_(std::move(identifier)), title_(std::move(title)), text_(std::move(text)), uuid_(std::move(uuid)),
      // A step is never drawn without colours.
      theme_(theme ? std::move(theme) : Theme::current()) {}

// The screen receives shared ownership of this step, so the step must already be held by a shared
// pointer.
std::shared_ptr<StepViewController> BVStep::instantiateViewController() {
    return std::make_shared<BVStepViewController>(shared_from_this());
}

} // namespace brivant
