/*
 * Fixes the error texts of a placeholder step at construction and lets a registered maker create
 * its screen. The maker sits in one process-wide slot shared by all these steps, which has to be
 * filled before the first screen is asked for.
 */
#include "Workflow/UnsupportedStep.h"

#include "Configuration/Localizations.h"
#include "Workflow/EngineRegistration.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"

namespace brivant {

namespace {
EngineRegistration<UnsupportedStep::ScreenMaker>& screenMaker() {
    static EngineRegistration<UnsupportedStep::ScreenMaker> maker;
    return maker;
}
} // namespace

UnsupportedStep::UnsupportedStep(std::string identifier, const std::string& type, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      errorTitle_(localizations::unsupportedStep::errorTitle()),
      errorBody_(localizedFormat("unsupportedStep.unableToBuildStepText", std::nullopt, {type}) + "\n\n" +
                 localizations::unsupportedStep::detailText()) {}

// Values stored in one returned session are not seen through the next call, so a caller that needs
// them must keep the pointer.
std::shared_ptr<Session> UnsupportedStep::session() const {
    return std::make_shared<Session>(Session::ProviderTable{}, fnd::FileManager::defaultManager(), ValueFormatter(),
                                     URLFormatter(), std::nullopt, std::nullopt);
}

std::shared_ptr<StepViewController> UnsupportedStep::instantiateViewController() {
    auto maker = screenMaker().get();
    if (!maker) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency,
                              "No screen is registered for unsupported steps");
    }
    // The step must already be owned by a shared pointer, so this cannot be called from a
    // constructor. The cast keeps that shared ownership.
    return maker(std::dynamic_pointer_cast<UnsupportedStep>(BVStep::shared_from_this()));
}

void UnsupportedStep::registerScreenMaker(ScreenMaker maker) {
    screenMaker().set(std::move(maker));
}

} // namespace brivant
