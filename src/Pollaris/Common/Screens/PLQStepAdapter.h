#pragma once

#include "Pollaris/Common/Model/PLQStep.h"
#include "Workflow/Step.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A Pollaris step as the workflow's step: its fields are the Pollaris step's, its theme the current one, and its
// screen the one its screen class makes for a new empty step result.
class PLQStepAdapter final : public brivant::Step {
public:
    explicit PLQStepAdapter(std::shared_ptr<PLQStep> step);

    const std::shared_ptr<PLQStep>& plqStep() const { return step_; }

    std::string identifier() const override { return step_->identifier(); }
    std::optional<std::string> title() const override { return step_->title; }
    void setTitle(std::optional<std::string> title) override { step_->title = std::move(title); }
    std::optional<std::string> text() const override { return step_->text; }
    void setText(std::optional<std::string> text) override { step_->text = std::move(text); }
    std::optional<std::string> uuid() const override { return step_->uuid; }
    void setUuid(std::optional<std::string> uuid) override { step_->uuid = std::move(uuid); }
    bool isOptional() const override { return step_->optional; }
    bool disableBackOnNextStep() const override { return step_->disableBackOnNextStep; }
    void setDisableBackOnNextStep(bool disable) override { step_->disableBackOnNextStep = disable; }
    std::shared_ptr<brivant::Theme> theme() const override { return brivant::Theme::current(); }

    // The screen of the step's screen class; raises for a screen class without a maker (a programming error).
    std::shared_ptr<brivant::StepViewController> instantiateViewController() override;

private:
    std::shared_ptr<PLQStep> step_;
};

} // namespace pollaris
