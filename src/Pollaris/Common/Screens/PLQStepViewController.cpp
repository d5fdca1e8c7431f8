/*
 * Runs the life of a step screen: it takes a step, picks the button items, reports leaving to a
 * weakly held delegate and dates the result by when the screen was shown. Setting a step stores
 * and validates it, chooses the items through virtual setters and lets the subclass build its
 * page; the items must exist by then. Each appearance chooses the items again, since the
 * delegate's answer decides between Next and Done, and from then on the step is fixed. Leaving by
 * Next, Done, Skip or back ends in one finish call, which tells the delegate and then the screen
 * reader. The rest adapts the screen to the workflow's interfaces and to the theme.
 */
#include "Pollaris/Common/Screens/PLQStepViewController.h"

#include "Components/NavigationBarHelpers.h"
#include "Configuration/ColorHelpers.h"
#include "Configuration/Theme.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "Session/PollarisResultBridge.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/Exception.h"
#include "ui/Accessibility.h"
#include "ui/AlertController.h"
#include "ui/Device.h"
#include "ui/Font.h"
#include "ui/LayoutGuide.h"
#include "ui/NavigationController.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace pollaris {

bool PLQStepViewControllerDelegate::implements(Operation operation) const {
    return ui::contains(implementedOperations(), operation);
}

void PLQStepViewControllerDelegate::stepViewControllerWillAppear(PLQStepViewController&) {}

bool PLQStepViewControllerDelegate::stepViewControllerHasPreviousStep(PLQStepViewController&) {
    return false;
}

// A delegate that keeps this answer gets the Done item on its screens, because setupButtons takes
// false to mean that this is the last step.
bool PLQStepViewControllerDelegate::stepViewControllerHasNextStep(PLQStepViewController&) {
    return false;
}

namespace {

// An item action that reaches the screen only while it lives.
template <class Work> ui::Action stepScreenAction(std::string name, PLQStepViewController& screen, Work work) {
    // The screen owns its items and they hold their actions, so a strong capture would form a
    // cycle and the screen would never be freed. The cast back is sound because the weak pointer
    // was taken from a PLQStepViewController.
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    return ui::Action(std::move(name), [weak, work](const fnd::Id& sender) {
        if (auto alive = std::static_pointer_cast<PLQStepViewController>(weak.lock())) {
            work(*alive, sender);
        }
    });
}

} // namespace

// Needs a shared owner because of shared_from_this, so it runs from the make functions after
// construction and not from the constructor. Next and Done both call goForward and differ only in
// title and style; the delegate decides what forward leads to.
void PLQStepViewController::initializeInternalButtonItems() {
    auto self = shared_from_this();
    internalContinueButtonItem_ = ui::BarButtonItem::withTitle(
        PLQLocalizedString("BUTTON_NEXT"), ui::BarButtonItem::Style::plain,
        stepScreenAction("goForward", *this, [](PLQStepViewController& screen, const fnd::Id&) { screen.goForward(); }),
        self);
    internalDoneButtonItem_ = ui::BarButtonItem::withTitle(
        PLQLocalizedString("BUTTON_DONE"), ui::BarButtonItem::Style::done,
        stepScreenAction("goForward", *this, [](PLQStepViewController& screen, const fnd::Id&) { screen.goForward(); }),
        self);
    internalSkipButtonItem_ = ui::BarButtonItem::withTitle(
        PLQLocalizedString("BUTTON_SKIP"), ui::BarButtonItem::Style::plain,
        stepScreenAction("skip:", *this,
                         [](PLQStepViewController& screen, const fnd::Id& sender) { screen.skip(sender); }),
        self);
    backButtonItem_ = nullptr;
}

void PLQStepViewController::initWithStep(std::shared_ptr<PLQStep> step) {
    wasSkipped_ = false;
    // Must come before setStep, which reaches setupButtons and hands these items to the subclass's
    // setters; in the other order those setters would receive null items.
    initializeInternalButtonItems();
    setStep(std::move(step));
}

void PLQStepViewController::initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) {
    (void)result;
    initWithStep(std::move(step));
}

