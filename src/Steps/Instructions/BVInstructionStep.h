#pragma once

#include "Configuration/StepContext.h"
#include "Workflow/BVStep.h"
#include "Workflow/InstructionStep.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The "instructions" step: an optional picture, a title and a body text on the instruction screen, whose button
// goes on without storing anything.
class BVInstructionStep : public BVStep, public InstructionStep {
public:
    // Not optional; no title or uuid (the step factory sets them after the build).
    BVInstructionStep(std::string identifier, std::optional<std::string> text, std::optional<std::string> imageURL,
                      std::shared_ptr<ui::Image> image, std::shared_ptr<Session> session,
                      std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme);

    // Reads only "text" (a string, translated); never fails.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    std::optional<std::string> imageURL() const override { return imageURL_; }
    std::shared_ptr<ui::Image> image() const override { return image_; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    // A new instruction screen each time.
    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> imageURL_;
    std::shared_ptr<ui::Image> image_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

// The definition's "text" when it is a string, translated through the services' table (the builders' rule for the
// texts a user reads).
std::optional<std::string> translatedStepText(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services,
                                              const char* key);

} // namespace brivant
