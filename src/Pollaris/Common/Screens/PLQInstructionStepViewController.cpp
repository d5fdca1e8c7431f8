/*
 * Builds the visible page for an instruction step and keeps it in step with the screen's life. A
 * step change throws the old page away and, once the view is loaded, makes a new one, wires its
 * footer to the screen's button items and pins it to the view's edges. Going forward is held back
 * while a step that builds in its body items still has some to reveal. The completion and
 * learn-more screens hook into the same step change and call the base version first, because it
 * creates the page that they then adjust.
 */
#include "Pollaris/Common/Screens/PLQInstructionStepViewController.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "ui/Bitmap.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <cstdint>

namespace pollaris {

namespace {

// Hands the active constraints back so that the caller can switch them off when the page is
// replaced.
std::vector<ui::LayoutConstraintPtr> pinInstructionPage(const std::shared_ptr<ui::View>& page,
                                                        const std::shared_ptr<ui::View>& view) {
    page->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<ui::LayoutConstraintPtr> constraints{page->topAnchor().constraintEqualTo(view->topAnchor()),
                                                     page->leftAnchor().constraintEqualTo(view->leftAnchor()),
                                                     page->rightAnchor().constraintEqualTo(view->rightAnchor()),
                                                     page->bottomAnchor().constraintEqualTo(view->bottomAnchor())};
    ui::LayoutConstraint::activate(constraints);
    return constraints;
}

// Makes a single pixel with alpha 0, which paints nothing however far it is stretched. The result
// is null when the bitmap can't be made.
std::shared_ptr<ui::Image> clearBarImage() {
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    auto bitmap = ui::Bitmap::fromRGBA(1, 1, clear, 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

} // namespace

// --- PLQInstructionStepViewController

std::shared_ptr<PLQInstructionStep> PLQInstructionStepViewController::instructionStep() const {
    // The cast gives null both when there is no step and when the step is of another kind, so
    // callers have to test the result.
    return std::dynamic_pointer_cast<PLQInstructionStep>(step());
}

std::shared_ptr<ui::ImageView> PLQInstructionStepViewController::imageView() const {
    return stepView_ ? stepView_->stepContentView()->topContentImageView() : nullptr;
}

std::shared_ptr<PLQBodyContainerView> PLQInstructionStepViewController::bodyContainer() const {
    return stepView_ ? stepView_->stepContentView()->bodyContainerView() : nullptr;
}

// True only if the page and its body container exist too, which is why callers use bodyContainer()
// without a null test after asking this.
bool PLQInstructionStepViewController::buildsInBodyItems() const {
    auto step = instructionStep();
    return step && step->buildInBodyItems && bodyContainer();
}

// Runs on a step change and again from viewDidLoad. A step set before the view is loaded gets no
// page here; the call from viewDidLoad builds it.
void PLQInstructionStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    if (stepView_) {
        stepView_->removeFromSuperview();
        stepView_.reset();
    }
    // The pin belongs to the page just dropped. Left true, the flag would make
    // pinFooterInRegularSheet skip the new page.
    footerPinned_ = false;
    auto step = instructionStep();
    if (!step || !isViewLoaded()) {
        return;
    }
    stepView_ = PLQInstructionStepContainerView::initWithInstructionStep(step);
    stepView_->setDelegate(std::static_pointer_cast<PLQInstructionStepViewController>(shared_from_this()));
    if (auto body = bodyContainer()) {
        body->setBodyItemDelegate(std::dynamic_pointer_cast<PLQInstructionStepViewController>(shared_from_this()));
    }
    const auto& page = view();
    page->addSubview(stepView_);
    // Has to come before pinFooterInRegularSheet, which ignores a hidden footer: connectFooter is
    // what sets the footer visible.
    connectFooter();
    // These are still the previous page's constraints, or an empty list on the first build.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = pinInstructionPage(stepView_, page);
    pinFooterInRegularSheet();
}

// Needs both size classes to be regular, then looks at the outermost parent, since a screen inside
// a navigation controller is not itself the one presented. An automatic style counts as a sheet.
bool PLQInstructionStepViewController::isInRegularSheet() const {
    const auto traits = traitCollection();
    if (traits.horizontalSizeClass != ui::UserInterfaceSizeClass::regular ||
        traits.verticalSizeClass != ui::UserInterfaceSizeClass::regular) {
        return false;
    }
    const ui::ViewController* presented = this;
    // Owns the parent that the raw pointer refers to, so it stays alive for the tests after the
    // loop.
    std::shared_ptr<ui::ViewController> held;
    while (auto parent = presented->parent()) {
        held = std::move(parent);
        presented = held.get();
    }
    const auto style = presented->modalPresentationStyle();
    return presented->presentingViewController() &&
           (style == ui::ModalPresentationStyle::formSheet || style == ui::ModalPresentationStyle::pageSheet ||
            style == ui::ModalPresentationStyle::automatic);
}

// A sheet on a tablet is shorter than the screen that the page's picture is sized for, so the page may not fit it:
// the footer stays whole over the sheet's bottom and the content scrolls up clear of it.
void PLQInstructionStepViewController::pinFooterInRegularSheet() {
    // Tried when a page is built and again in viewWillAppear. A failed test leaves footerPinned_
    // false, so the later call can still pin, while a successful pin happens once per page.
    if (!stepView_ || footerPinned_ || stepView_->navigationFooterView()->isHidden() || !isInRegularSheet()) {
        return;
    }
    footerPinned_ = true;
    stepView_->setPinNavigationContainer(true);
}

// Needs both stepView_ and step() to be set, which stepDidChange has checked before calling. The
// continue item is read back from the base class, so one set before the page existed reaches the
// footer here.
void PLQInstructionStepViewController::connectFooter() {
    auto footer = stepView_->navigationFooterView();
    setNavigationFooterView(footer);
    footer->setContinueButtonItem(continueButtonItem());
    footer->setContinueEnabled(true);
    footer->setHidden(false);
    footer->setOptional(step()->optional);
    footer->footnoteLabel()->setText(step()->footnote);
    footer->updateContinueAndSkipEnabled();
}

void PLQInstructionStepViewController::viewDidLoad() {
    PLQStepViewController::viewDidLoad();
    // The view counts as loaded by now, so this call gets past the early return and builds the
    // page for a step set earlier.
    stepDidChange();
}

void PLQInstructionStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    pinFooterInRegularSheet();
    // The bar is shared with the other screens of the navigation controller, so its tint is set at
    // each appearance and not just once.
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setBarTintColor(view()->backgroundColor());
    }
}

