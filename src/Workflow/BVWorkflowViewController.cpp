/*
 * Runs a workflow as a navigation stack with one screen per step. The first appearance pushes the
 * first step; after that, step screens report through the delegate bridge, their results go into
 * the session, and the workflow names the next step to push. When no step follows, or the user
 * cancels, or a step fails, finish logs the ending and tells the owner once. The stack itself is
 * the record of where the user is: earlier steps, back permission and the cancel question are all
 * derived from it.
 */
#include "Workflow/BVWorkflowViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Session/Selection.h"
#include "Session/StepResult.h"
#include "Workflow/BVStepViewController.h"
#include "Workflow/EngineRegistration.h"
#include "dispatch/Queue.h"
#include "foundation/Exception.h"
#include "foundation/UnicodeText.h"
#include "ui/BarButtonItem.h"
#include "ui/Event.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"

#include <algorithm>
#include <utility>

namespace brivant {

namespace {
// A static inside a function is created on first use, so a maker can be registered during static
// initialization without depending on the order of source files.
EngineRegistration<BVWorkflowViewController::DelegateBridgeMaker>& delegateBridgeMaker() {
    static EngineRegistration<BVWorkflowViewController::DelegateBridgeMaker> maker;
    return maker;
}
} // namespace

BVWorkflowViewController::BVWorkflowViewController(std::shared_ptr<Workflow> workflow, std::shared_ptr<Theme> theme,
                                                   std::optional<Analytics> analytics)
    : workflow_(std::move(workflow)), analytics_(std::move(analytics)), theme_(std::move(theme)) {}

std::shared_ptr<BVWorkflowViewController> BVWorkflowViewController::self() {
    return std::static_pointer_cast<BVWorkflowViewController>(shared_from_this());
}

// Gives null both for an index past the end and for a screen that isn't a step screen.
std::shared_ptr<StepViewController> BVWorkflowViewController::stepScreenAt(std::size_t index) const {
    const auto& stack = viewControllers();
    return index < stack.size() ? std::dynamic_pointer_cast<StepViewController>(stack[index]) : nullptr;
}

// Analytics are optional; without them events are simply dropped.
void BVWorkflowViewController::logEvent(const AppEvent& event) const {
    if (analytics_) {
        analytics_->logEvent(event);
    }
}

std::shared_ptr<StepViewController> BVWorkflowViewController::currentStep() const {
    return std::dynamic_pointer_cast<StepViewController>(topViewController());
}

std::shared_ptr<StepViewController>
BVWorkflowViewController::previousStep(StepViewController& stepViewController) const {
    const auto& stack = viewControllers();
    auto screen = stepViewController.asViewController();
    // Searches from the top down, so the next element in reverse is the screen beneath. With A, B
    // and C on the stack, B gives A, while A gives null because nothing lies below it. A screen
    // that isn't on the stack gives null too.
    auto found = std::find(stack.rbegin(), stack.rend(), screen);
    if (found == stack.rend() || std::next(found) == stack.rend()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<StepViewController>(*std::next(found));
}

bool BVWorkflowViewController::hasStepBefore(StepViewController& stepViewController) {
    return previousStep(stepViewController) != nullptr;
}

bool BVWorkflowViewController::hasStepAfter(StepViewController& stepViewController) {
    auto step = stepViewController.bvStep();
    return step && workflow_->stepAfterStep(*step) != nullptr;
}

// The flag is read from the step before, not from the one shown: a step marked this way can't be
// returned to from its successor. The first screen has no predecessor and so counts as able to go
// back, which then discards the workflow.
bool BVWorkflowViewController::canGoBack(StepViewController& stepViewController) const {
    auto previous = previousStep(stepViewController);
    if (!previous) {
        return true;
    }
    auto step = previous->bvStep();
    return !(step && step->disableBackOnNextStep());
}

// Made on first use because self needs a shared_ptr owner, which doesn't exist yet during
// construction. All step screens share this one bridge, and keeping it here matters since a screen
// like BVStepViewController holds its delegate only weakly.
std::shared_ptr<StepDelegateForwarder> BVWorkflowViewController::delegateBridge() {
    if (!delegateBridge_) {
        auto maker = delegateBridgeMaker().get();
        if (!maker) {
            fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "No step delegate bridge is registered");
        }
        delegateBridge_ = maker(self());
    }
    return delegateBridge_;
}

// Has to be called before the first step screen is made, as delegateBridge raises an exception
// when it finds no maker. A bridge that a runner already has is not replaced.
void BVWorkflowViewController::registerDelegateBridgeMaker(DelegateBridgeMaker maker) {
    delegateBridgeMaker().set(std::move(maker));
}

// Prepares a screen completely before it is pushed: delegate, output directory, cancel button and
// title. The previous screen serves only to derive the title and is null for the first step.
std::shared_ptr<StepViewController> BVWorkflowViewController::makeStepViewController(const std::shared_ptr<Step>& step,
                                                                                     StepViewController* previous) {
    auto screen = step->instantiateViewController();
    screen->setBvDelegate(delegateBridge());
    screen->setOutputDirectory(outputDirectory_);
    // A screen that brings its own cancel button keeps it. The action holds the runner weakly,
    // because the runner's stack owns the screen, the screen owns the button, and a strong capture
    // would close the circle.
    if (!screen->cancelButtonItem()) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        screen->setCancelButtonItem(ui::BarButtonItem::system(
            ui::BarButtonItem::SystemItem::cancel,
            ui::Action("cancelAction:",
                       [weak](const fnd::Id& sender) {
                           if (auto runner = std::static_pointer_cast<BVWorkflowViewController>(weak.lock())) {
                               runner->cancelAction(sender);
                           }
                       }),
            shared_from_this()));
    }

