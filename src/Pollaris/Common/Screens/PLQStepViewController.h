#pragma once

#include "Pollaris/Common/Model/PLQResult.h"
#include "Pollaris/Common/Model/PLQStep.h"
#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "Pollaris/Common/Views/PLQStepView.h"
#include "Workflow/StepViewController.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Date.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/OptionSet.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQStepViewController;

// How a step screen was left: 0 forward (skipping included), 1 backward.
inline constexpr std::int64_t PLQNavigationDirectionForward = 0;
inline constexpr std::int64_t PLQNavigationDirectionBackward = 1;

// The owner of a step screen. The three questions and the will-appear notice are optional: a delegate names the ones
// it has (all by default), and the screen skips the others.
class PLQStepViewControllerDelegate {
public:
    enum class Operation : unsigned {
        none = 0,
        willAppear = 1u << 0,
        hasPreviousStep = 1u << 1,
        hasNextStep = 1u << 2,
        all = 7,
    };

    virtual ~PLQStepViewControllerDelegate() = default;
    virtual Operation implementedOperations() const { return Operation::all; }
    bool implements(Operation operation) const;

    // Every forward (skip too) and backward finish.
    virtual void stepViewController(PLQStepViewController& stepViewController, std::int64_t direction) = 0;
    virtual void stepViewControllerResultDidChange(PLQStepViewController& stepViewController) = 0;
    virtual void stepViewControllerDidFail(PLQStepViewController& stepViewController,
                                           const std::optional<fnd::Error>& error) = 0;
    virtual void stepViewControllerWillAppear(PLQStepViewController& stepViewController);
    virtual bool stepViewControllerHasPreviousStep(PLQStepViewController& stepViewController);
    virtual bool stepViewControllerHasNextStep(PLQStepViewController& stepViewController);
};

} // namespace pollaris

template <> struct ui::IsOptionSet<pollaris::PLQStepViewControllerDelegate::Operation> : std::true_type {};

