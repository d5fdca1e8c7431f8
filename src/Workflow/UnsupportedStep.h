#pragma once

#include "Workflow/BVStep.h"
#include "Workflow/InstructionStep.h"

#include <functional>
#include <memory>
#include <string>

namespace brivant {

// Shown in place of a step definition that no factory builds: an instruction screen that names the type and lets
// the user go on.
class UnsupportedStep : public BVStep, public InstructionStep {
public:
    // No title, text or uuid.
    UnsupportedStep(std::string identifier, const std::string& type, std::shared_ptr<Theme> theme);

    const std::string& errorTitle() const { return errorTitle_; }
    // "unsupportedStep.unableToBuildStepText" with the type, a blank line, then "unsupportedStep.detailText".
    const std::string& errorBody() const { return errorBody_; }

    std::optional<std::string> imageURL() const override { return std::nullopt; }
    std::shared_ptr<ui::Image> image() const override { return nullptr; }
    // A new empty session each time.
    std::shared_ptr<Session> session() const override;
    // None: the instruction screen asks only to load a picture, which this step never has.
    std::shared_ptr<StepServices> services() const override { return nullptr; }

    // An instruction screen with the error texts and one button that goes forward, made by the registered maker.
    std::shared_ptr<StepViewController> instantiateViewController() override;

    // The instruction screen lives with the step types; the composition root registers how it is made for this step.
    // A step asked for its screen before that raises.
    using ScreenMaker = std::function<std::shared_ptr<StepViewController>(const std::shared_ptr<UnsupportedStep>&)>;
    static void registerScreenMaker(ScreenMaker maker);

private:
    std::string errorTitle_;
    std::string errorBody_;
};

} // namespace brivant