    std::optional<std::string> title = step->title();
    // A choice made on the previous screen becomes the title of this one. If the step is titled
    // "Details" and the selection's key is "Knee", the bar shows "Knee"; a missing key or one of
    // blanks only leaves "Details".
    if (previous) {
        auto selection = std::dynamic_pointer_cast<Selection>(previous->bvResult());
        auto key = selection ? selection->resultKey() : std::nullopt;
        if (key && !fnd::trimmingWhitespaceAndNewlines(*key).empty()) {
            title = key;
        }
    }
    auto& item = screen->asViewController()->navigationItem();
    switch (screen->titleMode()) {
    case StepViewControllerTitleMode::largeTitle:
        item.setTitle(title);
        item.setLargeTitleDisplayMode(ui::NavigationItem::LargeTitleDisplayMode::always);
        break;
    case StepViewControllerTitleMode::smallTitle:
        item.setTitle(title);
        item.setLargeTitleDisplayMode(ui::NavigationItem::LargeTitleDisplayMode::never);
        break;
    // Clears the title even when a selection supplied one, leaving the bar free for the screen's
    // own content.
    case StepViewControllerTitleMode::customOrNone:
        item.setTitle(std::nullopt);
        item.setLargeTitleDisplayMode(ui::NavigationItem::LargeTitleDisplayMode::never);
        break;
    }
    return screen;
}

// Logs the opening, styles the bar, applies the limits of a workflow that can't be discarded, and
// only then informs the owner, who thus sees the screen in its final state.
void BVWorkflowViewController::stepWillAppear(StepViewController& stepViewController) {
    auto step = stepViewController.bvStep();
    // A screen that a step screen shows inside itself (a network question's question) appears as part of that
    // step, which logged its opening. It is not on the stack; it reaches here before it even has a parent.
    const auto& stack = viewControllers();
    bool ownScreen = std::find(stack.begin(), stack.end(), stepViewController.asViewController()) != stack.end();
    if (step && ownScreen) {
        // Steps without a uuid appear without an opened event, since the event needs one.
        if (auto uuid = step->uuid()) {
            logEvent(AppEvent::stepOpened(workflow_->id(), *uuid, step->identifier()));
        }
    }
    stepViewController.configureNavigationBar(navigationBar());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Deferred to a later turn of the main queue, after this appearance call has returned. The
    // runner may be gone by then, hence the weak capture.
    dispatch::Queue::main().async([weak] {
        if (auto runner = std::static_pointer_cast<BVWorkflowViewController>(weak.lock())) {
            runner->navigationBar().sizeToFit();
        }
    });
    auto delegate = workflowDelegate();
    if (!isDiscardable_) {
        stepViewController.disableCancel();
        // The footer disappears only on the last step, and only if the owner doesn't allow
        // dismissal, as its button would then have nowhere to lead. With steps A and B and no
        // rules, A keeps its footer and B loses it.
        bool keepFooter = delegate && delegate->workflowViewControllerCanBeDismissed(*this);
        if (!keepFooter && step && !workflow_->stepAfterStep(*step)) {
            stepViewController.hideNavigationFooterView();
        }
    }
    if (delegate) {
        delegate->workflowViewControllerStepViewControllerWillAppear(*this, stepViewController);
    }
}

