#include "Workflow/UnsupportedStep.h"

#include "Configuration/Localizations.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "foundation/FileManager.h"

namespace brivant {

UnsupportedStep::UnsupportedStep(std::string identifier, const std::string& type, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      errorTitle_(localizations::unsupportedStep::errorTitle()),
      errorBody_(localizedFormat("unsupportedStep.unableToBuildStepText", std::nullopt, {type}) + "\n\n" +
                 localizations::unsupportedStep::detailText()) {}

std::shared_ptr<Session> UnsupportedStep::session() const {
    return std::make_shared<Session>(Session::ProviderTable{}, fnd::FileManager::defaultManager(), ValueFormatter(),
                                     URLFormatter(), std::nullopt, std::nullopt);
}

std::shared_ptr<StepViewController> UnsupportedStep::instantiateViewController() {
    auto screen = std::make_shared<BVInstructionStepViewController>(
        std::dynamic_pointer_cast<InstructionStep>(BVStep::shared_from_this()));
    std::weak_ptr<ui::ViewController> weak = screen->weak_from_this();
    screen->configureWithTitle(errorTitle_, errorBody_, localizations::unsupportedStep::continueButtonTitle(), [weak] {
        if (auto screen = std::dynamic_pointer_cast<BVInstructionStepViewController>(weak.lock())) {
            screen->goForward();
        }
    });
    return screen;
}

} // namespace brivant
