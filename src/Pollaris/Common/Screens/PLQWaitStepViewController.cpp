/*
 * Runs two status screens, one that waits and one that asks for permissions, each building a fresh
 * page when its step changes. Both remove the old page, fill a new one from the step, hand its
 * footer to the base class and pin the page to the view's edges. The wait screen keeps its text
 * apart from the step, so that a rebuild does not lose an update. The permissions screen listens
 * for card status notifications and works out the continue button from the cards each time.
 */
#include "Pollaris/Common/Screens/PLQWaitStepViewController.h"

#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQRequestPermissionsStep.h"

namespace pollaris {

namespace {

// The page must already be a subview of the view, since constraints need a common ancestor. The
// previous constraints, which tied the removed page, are switched off first; the callers store the
// returned ones in the same list for the next rebuild.
std::vector<ui::LayoutConstraintPtr> pinStatusPage(const std::shared_ptr<ui::View>& page,
                                                   const std::shared_ptr<ui::View>& view,
                                                   std::vector<ui::LayoutConstraintPtr>& previous) {
    ui::LayoutConstraint::deactivate(previous);
    page->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<ui::LayoutConstraintPtr> constraints{page->topAnchor().constraintEqualTo(view->topAnchor()),
                                                     page->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
                                                     page->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
                                                     page->bottomAnchor().constraintEqualTo(view->bottomAnchor())};
    ui::LayoutConstraint::activate(constraints);
    return constraints;
}

// Gives the page the view's size before the first layout; once pinStatusPage has run, the
// constraints decide instead.
void frameStatusPage(ui::View& page, const ui::View& view) {
    page.setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    page.setFrame(view.bounds());
}

} // namespace

// --- PLQWaitStepViewController

std::shared_ptr<PLQWaitStep> PLQWaitStepViewController::waitStep() const {
    return std::dynamic_pointer_cast<PLQWaitStep>(step());
}

void PLQWaitStepViewController::viewDidLoad() {
    PLQStepViewController::viewDidLoad();
    // A step set before the view was loaded built no page, so it is built now.
    stepDidChange();
}

void PLQWaitStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    if (page_) {
        page_->removeFromSuperview();
    }
    const auto& s = step();
    if (!s || !isViewLoaded()) {
        return;
    }
    // The step's own text is taken for the first build only; later builds show updatedText_. The
    // flag is needed because having no text is a valid update: after updateText with none, the
    // rebuilt page shows none and not the step's text again.
    if (!builtBefore_) {
        updatedText_ = s->text;
        builtBefore_ = true;
    }
    auto wait = waitStep();
    // A step of another kind still gets a page, with indicator type 0.
    page_ = PLQWaitStepView::initWithIndicatorType(wait ? wait->indicatorType : 0);
    const auto& view = this->view();
    frameStatusPage(*page_, *view);
    view->addSubview(page_);
    setupNavigationFooterView();
    setupConstraints();
    page_->setStepTopContentImage(s->image);
    page_->setTitleIconImage(s->iconImage);
    page_->setStepTitle(s->title);
    page_->setStepText(updatedText_);
    page_->setStepDetailText(s->detailText);
    page_->setStepHeaderTextAlignment(s->headerTextAlignment);
    page_->setBodyItems(s->bodyItems);
    page_->setStepTopContentImageContentMode(s->imageContentMode);
}

void PLQWaitStepViewController::setupNavigationFooterView() {
    setNavigationFooterView(page_->navigationFooterView());
    navigationFooterView()->setNeverHasContinueButton(true);
}

void PLQWaitStepViewController::setupConstraints() {
    constraints_ = pinStatusPage(page_, view(), constraints_);
}

void PLQWaitStepViewController::setProgress(double progress, bool animated) {
    // The value is not stored here, so after a rebuild the owner has to set it again.
    if (auto bar = page_ ? page_->progressView() : nullptr) {
        bar->setProgress(float(progress), animated);
    }
}

void PLQWaitStepViewController::updateText(std::optional<std::string> text) {
    updatedText_ = std::move(text);
    stepDidChange();
}

// --- PLQRequestPermissionsStepViewController

PLQRequestPermissionsStepViewController::~PLQRequestPermissionsStepViewController() {
    auto center = fnd::NotificationCenter::defaultCenter();
    // Each viewWillAppear added a token, so there can be several.
    for (const auto& token : statusTokens_) {
        center->removeObserver(token);
    }
}