namespace pollaris {

// The base of every step screen: the Next, Done and Skip items that the page footer shows, the back, cancel and
// utility items of the navigation bar, the delegate calls, the presentation dates and the step result made of
// them, the validity alert, the wide-screen frame of large tablet windows, and the theme's background and status
// bar. It lays out no page: a subclass builds its page (with a footer in `navigationFooterView`) in stepDidChange
// and passes the chosen items to the footer from its setContinueButtonItem / setSkipButtonItem. As the workflow's
// step screen its title mode is customOrNone and it themes its own navigation bar. Main thread only.
class PLQStepViewController : public fnd::Subclass<PLQStepViewController, ui::ViewController>,
                              public brivant::StepViewController,
                              public PLQStepViewLearnMoreItemDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQStepViewController>& builder) { builder.name("PLQStepViewController"); }

    // Blank: the make functions below finish the set-up, which needs the screen's own virtual functions.
    PLQStepViewController() = default;

    // A new screen of the class for the step, through initWithStep.
    template <class Screen = PLQStepViewController> static std::shared_ptr<Screen> make(std::shared_ptr<PLQStep> step) {
        auto screen = std::make_shared<Screen>();
        screen->initWithStep(std::move(step));
        return screen;
    }
    // The same through initWithStep(step, result), as a workflow makes its screens.
    template <class Screen = PLQStepViewController>
    static std::shared_ptr<Screen> make(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) {
        auto screen = std::make_shared<Screen>();
        screen->initWithStep(std::move(step), std::move(result));
        return screen;
    }
    // A screen without a step, as restoration makes it: one must be set before it appears.
    template <class Screen = PLQStepViewController> static std::shared_ptr<Screen> makeWithoutStep() {
        auto screen = std::make_shared<Screen>();
        screen->initializeInternalButtonItems();
        return screen;
    }

    // --- Creation
    virtual void initializeInternalButtonItems();
    virtual void initWithStep(std::shared_ptr<PLQStep> step);
    // The base ignores the result; screens that show answers restore them from it.
    virtual void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result);

    // --- The step
    const std::shared_ptr<PLQStep>& step() const { return step_; }
    // Raises NSGenericException once the screen has been about to appear; otherwise validates the step, chooses
    // the footer items again and calls stepDidChange.
    void setStep(std::shared_ptr<PLQStep> step);
    // Where a subclass builds its page for the new step; empty here.
    virtual void stepDidChange() {}

    // Held weakly.
    std::shared_ptr<PLQStepViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQStepViewControllerDelegate>& delegate) { delegate_ = delegate; }

    std::optional<fnd::URL> outputDirectory() const override { return outputDirectory_; }
    void setOutputDirectory(std::optional<fnd::URL> directory) override { outputDirectory_ = std::move(directory); }

    // --- Items
    const std::optional<std::string>& continueButtonTitle() const { return continueButtonTitle_; }
    // Titles the Next and Done items and shows the Next item until the items are chosen again.
    void setContinueButtonTitle(std::optional<std::string> title);
    std::optional<std::string> skipButtonTitle() const;
    void setSkipButtonTitle(std::optional<std::string> title);
    std::optional<std::string> learnMoreButtonTitle() const;
    void setLearnMoreButtonTitle(std::optional<std::string> title);

    const std::shared_ptr<ui::BarButtonItem>& backButtonItem() const { return backButtonItem_; }
    void setBackButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem() const override { return cancelButtonItem_; }
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    std::shared_ptr<ui::BarButtonItem> utilityButtonItem() const override { return utilityButtonItem_; }
    void setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    // The navigation item's left item is the back item; its right items the cancel item, then the utility item.
    void updateBarButtonItems();

    const std::shared_ptr<ui::BarButtonItem>& continueButtonItem() const { return continueButtonItem_; }
    // Only stores the item; screens with a footer pass it on.
    virtual void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    const std::shared_ptr<ui::BarButtonItem>& skipButtonItem() const { return skipButtonItem_; }
    virtual void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    const std::shared_ptr<ui::BarButtonItem>& learnMoreButtonItem() const { return learnMoreButtonItem_; }
    void setLearnMoreButtonItem(std::shared_ptr<ui::BarButtonItem> item) { learnMoreButtonItem_ = std::move(item); }
    const std::shared_ptr<ui::BarButtonItem>& internalContinueButtonItem() const { return internalContinueButtonItem_; }
    void setInternalContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
        internalContinueButtonItem_ = std::move(item);
    }
    const std::shared_ptr<ui::BarButtonItem>& internalDoneButtonItem() const { return internalDoneButtonItem_; }
    void setInternalDoneButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
        internalDoneButtonItem_ = std::move(item);
    }
    const std::shared_ptr<ui::BarButtonItem>& internalSkipButtonItem() const { return internalSkipButtonItem_; }
    void setInternalSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
        internalSkipButtonItem_ = std::move(item);
    }
    // Next when the delegate knows a next step, else Done; and the Skip item.
    void setupButtons();

    const std::shared_ptr<PLQNavigationContainerView>& navigationFooterView() const { return navigationFooterView_; }
    void setNavigationFooterView(std::shared_ptr<PLQNavigationContainerView> footer) {
        navigationFooterView_ = std::move(footer);
    }
    void showActivityIndicatorInContinueButton(bool show);
    // Nothing before a subclass has set the footer.
    void hideNavigationFooterView() override;
    // Goes through setCancelButtonItem, so an override sees the removal.
    void disableCancel() override;

    // --- Navigation
    bool hasNextStep() override;
    bool hasPreviousStep();
    void goForward() override;
    void goBackward() override;
    virtual void skipForward();
    // The Skip item's action.
    void skip(const fnd::Id& sender);
    // The accessibility escape gesture goes back.
    bool accessibilityPerformEscape();
    virtual void notifyDelegateOnResultChange();

    // --- Result
    // A new step result on every call: the added results, from the first presentation (or now) to the last
    // dismissal (or now).
    virtual std::shared_ptr<PLQStepResult> result() const;
    // A copy joins the children of every later result; a copy equal to an earlier entry goes in just before it.
    void addResult(const std::shared_ptr<PLQResult>& result);
    const std::vector<std::shared_ptr<PLQResult>>& addedResults() const { return addedResults_; }

    const std::optional<fnd::Date>& presentedDate() const { return presentedDate_; }
    void setPresentedDate(std::optional<fnd::Date> date) { presentedDate_ = date; }
    const std::optional<fnd::Date>& dismissedDate() const { return dismissedDate_; }
    void setDismissedDate(std::optional<fnd::Date> date) { dismissedDate_ = date; }
    bool wasSkipped() const { return wasSkipped_; }
    bool hasBeenPresented() const { return hasBeenPresented_; }

    // --- Alerts
    // With the "RANGE_ALERT_TITLE" text as the title.
    virtual bool showValidityAlertWithMessage(const std::optional<std::string>& message);
    // False, and nothing shown, for an empty title and message, while the screen disappears or is in no window,
    // or while another validity alert is still being presented.
    bool showValidityAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message);

    // --- Appearance and layout
    bool shouldIgnoreiPadDesign() const { return shouldIgnoreiPadDesign_; }
    void setShouldIgnoreiPadDesign(bool ignore) { shouldIgnoreiPadDesign_ = ignore; }
    // The wide-screen content view; none while that layout is not installed.
    std::shared_ptr<ui::View> viewForiPadLayoutConstraints() const {
        return iPadConstraints_.empty() ? nullptr : iPadContentView_;
    }
    const std::shared_ptr<ui::Label>& iPadStepTitleLabel() const { return iPadStepTitleLabel_; }

    void viewDidLoad() override;
    // Chooses the footer items, tells the delegate, then raises NSGenericException without a step.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override;
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;

    // --- As the workflow's step screen
    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    // The delegate when it is a workflow delegate too; none otherwise.
    std::shared_ptr<brivant::StepViewControllerDelegate> bvDelegate() const override;
    // Becomes the delegate when it is a step screen delegate too; otherwise the screen has none.
    void setBvDelegate(const std::shared_ptr<brivant::StepViewControllerDelegate>& delegate) override;
    std::shared_ptr<brivant::Step> bvStep() const override;
    std::shared_ptr<brivant::StepResult> bvResult() const override;
    brivant::StepViewControllerTitleMode titleMode() const override {
        return brivant::StepViewControllerTitleMode::customOrNone;
    }
    // The theme's grouped bar colours on question, form and signature screens, the primary ones on the others.
    void configureNavigationBar(ui::NavigationBar& navigationBar) override;

    // --- Learn more
    // A learn-more link of the page (a body item's, a card's) opens its page over this screen, with a Done item.
    void presentLearnMoreStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step);
    void stepViewLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override {
        presentLearnMoreStep(step);
    }