// Despite the name, this is called when a step reports that it is finished, in either direction.
// Without a result nothing is stored and the owner gets no call.
void BVWorkflowViewController::stepWillDisappear(StepViewController& stepViewController) {
    auto result = stepViewController.bvResult();
    if (!result) {
        return;
    }
    auto session = workflow_->session();
    if (auto collection = std::dynamic_pointer_cast<StepResultCollection>(result)) {
        for (const auto& member : collection->bvResults()) {
            // Only unnamed members take the collection's identifier; a member with its own keeps
            // it. The name is set before the member is added, so the session receives it already
            // named.
            if (member->identifier().empty()) {
                member->setIdentifier(collection->identifier());
            }
            session->appendProvider(member);
        }
    } else {
        session->appendProvider(result);
    }
    if (auto delegate = workflowDelegate()) {
        delegate->workflowViewControllerStepViewControllerWillDisappear(*this, stepViewController);
    }
}

// On the first step, or when the top screen isn't a step screen, the workflow is discarded without
// asking. From the second step on the user has to confirm.
void BVWorkflowViewController::confirmCancel() {
    auto top = currentStep();
    if (!top || !previousStep(*top)) {
        finish(WorkflowFinishReason::discarded());
        return;
    }
    // The alert's handler holds the runner strongly, so it still exists when the answer comes.
    // Answering no changes nothing.
    auto runner = self();
    showConfirmationAlert(*this, localizations::alert::cancelTitle(), localizations::workflow::confirmCancelMessage(),
                          localizations::alert::noTitle(), localizations::alert::yesTitle(), true,
                          [runner](bool confirmed) {
                              if (confirmed) {
                                  runner->finish(WorkflowFinishReason::discarded());
                              }
                          });
}

void BVWorkflowViewController::cancelAction(const fnd::Id& sender) {
    (void)sender;
    confirmCancel();
}

void BVWorkflowViewController::applyTheme() {
    view()->setBackgroundColor(theme_->primaryBackgroundColor());
}

void BVWorkflowViewController::finish(const WorkflowFinishReason& reason) {
    // A second report (Cancel tapped twice, a failure after completion) would end the run twice for the owner.
    if (finished_) {
        return;
    }
    finished_ = true;
    switch (reason.kind()) {
    case WorkflowFinishReason::Kind::completed:
        logEvent(AppEvent::workflowCompleted(workflow_->id()));
        break;
    case WorkflowFinishReason::Kind::discarded:
        logEvent(AppEvent::workflowCancelled(workflow_->id()));
        break;
    // A failure is passed to the owner but logs no event here.
    case WorkflowFinishReason::Kind::failed:
        break;
    }
    // The owner is told in a later turn of the main queue, so it can remove the runner without
    // doing so in the middle of a step's call. The strong capture keeps the runner alive until
    // then, and the reason is copied because the caller's reference may no longer be valid.
    dispatch::Queue::main().async([runner = self(), reason] {
        if (auto delegate = runner->workflowDelegate()) {
            delegate->workflowViewController(*runner, reason);
        }
    });
}

void BVWorkflowViewController::bvStepViewControllerWillAppear(StepViewController& stepViewController) {
    stepWillAppear(stepViewController);
}