std::shared_ptr<PLQRequestPermissionsStep> PLQRequestPermissionsStepViewController::requestPermissionsStep() const {
    return std::dynamic_pointer_cast<PLQRequestPermissionsStep>(step());
}

std::vector<std::shared_ptr<PLQRequestPermissionView>> PLQRequestPermissionsStepViewController::fetchCardViews() const {
    std::vector<std::shared_ptr<PLQRequestPermissionView>> cards;
    auto s = requestPermissionsStep();
    if (s && s->permissionTypes) {
        for (const auto& type : *s->permissionTypes) {
            // Empty entries and types without a card are passed over, and a step of another kind
            // gives an empty list. The types hold the cards, so a rebuilt page for the same step
            // shows the same card objects.
            if (type && type->cardView) {
                cards.push_back(type->cardView);
            }
        }
    }
    return cards;
}

void PLQRequestPermissionsStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    if (page_) {
        page_->removeFromSuperview();
    }
    const auto& s = step();
    if (!s) {
        return;
    }
    page_ = PLQRequestPermissionsStepContainerView::initWithCardViews(fetchCardViews());
    page_->placeNavigationContainerInsideScrollView();
    const auto& view = this->view();
    frameStatusPage(*page_, *view);
    page_->setStepTitle(s->title);
    page_->setStepText(s->text);
    page_->setStepDetailText(s->detailText);
    page_->setStepHeaderTextAlignment(s->headerTextAlignment);
    page_->setStepTopContentImage(s->image);
    page_->setStepTopContentImageContentMode(s->imageContentMode);
    page_->setBodyItems(s->bodyItems);
    setupNavigationFooterView();
    view->addSubview(page_);
    setupConstraints();
}

void PLQRequestPermissionsStepViewController::setupNavigationFooterView() {
    setNavigationFooterView(page_->navigationFooterView());
    const auto& footer = navigationFooterView();
    footer->setSkipButtonItem(skipButtonItem());
    footer->setContinueButtonItem(continueButtonItem());
    footer->setOptional(false);
    footer->updateContinueAndSkipEnabled();
}

void PLQRequestPermissionsStepViewController::setupConstraints() {
    constraints_ = pinStatusPage(page_, view(), constraints_);
}

void PLQRequestPermissionsStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    if (page_) {
        page_->layoutIfNeeded();
    }
    auto self = std::dynamic_pointer_cast<PLQRequestPermissionsStepViewController>(shared_from_this());
    // Registered here because viewDidAppear posts this very notification, and the observer has to
    // be in place by then.
    statusTokens_.push_back(fnd::NotificationCenter::defaultCenter()->addObserver(
        self, &PLQRequestPermissionsStepViewController::cardViewStatusDidChange,
        std::string(PLQRequestPermissionsNotificationCardViewStatusChanged)));
}

void PLQRequestPermissionsStepViewController::viewDidAppear(bool animated) {
    PLQStepViewController::viewDidAppear(animated);
    // Sets the continue button from the cards' present state, which would otherwise wait until a
    // card next reports a change.
    fnd::NotificationCenter::defaultCenter()->post(std::string(PLQRequestPermissionsNotificationCardViewStatusChanged),
                                                   static_cast<const void*>(this));
}

void PLQRequestPermissionsStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setContinueButtonItem(item);
    // There is no footer before the first page is built; setupNavigationFooterView then passes on
    // the item that the base class was given above.
    if (navigationFooterView()) {
        navigationFooterView()->setContinueButtonItem(std::move(item));
    }
}

void PLQRequestPermissionsStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(item);
    if (navigationFooterView()) {
        navigationFooterView()->setSkipButtonItem(std::move(item));
    }
}

void PLQRequestPermissionsStepViewController::cardViewStatusDidChange(const fnd::Notification&) {
    const auto& footer = navigationFooterView();
    if (!footer) {
        return;
    }
    // The cards are all read afresh, whichever one changed. If the second of three does not allow
    // it, continue goes off and the third is not asked; with no cards at all it goes on.
    for (const auto& card : fetchCardViews()) {
        if (!card->enableContinueButton()) {
            footer->setContinueEnabled(false);
            return;
        }
    }
    footer->setContinueEnabled(true);
}

} // namespace pollaris
