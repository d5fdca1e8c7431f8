/*
 * Builds a photo step from its JSON definition and hands it back inside an adapter, so that the
 * workflow receives it as a Step. build() creates the Pollaris step first and then sets it up
 * value by value. A device position or image quality that cannot be read leaves what the new step
 * already had, while a template image that is named but not loaded ends the build. That failure
 * travels as a StepCreationError turned into an fnd::Error carrying a reason and a recovery
 * suggestion.
 */
#include "Steps/ImageCapture/PLQImageCaptureStepBuilder.h"

#include "Configuration/Localizations.h"
#include "Network/ImageLoadingService.h"
#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Workflow/StepServices.h"
#include "foundation/Json.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace brivant {

namespace {

// The text when it is a whole decimal number, with an optional sign and nothing around it.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over by hand: "+2"
    // is parsed from "2".
    if (first != last && *first == '+') {
        ++first;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // An empty text or a lone "+" leaves nothing to parse, a number beyond 64 bits sets the error,
    // and "1.5" stops at the point, before the end; each gives no value.
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string PLQImageCaptureStepBuilder::StepCreationError::errorDescription() const {
    return localizedFormat("imageCaptureStep.unableToLoadTemplateError", std::nullopt, {identifier});
}

std::string PLQImageCaptureStepBuilder::StepCreationError::recoverySuggestion() const {
    return localizations::step::verifyStepConfiguration();
}

fnd::Error PLQImageCaptureStepBuilder::StepCreationError::toError() const {
    return fnd::errorFromEnumeration("PLQImageCaptureStep.StepCreationError", 0, errorDescription())
        .withUserInfo(std::string(fnd::Error::localizedFailureReasonKey), failureReason())
        .withUserInfo("NSLocalizedRecoverySuggestion", recoverySuggestion());
}

std::expected<std::shared_ptr<Step>, fnd::Error>
PLQImageCaptureStepBuilder::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    const auto& identifier = stepInfo.data.identifier;
    const auto& content = stepInfo.data.content;
    auto step = pollaris::PLQImageCaptureStep::create(identifier);
    step->title = translatedStepText(stepInfo, services, "title");
    step->optional = fnd::jsonBoolean(content, "optional").value_or(false);
    if (auto position = fnd::jsonString(content, "devicePosition")) {
        if (auto number = wholeNumber(*position)) {
            step->devicePosition = static_cast<pollaris::PLQCaptureDevicePosition>(*number);
        }
    }
    if (auto quality = fnd::jsonNumber(content, "imageQuality")) {
        step->compressionQuality = *quality;
    }
    if (auto templateURL = fnd::jsonString(content, "templateImageURL")) {
        // Without services or an image loader the image stays null and takes the same failing path
        // as a load that did not work, so a named template is not silently dropped.
        const auto& images = services ? services->imageLoadingService() : nullptr;
        auto image = images ? images->syncLoad(*templateURL, stepInfo.session) : nullptr;
        if (!image) {
            return std::unexpected(StepCreationError::unableToLoadTemplateImage(identifier).toError());
        }
        step->templateImage = std::move(image);
    }
    step->showGalleryOption = fnd::jsonBoolean(content, "showGalleryOption").value_or(false);
    return std::make_shared<pollaris::PLQStepAdapter>(step);
}

} // namespace brivant
