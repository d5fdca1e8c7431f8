/*
 * Holds what the instruction screen shows and makes that screen. build() takes the text, picture
 * and session from the step's definition and passes the services along, and
 * instantiateViewController() hands the step itself to a new screen. translatedStepText() is
 * shared with other builders that read texts for the user.
 */
#include "Steps/Instructions/BVInstructionStep.h"

#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Workflow/StepServices.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

BVInstructionStep::BVInstructionStep(std::string identifier, std::optional<std::string> text,
                                     std::optional<std::string> imageURL, std::shared_ptr<ui::Image> image,
                                     std::shared_ptr<Session> session, std::shared_ptr<StepServices> services,
                                     std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::move(text), std::nullopt, std::move(theme)),
      imageURL_(std::move(imageURL)), image_(std::move(image)), session_(std::move(session)),
      services_(std::move(services)) {}

std::optional<std::string> translatedStepText(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services,
                                              const char* key) {
    // A missing or non-string value comes back empty before translation is tried, and without
    // services the text is returned as the definition has it, so a build goes on in both cases.
    auto text = fnd::jsonString(stepInfo.data.content, key);
    if (!text || !services) {
        return text;
    }
    return services->localizationService().translate(text);
}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVInstructionStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    return std::make_shared<BVInstructionStep>(stepInfo.data.identifier, translatedStepText(stepInfo, services, "text"),
                                               stepInfo.data.imageURL, stepInfo.data.image, stepInfo.session, services,
                                               stepInfo.context.theme);
}

std::shared_ptr<StepViewController> BVInstructionStep::instantiateViewController() {
    // shared_from_this() needs the step to be owned by a shared_ptr already, as it is when build()
    // made it.
    return std::make_shared<BVInstructionStepViewController>(
        std::static_pointer_cast<BVInstructionStep>(shared_from_this()));
}

} // namespace brivant