// Restyles after each layout pass without animation. A page that builds in its items is measured
// against the last one revealed, the others without a particular item.
void PLQInstructionStepViewController::viewDidLayoutSubviews() {
    PLQStepViewController::viewDidLayoutSubviews();
    if (!stepView_) {
        return;
    }
    if (buildsInBodyItems()) {
        stepView_->updateEffectViewStylingAndAnimate(false, false, bodyContainer()->lastVisibleBodyItem());
    } else {
        stepView_->updateEffectViewStylingAndAnimate(false, false);
    }
}

void PLQInstructionStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    // Passes a copy, because the item is still needed for the footer below.
    PLQStepViewController::setContinueButtonItem(item);
    if (stepView_) {
        stepView_->navigationFooterView()->setContinueButtonItem(std::move(item));
    }
}

void PLQInstructionStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(std::move(item));
    if (stepView_) {
        auto footer = stepView_->navigationFooterView();
        // `item` was moved into the base class, so the value is read back through
        // skipButtonItem(). Without an item, skipping is disabled.
        footer->setSkipButtonItem(skipButtonItem());
        footer->setSkipEnabled(skipButtonItem() != nullptr);
    }
}

// With three body items of which one shows, the first two calls reveal the second and third, and
// the third call moves on to the next step.
void PLQInstructionStepViewController::goForward() {
    if (buildsInBodyItems() && !bodyContainer()->hasShownAllBodyItem()) {
        buildInNextBodyItem();
        return;
    }
    PLQStepViewController::goForward();
}

void PLQInstructionStepViewController::buildInNextBodyItem() {
    auto body = bodyContainer();
    if (!body) {
        return;
    }
    // Must precede lastVisibleBodyItem(), so that the item scrolled to is the one just revealed.
    // The restyling is animated here, unlike in the layout pass.
    body->updateBodyItemViews();
    auto last = body->lastVisibleBodyItem();
    stepView_->scrollToBodyItem(last);
    stepView_->updateEffectViewStylingAndAnimate(true, false, last);
}