void BVWorkflowViewController::bvStepViewController(StepViewController& stepViewController,
                                                    NavigationDirection direction) {
    // A screen that a step screen shows as its child (a question embedded in a network question) finishes for it.
    auto top = topViewController();
    auto screen = stepViewController.asViewController();
    // Climbs from the reporting screen through its parents until it meets the top of the stack. An
    // embedded question reaches the top through its parent and is accepted; a screen that is no
    // longer on top runs out of parents, and its report is ignored. A second tap on a step already
    // left therefore doesn't push another screen.
    while (screen && screen != top) {
        screen = screen->parent();
    }
    if (!screen) {
        return;
    }
    // Results are stored before the next step is looked up, so a navigation rule that reads the
    // session finds this step's answer. Going backward stores them as well.
    stepWillDisappear(stepViewController);
    if (direction == NavigationDirection::forward) {
        // The step comes from the reporting controller, which may be an embedded one, and not from
        // the screen on the stack.
        auto step = stepViewController.bvStep();
        auto next = step ? workflow_->stepAfterStep(*step) : nullptr;
        if (next) {
            pushViewController(makeStepViewController(next, &stepViewController)->asViewController(), true);
        } else {
            finish(WorkflowFinishReason::completed());
        }
        return;
    }
    // Going back from the first screen ends the workflow as discarded, with no question asked.
    // With A and B on the stack, going back from B just returns to A.
    if (viewControllers().front() == screen) {
        finish(WorkflowFinishReason::discarded());
    } else {
        popViewController(true);
    }
}

void BVWorkflowViewController::bvStepViewControllerDidFail(StepViewController& stepViewController,
                                                           const std::optional<fnd::Error>& error) {
    (void)stepViewController;
    finish(WorkflowFinishReason::failed(error));
}

bool BVWorkflowViewController::bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) {
    return previousStep(stepViewController) != nullptr;
}

bool BVWorkflowViewController::bvStepViewControllerHasNextStep(StepViewController& stepViewController) {
    return hasStepAfter(stepViewController);
}

bool BVWorkflowViewController::bvStepViewControllerShouldHideBackButton(StepViewController& stepViewController) {
    return !canGoBack(stepViewController);
}

void BVWorkflowViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    applyTheme();
}

void BVWorkflowViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    // This runs again whenever the runner reappears, for instance after something covered it, and
    // must not push the first step twice or log a second opening. An empty workflow shows no step
    // and logs nothing.
    if (!viewControllers().empty() || workflow_->bvSteps().empty()) {
        return;
    }
    auto first = makeStepViewController(workflow_->bvSteps().front(), nullptr);
    pushViewController(first->asViewController(), false);
    logEvent(AppEvent::workflowOpened(workflow_->id()));
}

void BVWorkflowViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    // The bar's look is set by each step screen, so after a change such as light to dark the top
    // screen has to apply it again.
    if (auto top = currentStep()) {
        top->configureNavigationBar(navigationBar());
    }
}

// Rotation is left to the app's own step screens. For another kind of screen, or an empty stack,
// this refuses to rotate and the orientation below falls back to portrait.
bool BVWorkflowViewController::shouldAutorotate() const {
    auto top = std::dynamic_pointer_cast<BVStepViewController>(topViewController());
    return top && top->shouldAutorotate();
}

ui::InterfaceOrientationMask BVWorkflowViewController::supportedInterfaceOrientations() const {
    auto top = std::dynamic_pointer_cast<BVStepViewController>(topViewController());
    return top ? top->supportedInterfaceOrientations() : ui::InterfaceOrientationMask::portrait;
}

void BVWorkflowViewController::motionEnded(ui::EventSubtype motion, const ui::Event& event) {
    (void)event;
    // Other motion events are ignored; a shake is only passed on, and its meaning is up to the
    // owner.
    if (motion != ui::EventSubtype::motionShake) {
        return;
    }
    if (auto delegate = workflowDelegate()) {
        delegate->workflowViewControllerDidRegisterShakeGesture(*this);
    }
}

} // namespace brivant
