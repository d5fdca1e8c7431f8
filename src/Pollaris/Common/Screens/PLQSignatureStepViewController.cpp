/*
 * Shows a page with a pad to sign on and turns what is drawn there into the step result. Setting a
 * step builds a new page, wires its pad and clear button to the screen, and fills its footer. An
 * edit or a clear then refreshes the buttons from the pad and notifies the delegate. The pad holds
 * the current signature: result() reads it from there, while a path from an earlier result waits
 * in originalPath_ until the screen is about to appear.
 */
#include "Pollaris/Common/Screens/PLQSignatureStepViewController.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Session/SignatureResult.h"
#include "foundation/FileManager.h"
#include "ui/Accessibility.h"

namespace pollaris {

// --- PLQSignatureWrapperView

std::shared_ptr<PLQSignatureWrapperView> PLQSignatureWrapperView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PLQSignatureWrapperView>(frame);
    auto button = PLQTextButton::create();
    button->setContentEdgeInsets({12, 10, 8, 10});
    button->setExclusiveTouch(true);
    button->setTitle(PLQLocalizedString("BUTTON_CLEAR"), ui::ControlState::normal);
    // Starts transparent, since a new pad has nothing to clear. Alpha does not take part in
    // layout, so the button's place below the pad stays reserved and showing it later moves
    // nothing.
    button->setAlpha(0);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->clearButton_ = button;

    auto pad = PLQSignatureView::create();
    pad->setClipsToBounds(true);
    pad->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->signatureView_ = pad;
    view->addSubview(pad);
    view->addSubview(button);

    // Pad and button are centred and may be narrower than the wrapper, but not wider. The button's
    // last baseline lies 30 points below the pad, and its bottom edge is the wrapper's bottom, so
    // the wrapper's height follows from its content.
    ui::LayoutConstraint::activate({
        pad->topAnchor().constraintEqualTo(view->topAnchor()),
        pad->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
        pad->leftAnchor().constraintGreaterThanOrEqualTo(view->leftAnchor()),
        pad->rightAnchor().constraintLessThanOrEqualTo(view->rightAnchor()),
        button->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
        button->leftAnchor().constraintGreaterThanOrEqualTo(view->leftAnchor()),
        button->rightAnchor().constraintLessThanOrEqualTo(view->rightAnchor()),
        button->lastBaselineAnchor().constraintEqualTo(pad->bottomAnchor(), 30),
        button->topAnchor().constraintGreaterThanOrEqualTo(pad->bottomAnchor()),
        button->bottomAnchor().constraintEqualTo(view->bottomAnchor()),
    });
    return view;
}

// Hiding takes effect at once and names the pad in the layout notification, as the button that may
// have had the screen reader's focus is gone. Showing fades in over 0.2 seconds, or without delay
// while a screen reader runs, and posts the notification when that ends.
void PLQSignatureWrapperView::setClearButtonEnabled(bool enabled) {
    clearButtonEnabled_ = enabled;
    if (!enabled) {
        clearButton_->setAlpha(0);
        ui::accessibility::post(ui::AccessibilityNotification::layoutChanged, signatureView_);
        return;
    }
    // Held weakly, so a pending animation does not keep the button alive after its page was
    // replaced.
    std::weak_ptr<ui::View> button = clearButton_;
    ui::View::animate(
        ui::accessibility::isScreenReaderRunning() ? 0 : 0.2, 0, ui::AnimationOptions::beginFromCurrentState,
        [button] {
            if (auto shown = button.lock()) {
                shown->setAlpha(1);
            }
        },
        [](bool) { ui::accessibility::post(ui::AccessibilityNotification::layoutChanged); });
}

void PLQSignatureWrapperView::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    View::willMoveToWindow(newWindow);
    setNeedsLayout();
}

// --- PLQConsentSigningView

std::shared_ptr<PLQConsentSigningView> PLQConsentSigningView::create() {
    auto page = std::make_shared<PLQConsentSigningView>();
    page->init_PLQStepContainerView();
    page->wrapperView_ = PLQSignatureWrapperView::create();
    page->wrapperView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->setCustomContentView(page->wrapperView_);
    return page;
}

// --- PLQSignatureStepViewController

void PLQSignatureStepViewController::initWithStep(std::shared_ptr<PLQStep> step,
                                                  std::shared_ptr<PLQStepResult> result) {
    // Noted before the call below, because the move leaves the pointer null.
    const bool hasStep = step != nullptr;
    PLQStepViewController::initWithStep(std::move(step), result);
    if (!hasStep || !result) {
        return;
    }
    // The first signature result wins; later ones and children of other types are ignored.
    for (const auto& child : result->results()) {
        if (auto signature = std::dynamic_pointer_cast<brivant::SignatureResult>(child)) {
            originalPath_ = signature->signaturePath();
            break;
        }
    }
}

// Null until stepDidChange has built a page, and again after the step was set to null. The callers
// use this as their test for a page.
std::shared_ptr<PLQSignatureView> PLQSignatureStepViewController::signatureView() const {
    return signingView_ ? signingView_->wrapperView()->signatureView() : nullptr;
}

void PLQSignatureStepViewController::viewDidLoad() {
    PLQStepViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::systemGroupedBackground());
}

void PLQSignatureStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    // Comes before the button update, so that continue and clear already reflect the restored
    // path.
    if (auto pad = signatureView()) {
        pad->setSignaturePath(originalPath_);
    }
    updateButtonStates();
}

void PLQSignatureStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    // The old pad loses its delegate so that it can no longer report edits to this screen. With a
    // null step the method ends after this, leaving no page.
    if (signingView_) {
        signingView_->removeFromSuperview();
        signingView_->wrapperView()->signatureView()->setDelegate(nullptr);
        signingView_.reset();
    }
    const auto& s = step();
    if (!s) {
        return;
    }
    auto self = std::dynamic_pointer_cast<PLQSignatureStepViewController>(shared_from_this());
    signingView_ = PLQConsentSigningView::create();
    signingView_->placeNavigationContainerInsideScrollView();
    signingView_->wrapperView()->signatureView()->setDelegate(self);
    signingView_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    const auto& page = view();
    signingView_->setFrame(page->bounds());
    signingView_->setStepTitle(s->title);
    signingView_->setStepText(s->text);
    signingView_->setStepDetailText(s->detailText);
    signingView_->setStepHeaderTextAlignment(s->headerTextAlignment);
    signingView_->setStepTopContentImage(s->image);
    signingView_->setStepTopContentImageContentMode(s->imageContentMode);
    signingView_->setBodyItems(s->bodyItems);
    // Needs signingView_, whose footer it takes over, and must precede updateButtonStates, which
    // returns early without a footer.
    setupNavigationFooterView();
    updateButtonStates();
    // The screen owns the page and thereby the button, so a strong capture in the button's action
    // would form a cycle that keeps both alive.
    std::weak_ptr<PLQSignatureStepViewController> weak = self;
    signingView_->wrapperView()->clearButton()->addTarget(self, ui::Action("clearAction:", [weak](const fnd::Id& sender) {
                                                              if (auto screen = weak.lock()) {
                                                                  screen->clearAction(sender);
                                                              }
                                                          }),
                                                          ui::ControlEvents::touchUpInside);
    page->addSubview(signingView_);
    // Follows addSubview, because constraints between the two views need them in one hierarchy.
    setupConstraints();
}

void PLQSignatureStepViewController::setupNavigationFooterView() {
    // The new page's footer, also after a rebuild: the earlier page's footer has left the screen.
    setNavigationFooterView(signingView_->navigationFooterView());
    const auto& footer = navigationFooterView();
    footer->setSkipButtonItem(skipButtonItem());
    footer->setContinueButtonItem(continueButtonItem());
    // Only a starting value: stepDidChange calls updateButtonStates next, which applies the step's
    // own flag.
    footer->setOptional(false);
    footer->updateContinueAndSkipEnabled();
}

void PLQSignatureStepViewController::setupConstraints() {
    // After a rebuild these still belong to the previous page; on the first call the list is
    // empty.
    ui::LayoutConstraint::deactivate(constraints_);
    signingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& page = view();
    constraints_ = {signingView_->topAnchor().constraintEqualTo(page->topAnchor()),
                    signingView_->leftAnchor().constraintEqualTo(page->leftAnchor()),
                    signingView_->rightAnchor().constraintEqualTo(page->rightAnchor()),
                    signingView_->bottomAnchor().constraintEqualTo(page->bottomAnchor())};
    ui::LayoutConstraint::activate(constraints_);
}

void PLQSignatureStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    // The base gets a copy first, as the item is moved into the footer afterwards. Before a footer
    // exists this is all that happens, and setupNavigationFooterView passes the item on later.
    PLQStepViewController::setContinueButtonItem(item);
    if (navigationFooterView()) {
        navigationFooterView()->setContinueButtonItem(std::move(item));
        updateButtonStates();
    }
}

void PLQSignatureStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(item);
    if (navigationFooterView()) {
        navigationFooterView()->setSkipButtonItem(std::move(item));
        updateButtonStates();
    }
}

// Derives the footer and the clear button from the pad. For an optional step with an empty pad,
// continue is disabled, the footer is marked optional and clear is hidden; once a signature
// exists, continue is enabled and clear fades in.
void PLQSignatureStepViewController::updateButtonStates() {
    auto pad = signatureView();
    const auto& footer = navigationFooterView();
    if (!pad || !footer || !step()) {
        return;
    }
    const bool exists = pad->signatureExists();
    footer->setContinueEnabled(exists);
    footer->setOptional(step()->optional);
    signingView_->wrapperView()->setClearButtonEnabled(exists);
}

void PLQSignatureStepViewController::clearAction(const fnd::Id&) {
    if (auto pad = signatureView()) {
        // Emptied before the button update, which asks the pad whether a signature exists.
        pad->clear();
    }
    updateButtonStates();
    notifyDelegateOnResultChange();
}

void PLQSignatureStepViewController::signatureViewDidEditImage(PLQSignatureView&) {
    updateButtonStates();
    notifyDelegateOnResultChange();
}

std::shared_ptr<PLQStepResult> PLQSignatureStepViewController::result() const {
    auto stepResult = PLQStepViewController::result();
    auto pad = signatureView();
    // Without a page, a signature or a result made from it, the base's step result is returned
    // unchanged. Otherwise the signature replaces its whole list of results.
    if (pad && pad->signatureExists()) {
        if (auto signature = PLQSignatureResultFromView(*pad, *fnd::FileManager::shared())) {
            stepResult->setResults({signature});
        }
    }
    return stepResult;
}

} // namespace pollaris