void PLQInstructionStepViewController::bodyContainerViewDidLoadBodyItems() {
    if (stepView_ && buildsInBodyItems()) {
        stepView_->updateEffectViewStylingAndAnimate(false, false, bodyContainer()->lastVisibleBodyItem());
    }
}

void PLQInstructionStepViewController::useAppropriateButtonTitleAsLastBeginningInstructionStep() {
    if (!continueButtonTitle() && internalContinueButtonItem()) {
        internalContinueButtonItem()->setTitle(PLQLocalizedString("BUTTON_GET_STARTED"));
    }
}

// --- PLQCompletionStepViewController

void PLQCompletionStepViewController::stepDidChange() {
    PLQInstructionStepViewController::stepDidChange();
    disableCancel();
    // The old tick went away with the old page, and it must not linger when no new page was built.
    completionCheckmarkView_.reset();
    const auto& page = stepView();
    if (!page) {
        return;
    }
    auto content = page->stepContentView();
    content->setStepHeaderTextAlignment(ui::TextAlignment::center);
    content->setBodyTextAlignment(ui::TextAlignment::center);
    completionCheckmarkView_ = content->completionCheckmarkView();
    completionCheckmarkView_->setNeedsLayout();
    // Applies a colour that was set before this page existed. Later changes go straight to the
    // tick in setCheckmarkColor, which also passes on an absent colour.
    if (checkmarkColor_) {
        completionCheckmarkView_->setTintColor(checkmarkColor_);
    }
    page->setCustomContentFillsAvailableSpace(true);
}

void PLQCompletionStepViewController::setCheckmarkColor(std::optional<ui::Color> color) {
    checkmarkColor_ = std::move(color);
    if (completionCheckmarkView_) {
        completionCheckmarkView_->setTintColor(checkmarkColor_);
    }
}

// Point 0 is the start of the drawing and 1 the finished tick. An animated appearance leaves it at
// 0 here and relies on viewDidAppear, called with the same flag, to run it to 1.
void PLQCompletionStepViewController::viewWillAppear(bool animated) {
    PLQInstructionStepViewController::viewWillAppear(animated);
    if (completionCheckmarkView_) {
        completionCheckmarkView_->setAnimationPoint(animated ? 0 : 1);
    }
}

void PLQCompletionStepViewController::viewDidAppear(bool animated) {
    PLQInstructionStepViewController::viewDidAppear(animated);
    if (animated && completionCheckmarkView_) {
        completionCheckmarkView_->setAnimationPoint(1, true);
    }
}

// --- PLQLearnMoreStepViewController

void PLQLearnMoreStepViewController::stepDidChange() {
    PLQInstructionStepViewController::stepDidChange();
    // The base class has just shown the footer in connectFooter, so hiding it must come
    // afterwards.
    if (stepView()) {
        stepView()->navigationFooterView()->setHidden(true);
    }
}

void PLQLearnMoreStepViewController::viewWillAppear(bool animated) {
    // The base version tints the bar with the view's background as it was, so the colours below
    // have to be set after it.
    PLQInstructionStepViewController::viewWillAppear(animated);
    auto& item = navigationItem();
    if (item.leftBarButtonItem()) {
        item.setLeftBarButtonItem(nullptr);
    }
    view()->setBackgroundColor(ui::Color::systemBackground());
    if (auto navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.setBarTintColor(ui::Color::systemBackground());
        bar.setBackgroundImage(clearBarImage());
        bar.setShadowImage(clearBarImage());
    }
    // The screen holds its navigation item, which holds this button. A strong capture would close
    // that ring and keep the screen alive.
    std::weak_ptr<PLQLearnMoreStepViewController> weak =
        std::dynamic_pointer_cast<PLQLearnMoreStepViewController>(shared_from_this());
    item.setRightBarButtonItem(ui::BarButtonItem::withTitle(
        PLQLocalizedString("BUTTON_DONE"), ui::BarButtonItem::Style::done,
        ui::Action("doneButtonPressed:", [weak](const fnd::Id& sender) {
            if (auto screen = weak.lock()) {
                screen->doneButtonPressed(sender);
            }
        })));
    if (stepView() && stepView()->navigationFooterView()->isHidden()) {
        stepView()->setScrollViewCustomContentInset(40);
    }
}

void PLQLearnMoreStepViewController::doneButtonPressed(const fnd::Id&) {
    dismiss(true);
}

} // namespace pollaris