private:
    void navigateForward();
    void finish(std::int64_t direction);
    void installiPadLayout();

    std::shared_ptr<PLQStep> step_;
    // The step as the workflow's step, made on first use.
    mutable std::shared_ptr<brivant::Step> workflowStep_;
    std::weak_ptr<PLQStepViewControllerDelegate> delegate_;
    std::optional<fnd::URL> outputDirectory_;
    std::optional<std::string> continueButtonTitle_;
    std::shared_ptr<ui::BarButtonItem> backButtonItem_;
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem_;
    std::shared_ptr<ui::BarButtonItem> utilityButtonItem_;
    std::shared_ptr<ui::BarButtonItem> continueButtonItem_;
    std::shared_ptr<ui::BarButtonItem> skipButtonItem_;
    std::shared_ptr<ui::BarButtonItem> learnMoreButtonItem_;
    std::shared_ptr<ui::BarButtonItem> internalContinueButtonItem_;
    std::shared_ptr<ui::BarButtonItem> internalDoneButtonItem_;
    std::shared_ptr<ui::BarButtonItem> internalSkipButtonItem_;
    std::shared_ptr<PLQNavigationContainerView> navigationFooterView_;
    std::vector<std::shared_ptr<PLQResult>> addedResults_;
    std::optional<fnd::Date> presentedDate_;
    std::optional<fnd::Date> dismissedDate_;
    bool wasSkipped_ = false;
    bool hasBeenPresented_ = false;
    bool shouldIgnoreiPadDesign_ = false;
    bool dismissing_ = false;
    bool presentingAlert_ = false;
    std::shared_ptr<ui::View> iPadBackgroundView_;
    std::shared_ptr<ui::View> iPadContentView_;
    std::shared_ptr<ui::Label> iPadStepTitleLabel_;
    std::vector<ui::LayoutConstraintPtr> iPadConstraints_;
};

// Whether screens of the class (or of a class it derives from) are question, form or signature screens, which
// take the theme's grouped navigation-bar colours.
bool PLQUsesGroupedNavigationBar(const fnd::Class& screenClass);

// The maker of a screen class for the screen-maker table.
template <class Screen> PLQStepViewControllerMaker PLQStepViewControllerMakerFor() {
    return [](const std::shared_ptr<PLQStep>& step,
              const std::shared_ptr<PLQStepResult>& result) -> std::shared_ptr<brivant::StepViewController> {
        return PLQStepViewController::make<Screen>(step, result);
    };
}

} // namespace pollaris