void PLQStepViewController::setStep(std::shared_ptr<PLQStep> step) {
    if (hasBeenPresented_) {
        fnd::Exception::raise(fnd::ExceptionName::generic, "Cannot set step after presenting step view controller");
    }
    if (step && step->identifier().empty() && PLQLoggingEnabled()) {
        fnd::DiagnosticsLog::debug("Step identifier should not be nil.");
    }
    step_ = std::move(step);
    // The cached adapter wraps the previous step; dropping it makes the next bvStep call wrap the
    // new one.
    workflowStep_.reset();
    // A null step is accepted here and only refused in viewWillAppear. The items are still chosen
    // and stepDidChange still runs, so overrides must cope with having no step.
    if (step_) {
        step_->validateParameters();
    }
    setupButtons();
    stepDidChange();
}

// Both items take the title so that it survives the next setupButtons call, whichever of the two
// that call picks. The internal items must already exist.
void PLQStepViewController::setContinueButtonTitle(std::optional<std::string> title) {
    continueButtonTitle_ = title;
    internalContinueButtonItem_->setTitle(title);
    internalDoneButtonItem_->setTitle(title);
    setContinueButtonItem(internalContinueButtonItem_);
}

std::optional<std::string> PLQStepViewController::skipButtonTitle() const {
    return skipButtonItem_ ? skipButtonItem_->title() : std::nullopt;
}

void PLQStepViewController::setSkipButtonTitle(std::optional<std::string> title) {
    internalSkipButtonItem_->setTitle(std::move(title));
    // The item is the same object as before, but going through the virtual setter gives a subclass
    // the chance to hand the retitled item to its footer again.
    setSkipButtonItem(internalSkipButtonItem_);
}

std::optional<std::string> PLQStepViewController::learnMoreButtonTitle() const {
    return learnMoreButtonItem_ ? learnMoreButtonItem_->title() : std::nullopt;
}

// With no learn-more item the title is dropped; none is created to carry it.
void PLQStepViewController::setLearnMoreButtonTitle(std::optional<std::string> title) {
    if (learnMoreButtonItem_) {
        learnMoreButtonItem_->setTitle(std::move(title));
    }
    setLearnMoreButtonItem(learnMoreButtonItem_);
}

void PLQStepViewController::setBackButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    if (item) {
        item->setAccessibilityLabel(PLQLocalizedString("AX_BUTTON_BACK"));
    }
    backButtonItem_ = std::move(item);
    updateBarButtonItems();
}

void PLQStepViewController::setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    cancelButtonItem_ = std::move(item);
    updateBarButtonItems();
}

void PLQStepViewController::setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    utilityButtonItem_ = std::move(item);
    updateBarButtonItems();
}

// Rebuilds both sides from the stored items on each change, so clearing one item leaves no gap:
// with cancel removed and a utility item set, the right side holds just the utility item.
void PLQStepViewController::updateBarButtonItems() {
    navigationItem().setLeftBarButtonItem(backButtonItem_);
    std::vector<std::shared_ptr<ui::BarButtonItem>> right;
    if (cancelButtonItem_) {
        right.push_back(cancelButtonItem_);
    }
    if (utilityButtonItem_) {
        right.push_back(utilityButtonItem_);
    }
    navigationItem().setRightBarButtonItems(std::move(right));
}

void PLQStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    continueButtonItem_ = std::move(item);
}

void PLQStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    skipButtonItem_ = std::move(item);
}

// Runs from setStep and again from viewWillAppear. A screen fresh from make has no delegate yet,
// so hasNextStep is false and Done is picked; once a delegate is set that reports a next step, the
// second run swaps in Next. That run also replaces a continue or skip item set by hand before the
// appearance.
void PLQStepViewController::setupButtons() {
    setContinueButtonItem(hasNextStep() ? internalContinueButtonItem_ : internalDoneButtonItem_);
    setSkipButtonItem(internalSkipButtonItem_);
}

void PLQStepViewController::showActivityIndicatorInContinueButton(bool show) {
    if (navigationFooterView_) {
        navigationFooterView_->showActivityIndicator(show);
    }
}

void PLQStepViewController::hideNavigationFooterView() {
    if (!navigationFooterView_) {
        return;
    }
    navigationFooterView_->setNeverHasContinueButton(true);
    navigationFooterView_->flattenIfNeeded();
}

void PLQStepViewController::disableCancel() {
    setCancelButtonItem(nullptr);
}

// False without a delegate, and also when the delegate does not name this operation, in which case
// it is not called at all.
bool PLQStepViewController::hasNextStep() {
    auto target = delegate();
    return target && target->implements(PLQStepViewControllerDelegate::Operation::hasNextStep) &&
           target->stepViewControllerHasNextStep(*this);
}

