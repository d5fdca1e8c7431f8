#pragma once

#include "Workflow/Plugin.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <string>

namespace brivant {

class StepServices;

// The "imageCapture" step: the Pollaris photo step, set up from its definition, with its template image loaded
// while the workflow is built.
struct PLQImageCaptureStepBuilder {
    // The template image named by the definition could not be loaded.
    struct StepCreationError {
        std::string identifier;

        static StepCreationError unableToLoadTemplateImage(std::string identifier) {
            return StepCreationError{std::move(identifier)};
        }

        // "imageCaptureStep.unableToLoadTemplateError" naming the step; also the failure reason.
        std::string errorDescription() const;
        std::string failureReason() const { return errorDescription(); }
        // "step.verifyStepConfiguration".
        std::string recoverySuggestion() const;
        fnd::Error toError() const;

        bool operator==(const StepCreationError&) const = default;
    };

    // "title" (translated), "optional", "devicePosition" (a whole number written as text), "imageQuality" (a
    // number), "templateImageURL" (loaded through the step services' image loading, waiting at most its limit) and
    // "showGalleryOption"; a value of another JSON type leaves the step's default. Fails only on a template image
    // that does not load.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);
};

} // namespace brivant
