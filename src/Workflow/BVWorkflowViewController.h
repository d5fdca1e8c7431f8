#pragma once

#include "Configuration/Theme.h"
#include "Workflow/Analytics.h"
#include "Workflow/StepDelegateForwarder.h"
#include "Workflow/WorkflowViewController.h"
#include "foundation/ClassBuilder.h"
#include "ui/NavigationController.h"

#include <functional>
#include <memory>
#include <optional>

namespace brivant {

// Runs one workflow in a navigation stack, one step screen at a time: stores each screen's result in the workflow's
// session as it is left, asks the workflow for the following step, and reports the end of the run to its delegate
// on a later turn of the main queue. Main thread only.
class BVWorkflowViewController : public fnd::Subclass<BVWorkflowViewController, ui::NavigationController>,
                                 public WorkflowViewController,
                                 public StepViewControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<BVWorkflowViewController>& builder) {
        builder.name("BVWorkflowViewController");
    }

    // No analytics means no events. The stack stays empty until the first appearance.
    BVWorkflowViewController(std::shared_ptr<Workflow> workflow, std::shared_ptr<Theme> theme,
                             std::optional<Analytics> analytics);

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }

    std::shared_ptr<WorkflowViewControllerDelegate> workflowDelegate() const override {
        return workflowDelegate_.lock();
    }
    void setWorkflowDelegate(const std::shared_ptr<WorkflowViewControllerDelegate>& delegate) override {
        workflowDelegate_ = delegate;
    }
    std::shared_ptr<Workflow> workflow() const override { return workflow_; }
    bool isDiscardable() const override { return isDiscardable_; }
    void setIsDiscardable(bool discardable) override { isDiscardable_ = discardable; }
    std::optional<fnd::URL> outputDirectory() const override { return outputDirectory_; }
    void setOutputDirectory(std::optional<fnd::URL> directory) override { outputDirectory_ = std::move(directory); }
    const std::optional<Analytics>& analytics() const { return analytics_; }
    const std::shared_ptr<Theme>& theme() const { return theme_; }

    // The top screen as a step screen; none when the top is no step screen.
    std::shared_ptr<StepViewController> currentStep() const override;
    // The step screen just below the given one; none when it is not on the stack, is the bottom, or the screen
    // below is no step screen.
    virtual std::shared_ptr<StepViewController> previousStep(StepViewController& stepViewController) const;
    bool hasStepBefore(StepViewController& stepViewController) override;
    bool hasStepAfter(StepViewController& stepViewController) override;
    // No previous step screen, or one whose step allows coming back.
    virtual bool canGoBack(StepViewController& stepViewController) const;
    void stepWillAppear(StepViewController& stepViewController) override;
    void stepWillDisappear(StepViewController& stepViewController) override;

    // Cancel from the first step screen discards at once; from a later one it asks first.
    virtual void confirmCancel();
    // What every Cancel item the runner makes sends.
    void cancelAction(const fnd::Id& sender);
    virtual void applyTheme();
    // Made on first use by the registered maker, with this runner as its delegate; raises when none is registered.
    virtual std::shared_ptr<StepDelegateForwarder> delegateBridge();
    // The Pollaris screens make the bridge; the composition root registers their maker at start-up.
    using DelegateBridgeMaker =
        std::function<std::shared_ptr<StepDelegateForwarder>(const std::shared_ptr<StepViewControllerDelegate>&)>;
    static void registerDelegateBridgeMaker(DelegateBridgeMaker maker);
    // A configured screen for the step; a selection on the previous screen may title it.
    virtual std::shared_ptr<StepViewController> makeStepViewController(const std::shared_ptr<Step>& step,
                                                                       StepViewController* previous);
    // Ends the run. Only the first call counts: a later one logs and reports nothing.
    virtual void finish(const WorkflowFinishReason& reason);

    // --- StepViewControllerDelegate
    void bvStepViewControllerWillAppear(StepViewController& stepViewController) override;
    void bvStepViewController(StepViewController& stepViewController, NavigationDirection direction) override;
    void bvStepViewControllerDidFail(StepViewController& stepViewController,
                                     const std::optional<fnd::Error>& error) override;
    bool bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerHasNextStep(StepViewController& stepViewController) override;
    bool bvStepViewControllerShouldHideBackButton(StepViewController& stepViewController) override;

    // --- The screen itself
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    std::shared_ptr<ui::ViewController> childForStatusBarStyle() const override { return topViewController(); }
    // The top app step screen decides; Pollaris screens and an empty stack stay upright.
    bool shouldAutorotate() const override;
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool canBecomeFirstResponder() const override { return true; }
    // A shake goes to the delegate; nothing else goes anywhere.
    void motionEnded(ui::EventSubtype motion, const ui::Event& event) override;

private:
    std::shared_ptr<BVWorkflowViewController> self();
    std::shared_ptr<StepViewController> stepScreenAt(std::size_t index) const;
    void logEvent(const AppEvent& event) const;

    std::weak_ptr<WorkflowViewControllerDelegate> workflowDelegate_;
    const std::shared_ptr<Workflow> workflow_;
    bool isDiscardable_ = false;
    std::optional<fnd::URL> outputDirectory_;
    const std::optional<Analytics> analytics_;
    const std::shared_ptr<Theme> theme_;
    std::shared_ptr<StepDelegateForwarder> delegateBridge_;
    bool finished_ = false;
};

} // namespace brivant