bool PLQStepViewController::hasPreviousStep() {
    auto target = delegate();
    return target && target->implements(PLQStepViewControllerDelegate::Operation::hasPreviousStep) &&
           target->stepViewControllerHasPreviousStep(*this);
}

// The delegate acts first, so the screen reader is told about the change after any navigation the
// delegate does during the call. The notice is posted even when there is no delegate.
void PLQStepViewController::finish(std::int64_t direction) {
    if (auto target = delegate()) {
        target->stepViewController(*this, direction);
    }
    ui::accessibility::post(ui::AccessibilityNotification::screenChanged);
}

void PLQStepViewController::navigateForward() {
    finish(PLQNavigationDirectionForward);
}

void PLQStepViewController::goForward() {
    // Set before the delegate is called, so that it can already read from wasSkipped whether this
    // forward move was a skip.
    wasSkipped_ = false;
    navigateForward();
}

void PLQStepViewController::skipForward() {
    wasSkipped_ = true;
    navigateForward();
}

void PLQStepViewController::skip(const fnd::Id& sender) {
    (void)sender;
    skipForward();
}

// Leaves wasSkipped as it was: a screen that was skipped and later left backward still reports the
// skip until goForward or initWithStep clears it.
void PLQStepViewController::goBackward() {
    finish(PLQNavigationDirectionBackward);
}

bool PLQStepViewController::accessibilityPerformEscape() {
    goBackward();
    return true;
}

void PLQStepViewController::notifyDelegateOnResultChange() {
    // No implements check is needed, as this notice is pure virtual and so present in every
    // delegate.
    if (auto target = delegate()) {
        target->stepViewControllerResultDidChange(*this);
    }
}

std::shared_ptr<PLQStepResult> PLQStepViewController::result() const {
    // Taken once so that a screen that has never appeared gets the same start and end. While a
    // screen is showing, the end is the moment of the call: shown at 10:00 and asked at 10:05, the
    // result runs from 10:00 to 10:05.
    auto now = fnd::Date::now();
    auto made = PLQStepResult::create(step_ ? std::optional(step_->identifier()) : std::nullopt, addedResults_);
    made->startDate = presentedDate_.value_or(now);
    made->endDate = dismissedDate_.value_or(now);
    return made;
}

void PLQStepViewController::addResult(const std::shared_ptr<PLQResult>& result) {
    if (!result) {
        return;
    }
    auto copy = std::dynamic_pointer_cast<PLQResult>(result->copy());
    // With no equal entry the search gives the end and the copy is appended. With entries A and B,
    // adding another B gives A, new B, old B: nothing is replaced, but a search from the front now
    // meets the newer one first.
    auto equal = std::find_if(addedResults_.begin(), addedResults_.end(),
                              [&](const std::shared_ptr<PLQResult>& entry) { return entry->isEqual(*copy); });
    addedResults_.insert(equal, std::move(copy));
}

bool PLQStepViewController::showValidityAlertWithMessage(const std::optional<std::string>& message) {
    return showValidityAlertWithTitle(PLQLocalizedString("RANGE_ALERT_TITLE"), message);
}

// True means that the alert was really put up. Either text is enough to show it; an absent one
// counts as empty.
bool PLQStepViewController::showValidityAlertWithTitle(const std::optional<std::string>& title,
                                                       const std::optional<std::string>& message) {
    if (title.value_or("").empty() && message.value_or("").empty()) {
        return false;
    }
    // The order matters: isViewLoaded guards the dereference of viewIfLoaded just after it.
    if (dismissing_ || !isViewLoaded() || !viewIfLoaded()->window() || presentingAlert_) {
        return false;
    }
    auto alert = ui::AlertController::create(title, message, ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(PLQLocalizedString("BUTTON_CANCEL"), ui::AlertAction::Style::default_));
    // Set before presenting, so that a completion that runs during the call still clears it last;
    // set afterwards, the flag could stay on and block later alerts.
    presentingAlert_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    present(alert, true, [weak] {
        if (auto screen = std::static_pointer_cast<PLQStepViewController>(weak.lock())) {
            screen->presentingAlert_ = false;
        }
    });
    // A refused presentation never completes: answering yes would block every later alert of the screen.
    if (!alert->presentingViewController()) {
        presentingAlert_ = false;
        return false;
    }
    return true;
}

void PLQStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    view()->setBackgroundColor(PLQColor("PLQBackgroundColorKey").value_or(ui::Color::systemBackground()));
    // Decided once, when the view loads, so setShouldIgnoreiPadDesign has an effect only before
    // that. A subclass that calls this base method first can then read
    // viewForiPadLayoutConstraints to place its page.
    if (!shouldIgnoreiPadDesign_ && PLQNeedWideScreenDesign(view())) {
        installiPadLayout();
    }
}

// Can be run again: each view is created only if absent, while the constraints are always
// replaced. The title label and the content view are siblings inside the background view, which
// must be in the screen's view before the constraints tie it to the safe area.
void PLQStepViewController::installiPadLayout() {
    if (!iPadBackgroundView_) {
        iPadBackgroundView_ = std::make_shared<ui::View>();
        iPadBackgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(iPadBackgroundView_);
    }
    if (!iPadContentView_) {
        iPadContentView_ = std::make_shared<ui::View>();
        iPadContentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        iPadBackgroundView_->addSubview(iPadContentView_);
    }
    if (!iPadStepTitleLabel_) {
        iPadStepTitleLabel_ = std::make_shared<ui::Label>();
        iPadStepTitleLabel_->setNumberOfLines(0);
        iPadStepTitleLabel_->setTextAlignment(ui::TextAlignment::natural);
        iPadStepTitleLabel_->setFont(ui::Font::boldSystemFont(50));
        iPadStepTitleLabel_->setAdjustsFontSizeToFitWidth(true);
        iPadStepTitleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        iPadBackgroundView_->addSubview(iPadStepTitleLabel_);
    }
    // Without this, a second run would leave the old set active beside the new one, with nothing
    // left holding it for removal.
    ui::LayoutConstraint::deactivate(iPadConstraints_);
    const auto& safeArea = view()->safeAreaLayoutGuide();
    const auto& background = *iPadBackgroundView_;
    // Negative constants pull the trailing and bottom edges inward. A background 800 points wide
    // leaves 800 - 15 - 15 = 770 for the title and the content. The content fills what the title
    // leaves, so a title that wraps to more lines makes it shorter.
    iPadConstraints_ = {
        background.topAnchor().constraintEqualTo(safeArea->topAnchor()),
        background.leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), PLQiPadBackgroundViewLeftRightPadding),
        background.trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(),
                                                      -PLQiPadBackgroundViewLeftRightPadding),
        background.bottomAnchor().constraintEqualTo(safeArea->bottomAnchor(), -PLQiPadBackgroundViewBottomPadding),
        iPadStepTitleLabel_->topAnchor().constraintEqualTo(background.topAnchor(), PLQiPadBackgroundViewBottomPadding),
        iPadStepTitleLabel_->leadingAnchor().constraintEqualTo(background.leadingAnchor(), 15),
        iPadStepTitleLabel_->trailingAnchor().constraintEqualTo(background.trailingAnchor(), -15),
        iPadContentView_->topAnchor().constraintEqualTo(iPadStepTitleLabel_->bottomAnchor(), 15),
        iPadContentView_->leftAnchor().constraintEqualTo(background.leftAnchor(), 15),
        iPadContentView_->rightAnchor().constraintEqualTo(background.rightAnchor(), -15),
        iPadContentView_->bottomAnchor().constraintEqualTo(background.bottomAnchor(), -15),
    };
    ui::LayoutConstraint::activate(iPadConstraints_);
}

void PLQStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    if (PLQLoggingEnabled()) {
        fnd::DiagnosticsLog::debug("{}", description());
    }
    setupButtons();
    if (auto target = delegate(); target && target->implements(PLQStepViewControllerDelegate::Operation::willAppear)) {
        target->stepViewControllerWillAppear(*this);
    }
    if (!step_) {
        fnd::Exception::raise(fnd::ExceptionName::generic, "Cannot present step view controller without a step");
    }
    // Reached only with a step in place, so a screen refused above can still be given one; from
    // here on setStep raises.
    hasBeenPresented_ = true;
    // The first appearance stays the start, and clearing the dismissal makes the end run on. Shown
    // at 10:00, left at 10:02 and shown again at 10:05, a result asked for at 10:06 runs from
    // 10:00 to 10:06.
    if (!presentedDate_) {
        presentedDate_ = fnd::Date::now();
    }
    dismissedDate_.reset();
}

void PLQStepViewController::viewWillDisappear(bool animated) {
    Subclass::viewWillDisappear(animated);
    // Stays on until viewDidDisappear; in between, showValidityAlertWithTitle refuses to present
    // on a screen that is going away.
    dismissing_ = true;
}

