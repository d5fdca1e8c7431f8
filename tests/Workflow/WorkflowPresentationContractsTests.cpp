/*
 * Checks three pieces around presenting a workflow: the error for a workflow that is not found,
 * the short presenting calls that take one dismiss callback, and the screen of an unsupported
 * step. A recording presenter overrides the full calls, so a test sees what the short ones pass
 * down to them. The screen test puts the step into a window, compares labels, footer and picture,
 * and taps the button, which must report forward to the delegate.
 */
#include "Workflow/WorkflowPresentationContracts.h"

#include "Configuration/Localizations.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Workflow/UnsupportedStep.h"
#include "support/ForwardCountingStepDelegate.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivant::WorkflowFinishReason;
using brivant::WorkflowPresentationError;

namespace {

TEST(WorkflowPresentationContracts, NotFoundNamesTheWorkflowAskedFor) {
    auto error = WorkflowPresentationError::workflowNotFound("Onboarding 2");
    EXPECT_EQ(error.errorDescription(), brivant::localizedFormat("workflowPresentation.workflowNotFoundError",
                                                                 std::nullopt, {std::string("Onboarding 2")}));
    // The comparison above would also hold if both sides came back without the name filled in, so
    // the name is looked for by itself.
    EXPECT_NE(error.errorDescription().find("Onboarding 2"), std::string::npos);
    EXPECT_EQ(error.toError().localizedDescription(), error.errorDescription());
    EXPECT_EQ(error.toError().domain(), "BrivantCore.WorkflowPresentationError");
}

// Records what the short forms pass on.
class RecordingPresenter : public brivant::WorkflowPresentationDelegate {
public:
    using WorkflowPresentationDelegate::presentWorkflowWithId;
    using WorkflowPresentationDelegate::presentWorkflowWithName;

    // Overriding this full form hides the base's other overloads of the same name. The using
    // declarations above bring the short forms back, and without them the calls in the test would
    // not compile.
    void presentWorkflowWithName(const std::string& name, bool, bool, DismissCallback willDismiss,
                                 DismissCallback didDismiss) override {
        asked.push_back("name " + name);
        run(willDismiss, didDismiss);
    }
    void presentWorkflowWithId(const std::string& id, bool, bool, DismissCallback willDismiss,
                               DismissCallback didDismiss) override {
        asked.push_back("id " + id);
        run(willDismiss, didDismiss);
    }

    std::vector<std::string> asked;

private:
    void run(const DismissCallback& willDismiss, const DismissCallback& didDismiss) {
        // The short forms have no willDismiss to give, so an empty function must arrive here.
        // didDismiss is then called at once with completed, as if the workflow had ended right
        // away.
        EXPECT_FALSE(willDismiss);
        if (didDismiss) {
            didDismiss(WorkflowFinishReason::completed());
        }
    }
};

TEST(WorkflowPresentationContracts, OnDismissFormsNeverCallWillDismiss) {
    RecordingPresenter presenter;
    std::vector<std::string> dismissed;
    presenter.presentWorkflowWithName("Trip", true, false,
                                      [&](const WorkflowFinishReason&) { dismissed.push_back("name"); });
    presenter.presentWorkflowWithId("7", false, true, [&](const WorkflowFinishReason&) { dismissed.push_back("id"); });
    // Each short call reaches the full form of its own kind once, and both lists keep the order of
    // the calls.
    EXPECT_EQ(presenter.asked, (std::vector<std::string>{"name Trip", "id 7"}));
    EXPECT_EQ(dismissed, (std::vector<std::string>{"name", "id"}));
}

using UnsupportedScreen = vctest::WindowFixture;

TEST_F(UnsupportedScreen, ShowsItsConfigurationAndItsButtonFinishesForward) {
    auto step = std::make_shared<brivant::UnsupportedStep>("x", "hologram", brivant::Theme::current());
    // The unsupported step is shown by an ordinary instruction screen, and the cast gives the test
    // its labels and footer.
    auto screen =
        std::dynamic_pointer_cast<brivant::BVInstructionStepViewController>(step->instantiateViewController());
    ASSERT_NE(screen, nullptr);
    auto delegate = std::make_shared<testsupport::ForwardCountingStepDelegate>(true);
    screen->setBvDelegate(delegate);
    window->setRootViewController(ui::NavigationController::create(screen));
    window->makeKeyAndVisible();
    // The labels and the footer are read only after the window is visible and settled, so that the
    // screen has been loaded and filled.
    settle();

    EXPECT_EQ(screen->titleLabel()->text(), step->errorTitle());
    EXPECT_EQ(screen->bodyLabel()->text(), step->errorBody());
    auto footer = screen->navigationFooterView();
    EXPECT_EQ(footer->primaryButton()->currentTitle(), brivant::localizations::unsupportedStep::continueButtonTitle());
    EXPECT_FALSE(footer->config().secondaryButton.has_value());
    EXPECT_EQ(screen->titleMode(), brivant::StepViewControllerTitleMode::customOrNone);
    // Carries out pending layout first, so that the picture is taken with the final frames.
    window->layoutIfNeeded();
    testsupport::expectMatchesReference(*window, testsupport::sourcePath("tests/Workflow/reference"),
                                        "unsupported-step");
    EXPECT_TRUE(ui::simulateTap(*footer->primaryButton()));
    EXPECT_EQ(delegate->forward, 1);
}

} // namespace
