#pragma once

#include "Steps/Instructions/InstructionStep.h"
#include "Workflow/BVContentStepViewController.h"
#include "ui/Label.h"
#include "ui/StackView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The screen of instruction-like steps: a bold title over a body text, with the step footer below. Shows the
// step's title and text unless it was configured otherwise; a configuration made before the view loads is what
// shows. Titles itself.
class BVInstructionStepViewController
    : public fnd::Subclass<BVInstructionStepViewController, BVContentStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVInstructionStepViewController>& builder) {
        builder.name("BVInstructionStepViewController");
    }

    explicit BVInstructionStepViewController(std::shared_ptr<InstructionStep> instructionStep);

    StepViewControllerTitleMode titleMode() const override { return StepViewControllerTitleMode::customOrNone; }

    const std::shared_ptr<ui::StackView>& contentStackView() const { return contentStackView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& bodyLabel() const { return bodyLabel_; }

    // Lays the screen out with these texts; no footer configuration means the default one.
    virtual void configureWithTitle(const std::string& title, const std::string& body,
                                    std::optional<NavigationFooterView::Config> navigationFooterConfig);
    // One enabled primary button with this title and action.
    void configureWithTitle(const std::string& title, const std::string& body, const std::string& buttonTitle,
                            std::function<void()> buttonAction);

    // The step's title and its text with the placeholders resolved against the step's session.
    void viewDidLoad() override;

private:
    void configureLabels(const std::string& title, const std::string& body);
    void configureContentStackView();

    std::shared_ptr<ui::StackView> contentStackView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> bodyLabel_;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints_;
};

} // namespace brivant