void PLQStepViewController::viewDidDisappear(bool animated) {
    Subclass::viewDidDisappear(animated);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(parent());
    // A screen can disappear while only covered, for instance by a page presented over it. If it
    // still has a next responder and is still on top of its navigation stack, it is not counted as
    // dismissed and its end date stays open. Outside a navigation controller the responder alone
    // decides.
    bool stillShown = nextResponder() && (!navigation || navigation->topViewController() == shared_from_this());
    if (!stillShown) {
        dismissedDate_ = fnd::Date::now();
    }
    dismissing_ = false;
}

ui::StatusBarStyle PLQStepViewController::preferredStatusBarStyle() const {
    switch (brivant::statusBarStyleForBestContrast(brivant::Theme::current()->primaryNavBarBackgroundColor())) {
    case brivant::StatusBarStyle::lightContent:
        return ui::StatusBarStyle::lightContent;
    case brivant::StatusBarStyle::darkContent:
        return ui::StatusBarStyle::darkContent;
    case brivant::StatusBarStyle::defaultStyle:
        break;
    }
    return ui::StatusBarStyle::default_;
}

ui::InterfaceOrientationMask PLQStepViewController::supportedInterfaceOrientations() const {
    return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::pad
               ? ui::InterfaceOrientationMask::all
               : ui::InterfaceOrientationMask::portrait;
}

std::shared_ptr<brivant::StepViewControllerDelegate> PLQStepViewController::bvDelegate() const {
    return std::dynamic_pointer_cast<brivant::StepViewControllerDelegate>(delegate());
}

void PLQStepViewController::setBvDelegate(const std::shared_ptr<brivant::StepViewControllerDelegate>& delegate) {
    setDelegate(std::dynamic_pointer_cast<PLQStepViewControllerDelegate>(delegate));
}

// Made once per step, so repeated calls return the same object until setStep drops it. Without a
// step the answer is null.
std::shared_ptr<brivant::Step> PLQStepViewController::bvStep() const {
    if (!workflowStep_ && step_) {
        workflowStep_ = std::make_shared<PLQStepAdapter>(step_);
    }
    return workflowStep_;
}

std::shared_ptr<brivant::StepResult> PLQStepViewController::bvResult() const {
    // Calls the virtual result, so the workflow receives the answers that a subclass adds in its
    // override.
    return brivant::asStepResult(result());
}

void PLQStepViewController::configureNavigationBar(ui::NavigationBar& navigationBar) {
    (void)navigationBar;
    auto theme = brivant::Theme::current();
    if (PLQUsesGroupedNavigationBar(objectClass())) {
        brivant::configureNavBar(*this, theme->groupedNavBarBackgroundColor(), theme->groupedNavBarTintColor(),
                                 theme->groupedNavBarTitleColor(), std::nullopt);
    } else {
        brivant::configureNavBar(*this, theme->primaryNavBarBackgroundColor(), theme->primaryNavBarTintColor(),
                                 theme->primaryNavBarTitleColor(), std::nullopt);
    }
}

bool PLQUsesGroupedNavigationBar(const fnd::Class& screenClass) {
    static constexpr std::array<std::string_view, 3> grouped{
        "PLQFormStepViewController", "PLQQuestionStepViewController", "PLQSignatureStepViewController"};
    // Climbs from the class itself to the root, so a subclass of a listed screen matches through
    // its ancestor. The match is on the name registered in describe: a listed class renamed there
    // but not here would fall back to the primary colours.
    for (const fnd::Class* cls = &screenClass; cls; cls = cls->superclass()) {
        if (std::find(grouped.begin(), grouped.end(), cls->name()) != grouped.end()) {
            return true;
        }
    }
    return false;
}

void PLQStepViewController::presentLearnMoreStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    // One page at a time: a second touch while it shows opens nothing more.
    if (!step || presentedViewController()) {
        return;
    }
    auto screen = instantiateStepViewControllerWithResult(step, PLQStepResult::create(step->identifier()));
    auto page = screen ? screen->asViewController() : nullptr;
    // A step for which no screen can be made opens nothing, whereas PLQStepAdapter throws in that
    // case.
    if (!page) {
        return;
    }
    // Wrapped in a navigation controller of its own, because a page presented over this screen
    // does not share this screen's navigation bar.
    present(ui::NavigationController::create(page), true);
}

} // namespace pollaris
