/*
 * Lays out a scrolling step page with Auto Layout and moves its content out of the keyboard's way;
 * a derived page fills the same layout from an instruction step. The fixed view tree and the
 * scroll container's constraints are built once after construction, while the setters store a
 * value and request a constraint pass. That pass discards and rebuilds one shared list of
 * constraints, then sets the constants that depend on the window and on whether an illustration
 * shows. Entering a window subscribes to keyboard notifications and leaving it unsubscribes. The
 * derived page hands its image container to the base as the step view and joins the constants step
 * through a virtual override.
 */
#include "Pollaris/Common/Views/PLQVerticalContainerView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQViewHelpers.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "foundation/StringFormat.h"
#include "ui/AttributedString.h"
#include "ui/KeyboardNotifications.h"

#include <algorithm>
#include <cmath>

namespace pollaris {

namespace {

// The priority is set while the constraint is still inactive. Callers collect the result in a list
// and activate the whole list at once.
ui::LayoutConstraintPtr verticalContainerConstraint(const std::shared_ptr<ui::View>& item1,
                                                    ui::LayoutAttribute attribute1, ui::LayoutRelation relation,
                                                    const std::shared_ptr<ui::View>& item2,
                                                    ui::LayoutAttribute attribute2, double multiplier = 1,
                                                    double constant = 0,
                                                    ui::LayoutPriority priority = ui::LayoutPriority::required) {
    auto constraint =
        ui::LayoutConstraint::create(item1, attribute1, relation, item2, attribute2, multiplier, constant);
    constraint->setPriority(priority);
    return constraint;
}

// Sets the priority and hands the same constraint back, so that an anchor expression can go
// straight into a list.
ui::LayoutConstraintPtr withVerticalContainerPriority(ui::LayoutConstraintPtr constraint, ui::LayoutPriority priority) {
    constraint->setPriority(priority);
    return constraint;
}

// The name must match the one in square brackets in the format, because it is the only entry in
// the views dictionary that the format is parsed against.
std::vector<ui::LayoutConstraintPtr> verticalContainerFormat(const std::string& format, const std::string& name,
                                                             const std::shared_ptr<ui::View>& view) {
    return ui::LayoutConstraint::constraintsWithVisualFormat(format, ui::LayoutFormatOptions::none, {}, {{name, view}});
}

// With autoresizing translation left on, the view's frame would turn into constraints that compete
// with the explicit ones added here.
std::shared_ptr<ui::View> verticalContainerPart() {
    auto view = ui::View::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

bool verticalContainerHasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

// --- PLQVerticalContainerView

std::shared_ptr<PLQVerticalContainerView> PLQVerticalContainerView::create(const ui::Rect& frame) {
    // The setup runs after make_shared because it calls shared_from_this(), which needs an owning
    // shared_ptr and so can't be used in the constructor.
    auto view = std::make_shared<PLQVerticalContainerView>(frame);
    view->init_PLQVerticalContainerView();
    return view;
}

PLQVerticalContainerView::~PLQVerticalContainerView() {
    unregisterForKeyboardNotifications();
}

// Builds the parts that last for the life of the page: scroll container, inner container, and in
// it the header, step and custom view holders. Only the scroll container is constrained here; the
// positions of the inner parts depend on properties and are left to updateConstraints().
void PLQVerticalContainerView::init_PLQVerticalContainerView() {
    using A = ui::LayoutAttribute;
    using R = ui::LayoutRelation;
    auto self = std::static_pointer_cast<PLQVerticalContainerView>(shared_from_this());
    scrollContainerShouldCollapseNavbar_ = true;

    scrollContainer_ = verticalContainerPart();
    addSubview(scrollContainer_);
    container_ = verticalContainerPart();
    scrollContainer_->addSubview(container_);
    headerView_ = PLQStepHeaderView::create();
    headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    headerView_->setLayoutMargins({0, 0, 0, 0});
    container_->addSubview(headerView_);
    stepViewContainer_ = verticalContainerPart();
    stepViewContainer_->setPreservesSuperviewLayoutMargins(true);
    container_->addSubview(stepViewContainer_);
    customViewContainer_ = verticalContainerPart();
    container_->addSubview(customViewContainer_);

    std::vector<ui::LayoutConstraintPtr> c;
    // Pinning all four edges inside a scroll view makes the scroll container's size the content
    // size. The width constraint below ties it to the page's width, so the content scrolls
    // vertically and not sideways.
    for (const auto* format : {"H:|[_scrollContainer]|", "V:|[_scrollContainer]|"}) {
        auto made = verticalContainerFormat(format, "_scrollContainer", scrollContainer_);
        c.insert(c.end(), made.begin(), made.end());
    }
    c.push_back(scrollContainer_->widthAnchor().constraintEqualTo(widthAnchor()));
    // With a page 600 points tall the scroll container is at least 600.3 points tall. This is a
    // lower bound, so longer content can still push it further.
    scrollContainerHeightConstraint_ =
        verticalContainerConstraint(scrollContainer_, A::height, R::greaterThanOrEqual, self, A::height, 1, 0.3);
    c.push_back(scrollContainerHeightConstraint_);
    // At priority 250 this pulls the height down to the smallest value the required constraints
    // allow, but yields when the content needs more room. Without it nothing would hold the
    // container near the page's height when the content is short.
    c.push_back(withVerticalContainerPriority(scrollContainer_->heightAnchor().constraintEqualTo(heightAnchor()), 250));
    ui::LayoutConstraint::activate(c);
    setNeedsUpdateConstraints();

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The page owns its recognizers and they own these closures, so a strong capture would be a
    // reference cycle that keeps the page alive.
    std::weak_ptr<PLQVerticalContainerView> weak = self;
    tap->addAction("tapOffAction:", [weak](ui::GestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->tapOffAction(recognizer);
        }
    });
    // The tapped control still gets its touch.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeDirection::down);
    swipe->addAction("swipeOffAction:", [weak](ui::GestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->swipeOffAction(recognizer);
        }
    });
    addGestureRecognizer(swipe);
}

// Passing null just removes the current view. The pins to the holder are added by the constraint
// pass requested at the end.
void PLQVerticalContainerView::setCustomView(std::shared_ptr<ui::View> view) {
    if (customView_) {
        customView_->removeFromSuperview();
    }
    customView_ = std::move(view);
    if (customView_) {
        customViewContainer_->addSubview(customView_);
        if (customView_->constraints().empty()) {
            customView_->setTranslatesAutoresizingMaskIntoConstraints(false);
            // The fitting size is measured once, against the page's width at the time of this
            // call, and isn't measured again when the page is resized. The low priority lets the
            // edge pins from updateConstraints() override it.
            auto size = customView_->systemLayoutSizeFitting({bounds().width(), 0}, ui::LayoutPriority::required,
                                                             ui::LayoutPriority::fittingSizeLevel);
            ui::LayoutConstraint::activate(
                {withVerticalContainerPriority(customView_->widthAnchor().constraintEqualToConstant(size.width), 250),
                 withVerticalContainerPriority(customView_->heightAnchor().constraintEqualToConstant(size.height),
                                               250)});
        }
    }
    setNeedsUpdateConstraints();
}

// Reading this creates the view and adds it to the page, so code that just wants to know whether
// there is one should ask hasImageView(). The constraint pass requested here is what centres the
// new view in its holder.
const std::shared_ptr<PLQTintedImageView>& PLQVerticalContainerView::imageView() {
    if (!imageView_) {
        imageView_ = PLQTintedImageView::create();
        imageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        imageView_->setUserInteractionEnabled(true);
        imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        customViewContainer_->addSubview(imageView_);
        setNeedsUpdateConstraints();
    }
    return imageView_;
}

// Reads the member directly, because going through imageView() would create the view as a side
// effect of asking.
bool PLQVerticalContainerView::imageViewShowsImage() const {
    return imageView_ && (imageView_->originalImage() || imageView_->image());
}

void PLQVerticalContainerView::setStepView(std::shared_ptr<ui::View> view) {
    if (stepView_) {
        stepView_->removeFromSuperview();
    }
    stepView_ = std::move(view);
    if (stepView_) {
        stepView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        stepViewContainer_->addSubview(stepView_);
    }
    setNeedsUpdateConstraints();
}

void PLQVerticalContainerView::setVerticalCenteringEnabled(bool enabled) {
    verticalCenteringEnabled_ = enabled;
    setNeedsUpdateConstraints();
}

void PLQVerticalContainerView::setStepViewFillsAvailableSpace(bool fills) {
    stepViewFillsAvailableSpace_ = fills;
    setNeedsUpdateConstraints();
}

void PLQVerticalContainerView::setContinueHugsContent(bool hugs) {
    continueHugsContent_ = hugs;
    setNeedsUpdateConstraints();
}

// The flag starts out on, and the matching constraint was made at setup, so a request to turn it
// on returns at once. After it has been turned off there is no way back.
void PLQVerticalContainerView::setScrollContainerShouldCollapseNavbar(bool collapse) {
    if (collapse) {
        return;
    }
    scrollContainerShouldCollapseNavbar_ = false;
    // The old constraint must go first: a height of at least the page's plus 0.3 and a height
    // equal to the page's are both required and can't hold together.
    scrollContainerHeightConstraint_->setActive(false);
    scrollContainerHeightConstraint_ = scrollContainer_->heightAnchor().constraintEqualTo(heightAnchor());
    scrollContainerHeightConstraint_->setActive(true);
    setNeedsUpdateConstraints();
}

// Updates the constant in place without rebuilding. Before the first constraint pass there is no
// header constraint yet, and the stored value is picked up when that pass creates it.
void PLQVerticalContainerView::setMinimumStepHeaderHeight(double height) {
    minimumStepHeaderHeight_ = height;
    updateConstraintConstantsForWindow(window());
}

// Rebuilds the layout of the inner parts from the current properties. Vertically the chain runs
// from the container's top through the illustration holder and the header to the step view holder.
void PLQVerticalContainerView::updateConstraints() {
    using A = ui::LayoutAttribute;
    using R = ui::LayoutRelation;
    // The constraints below are new objects on each pass, so the previous set has to be switched
    // off first or both sets would act on the same views.
    ui::LayoutConstraint::deactivate(variableConstraints_);
    variableConstraints_.clear();
    auto& c = variableConstraints_;
    auto append = [&c](const std::vector<ui::LayoutConstraintPtr>& more) {
        c.insert(c.end(), more.begin(), more.end());
    };

    if (verticalCenteringEnabled_) {
        // The 0.8 places the content somewhat above the middle: in a scroll container 600 points
        // tall its centre goes to 240 rather than 300. The two limits at 750 outrank this wish.
        // Content 500 points tall would start at -10 with its centre at 240, so the top limit
        // moves the centre down to 250.
        c.push_back(
            verticalContainerConstraint(container_, A::centerY, R::equal, scrollContainer_, A::centerY, 0.8, 0, 250));
        c.push_back(withVerticalContainerPriority(
            container_->centerYAnchor().constraintLessThanOrEqualTo(scrollContainer_->centerYAnchor()), 750));
        c.push_back(withVerticalContainerPriority(
            container_->topAnchor().constraintGreaterThanOrEqualTo(scrollContainer_->topAnchor()), 750));
    } else {
        c.push_back(container_->topAnchor().constraintEqualTo(scrollContainer_->topAnchor()));
    }
    // This is what makes long content scroll: content of 900 points on a 600 point page forces the
    // scroll container, and with it the content size, to 900. Once the navbar collapse is turned
    // off the scroll container is fixed at the page's height, and this becomes a hard cap on the
    // content.
    c.push_back(container_->heightAnchor().constraintLessThanOrEqualTo(scrollContainer_->heightAnchor()));
    append(verticalContainerFormat("H:|[container]|", "container", container_));

    // The 198 is a starting value; updateConstraintConstantsForWindow() replaces it later in this
    // same pass, with 0 when no illustration shows.
    illustrationHeightConstraint_ = customViewContainer_->heightAnchor().constraintEqualToConstant(198);
    topToIllustrationConstraint_ = customViewContainer_->topAnchor().constraintEqualTo(container_->topAnchor());
    headerMinimumHeightConstraint_ =
        headerView_->heightAnchor().constraintGreaterThanOrEqualToConstant(minimumStepHeaderHeight_);
    c.insert(c.end(), {illustrationHeightConstraint_, topToIllustrationConstraint_,
                       headerView_->topAnchor().constraintEqualTo(customViewContainer_->bottomAnchor()),
                       stepViewContainer_->topAnchor().constraintEqualTo(headerView_->bottomAnchor()),
                       headerMinimumHeightConstraint_});

    // Together with the shared centre below, these two bounds fix the width to the space between
    // the margins. In a container 320 wide with margins of 16, left must be at least 16 and right
    // at least 304; centred on 160, that leaves exactly 16 to 304. This relies on the left and
    // right margins being equal, as updateLayoutMargins() sets them.
    for (const auto& part : {std::static_pointer_cast<ui::View>(headerView_), customViewContainer_}) {
        c.push_back(verticalContainerConstraint(part, A::left, R::greaterThanOrEqual, container_, A::leftMargin));
        c.push_back(verticalContainerConstraint(part, A::right, R::greaterThanOrEqual, container_, A::rightMargin));
    }
    c.push_back(stepViewContainer_->widthAnchor().constraintLessThanOrEqualTo(container_->widthAnchor()));
    // The bottom bounds make the container tall enough to enclose all three parts. The step view
    // holder isn't held to the margins and may use the container's full width.
    for (const auto& part :
         {std::static_pointer_cast<ui::View>(headerView_), customViewContainer_, stepViewContainer_}) {
        c.push_back(part->centerXAnchor().constraintEqualTo(container_->centerXAnchor()));
        c.push_back(part->bottomAnchor().constraintLessThanOrEqualTo(container_->bottomAnchor()));
    }

    if (customView_) {
        append(verticalContainerFormat("H:|[customView]|", "customView", customView_));
        append(verticalContainerFormat("V:|[customView]|", "customView", customView_));
    }
    if (imageView_) {
        c.push_back(imageView_->widthAnchor().constraintLessThanOrEqualTo(widthAnchor()));
        c.push_back(imageView_->heightAnchor().constraintLessThanOrEqualTo(customViewContainer_->heightAnchor()));
        c.push_back(imageView_->centerXAnchor().constraintEqualTo(customViewContainer_->centerXAnchor()));
        c.push_back(imageView_->centerYAnchor().constraintEqualTo(customViewContainer_->centerYAnchor()));
    }

    // Cleared so that the check at the end of the pass doesn't switch on a constraint left over
    // from an earlier one, when there is no step view now or it no longer fills the space.
    stepViewCenteringConstraint_ = nullptr;
    if (!stepView_) {
        c.push_back(withVerticalContainerPriority(stepViewContainer_->widthAnchor().constraintEqualToConstant(0), 50));
        c.push_back(stepViewContainer_->heightAnchor().constraintEqualToConstant(0));
    } else {
        // The 10000 is deliberately out of reach: at priority 50 it stretches the holder as far as
        // stronger constraints allow, which on a container 320 wide is 320.
        c.push_back(
            withVerticalContainerPriority(stepViewContainer_->widthAnchor().constraintEqualToConstant(10000), 50));
        c.push_back(stepView_->centerXAnchor().constraintEqualTo(stepViewContainer_->centerXAnchor()));
        c.push_back(stepView_->widthAnchor().constraintEqualTo(stepViewContainer_->widthAnchor()));
        if (stepViewFillsAvailableSpace_) {
            // The same stretch, applied to the height. It stops at the page's end because the
            // scroll container's wish to match the page's height has priority 250 and outranks
            // this one at 50.
            c.push_back(
                withVerticalContainerPriority(stepViewContainer_->heightAnchor().constraintEqualToConstant(10000), 50));
            c.push_back(withVerticalContainerPriority(
                stepView_->centerYAnchor().constraintEqualTo(stepViewContainer_->centerYAnchor()), 998));
            stepViewCenteringConstraint_ = withVerticalContainerPriority(
                stepView_->centerYAnchor().constraintEqualTo(stepViewContainer_->centerYAnchor()), 999);
            c.push_back(stepViewCenteringConstraint_);
            c.push_back(stepView_->heightAnchor().constraintLessThanOrEqualTo(stepViewContainer_->heightAnchor()));
        } else {
            append(verticalContainerFormat("V:|[stepView]|", "stepView", stepView_));
        }
    }
    ui::LayoutConstraint::activate(c);

    // The margins and constants follow the activation because they work on the constraints just
    // created, replacing their starting values before layout uses them.
    updateLayoutMargins();
    updateConstraintConstantsForWindow(window());
    // This has to come after the activation above, which switches this constraint on along with
    // the rest. It stays on when nothing shows above the step view: no illustration, caption or
    // instruction text, and a learn more button with an alpha of 0.
    if (stepViewCenteringConstraint_) {
        auto caption = headerView_->captionLabel()->text();
        auto instruction = headerView_->instructionLabel()->text();
        stepViewCenteringConstraint_->setActive(!imageViewShowsImage() && !verticalContainerHasText(caption) &&
                                                !verticalContainerHasText(instruction) &&
                                                !(headerView_->learnMoreButton()->alpha() > 0));
    }
    // The base class runs last, once the page's own constraints are in place.
    ScrollView::updateConstraints();
}

// The window is a parameter because willMoveToWindow() calls this before the move has happened,
// when window() would still return the old one. The constraints checked here are created together
// in updateConstraints(), so testing one of them covers all three; before the first pass they are
// null.
void PLQVerticalContainerView::updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window) {
    const bool image = imageViewShowsImage();
    headerView_->setHasContentAbove(image);
    if (illustrationHeightConstraint_) {
        illustrationHeightConstraint_->setConstant(image ? PLQGetMetricForWindow(17, window) : 0);
        topToIllustrationConstraint_->setConstant(image ? PLQGetMetricForWindow(15, window) : 0);
        headerMinimumHeightConstraint_->setConstant(minimumStepHeaderHeight_);
    }
}

void PLQVerticalContainerView::updateLayoutMargins() {
    // A frame or bounds change can arrive before setup has built the view tree.
    if (!container_) {
        return;
    }
    double m = PLQStandardHorizontalMarginForView(shared_from_this());
    ui::EdgeInsets margins{0, m, 0, m};
    for (auto* view : {static_cast<ui::View*>(this), scrollContainer_.get(), container_.get()}) {
        // Scrolling changes the bounds origin and so comes through here repeatedly. Comparing
        // first avoids setting equal margins again and triggering needless layout work.
        if (!(view->layoutMargins() == margins)) {
            view->setLayoutMargins(margins);
        }
    }
}

void PLQVerticalContainerView::setFrame(const ui::Rect& frame) {
    ScrollView::setFrame(frame);
    updateLayoutMargins();
}

void PLQVerticalContainerView::setBounds(const ui::Rect& bounds) {
    ScrollView::setBounds(bounds);
    updateLayoutMargins();
}

// A null window means the page is leaving the screen.
void PLQVerticalContainerView::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    ScrollView::willMoveToWindow(newWindow);
    updateConstraintConstantsForWindow(newWindow);
    if (newWindow) {
        registerForKeyboardNotifications();
    } else {
        unregisterForKeyboardNotifications();
    }
}

// --- Editing

void PLQVerticalContainerView::tapOffAction(ui::GestureRecognizer& recognizer) {
    auto self = shared_from_this();
    // Starts at the deepest view under the tap and climbs through its ancestors. If one of them
    // has the focus, the tap was inside the active input and editing goes on. A tap that hits
    // nothing skips the loop and ends editing.
    for (auto view = hitTest(recognizer.location(self)); view; view = view->superview()) {
        if (view->isFirstResponder()) {
            return;
        }
    }
    endEditing(false);
}

void PLQVerticalContainerView::swipeOffAction(ui::GestureRecognizer&) {
    endEditing(false);
}

// --- Keyboard

void PLQVerticalContainerView::registerForKeyboardNotifications() {
    // Moving straight from one window to another registers again without a null window in between.
    // Dropping the old tokens first keeps each notification from being handled twice.
    unregisterForKeyboardNotifications();
    auto center = fnd::NotificationCenter::defaultCenter();
    auto self = std::static_pointer_cast<PLQVerticalContainerView>(shared_from_this());
    keyboardTokens_ = {
        center->addObserver(self, &PLQVerticalContainerView::keyboardFrameWillChange,
                            ui::KeyboardNotifications::willShow),
        center->addObserver(self, &PLQVerticalContainerView::keyboardFrameWillChange,
                            ui::KeyboardNotifications::willChangeFrame),
        center->addObserver(self, &PLQVerticalContainerView::keyboardWillHide, ui::KeyboardNotifications::willHide),
    };
}

void PLQVerticalContainerView::unregisterForKeyboardNotifications() {
    auto center = fnd::NotificationCenter::defaultCenter();
    for (const auto& token : keyboardTokens_) {
        center->removeObserver(token);
    }
    keyboardTokens_.clear();
}

// Returns how many points of the page the keyboard covers in its final position, or 0 if the
// notification carries no end frame or the two don't meet.
double PLQVerticalContainerView::overlapHeightOf(const fnd::Notification& notification) const {
    const auto* end = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    if (!end) {
        return 0;
    }
    // The bounds include the scroll offset, so both rectangles must be in the page's own
    // coordinates. If a 600 point page scrolled by 100 shows 100 to 700 and the keyboard converts
    // to 450 to 700, the overlap is 250.
    auto keyboard = convertFrom(*end, nullptr);
    auto overlap = bounds().intersection(keyboard);
    return overlap.isEmpty() ? 0 : overlap.height();
}

void PLQVerticalContainerView::keyboardFrameWillChange(const fnd::Notification& notification) {
    double overlap = overlapHeightOf(notification);
    PLQUpdateScrollViewBottomInset(*this, overlap);
    // Must be set before the animation starts, since the animation block reads it to decide
    // whether to scroll.
    keyboardIsUp_ = true;
    animateForKeyboard(notification, overlap);
}

void PLQVerticalContainerView::keyboardWillHide(const fnd::Notification& notification) {
    double overlap = overlapHeightOf(notification);
    PLQUpdateScrollViewBottomInset(*this, 0);
    keyboardIsUp_ = false;
    animateForKeyboard(notification, overlap);
}

void PLQVerticalContainerView::animateForKeyboard(const fnd::Notification& notification, double overlapHeight) {
    const auto* duration = notification.userInfoValue<double>(ui::KeyboardNotifications::animationDurationUserInfoKey);
    std::weak_ptr<PLQVerticalContainerView> weak =
        std::static_pointer_cast<PLQVerticalContainerView>(shared_from_this());
    // The block takes the keyboard's own duration, so the page moves along with it; with no
    // duration in the notification the change is immediate.
    ui::View::animate(duration ? *duration : 0, 0, ui::AnimationOptions::beginFromCurrentState, [weak, overlapHeight] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->keyboardOverlap_ = overlapHeight;
        // The frames read below are valid only after pending layout has been carried out. When the
        // keyboard is hiding, this layout pass is all that is left to do.
        self->layoutIfNeeded();
        if (!self->keyboardIsUp_) {
            return;
        }
        auto bounds = self->bounds();
        double visible = bounds.height() - overlapHeight;
        double contentHeight = self->contentSize().height;
        double maxY = self->container_->convertTo(self->container_->bounds(), self).maxY();
        // Aims to bring the container's bottom to the keyboard's top edge. With a page of 600, an
        // overlap of 250, content of 600.3 and the container ending at 560, 350 points stay
        // visible and the target is 560 - 350 = 210, below the limit of 250.3. Content ending at
        // 300 would give -50, which is raised to 0.
        double target = std::min(std::max(maxY - visible, 0.0), contentHeight - visible);
        double offset = target;
        if (self->stepView_) {
            auto stepFrame = self->stepView_->convertTo(self->stepView_->bounds(), self);
            // If the step view doesn't fit wholly in the strip visible at the target offset, its
            // top edge takes precedence. With the strip at 210 to 560, a step view at 200 to 400
            // sticks out above, so the offset becomes 200.
            if (!ui::Rect(0, target, bounds.width(), visible).contains(stepFrame)) {
                offset = stepFrame.minY();
            }
        }
        // The bottom inset gives just enough extra range to reach the target. In the same example
        // it is 560 - (600.3 - 250) = 209.7, and the furthest offset is then 600.3 + 209.7 - 600 =
        // 210. The call replaces the whole inset, so the other edges go to 0.
        self->setContentInset({0, 0, std::max(maxY - (contentHeight - overlapHeight), 0.0), 0});
        // Differences of up to one point are ignored, so the page doesn't shift visibly for
        // nothing.
        if (std::abs(offset - self->bounds().origin.y) > 1) {
            auto moved = self->bounds();
            moved.origin.y = offset;
            self->setBounds(moved);
        }
    });
}

// --- PLQInstructionStepView

std::shared_ptr<PLQInstructionStepView> PLQInstructionStepView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PLQInstructionStepView>(frame);
    // Runs the base setup on the derived object. It has to come before setStepView(), which adds
    // the view to a holder created there.
    view->init_PLQVerticalContainerView();
    view->instructionImageView_ = PLQTintedImageView::create();
    view->auxiliaryInstructionImageView_ = PLQTintedImageView::create();
    for (const auto& image : {view->instructionImageView_, view->auxiliaryInstructionImageView_}) {
        image->setContentMode(ui::ContentMode::scaleAspectFit);
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    view->auxiliaryInstructionImageView_->setTintColor(PLQColor(PLQAuxiliaryImageTintColorKey));
    view->imageContainer_ = verticalContainerPart();
    // Later subviews are drawn on top, so the auxiliary image lies behind the main one.
    view->imageContainer_->addSubview(view->auxiliaryInstructionImageView_);
    view->imageContainer_->addSubview(view->instructionImageView_);
    view->setStepView(view->imageContainer_);
    return view;
}

// Can be called repeatedly, with each step replacing the last one's images, constraints and header
// text. A null step is stored, but the content already shown stays as it is.
void PLQInstructionStepView::setInstructionStep(std::shared_ptr<PLQInstructionStep> step) {
    instructionStep_ = std::move(step);
    if (!instructionStep_) {
        return;
    }
    const auto& s = *instructionStep_;
    isCompletionStep_ = dynamic_cast<const PLQCompletionStep*>(&s) != nullptr;
    setVerticalCenteringEnabled(false);
    const bool hasImageOrFootnote = s.image || verticalContainerHasText(s.footnote);
    setContinueHugsContent(!hasImageOrFootnote);
    // A footnote alone is enough to make the step view fill the page, even without an image. A
    // completion step doesn't fill it in either case.
    setStepViewFillsAvailableSpace(hasImageOrFootnote && !isCompletionStep_);

    instructionImageView_->setImage(s.image);
    auxiliaryInstructionImageView_->setImage(s.auxiliaryImage());
    instructionImageView_->setShouldApplyTint(s.shouldTintImages);
    auxiliaryInstructionImageView_->setShouldApplyTint(s.shouldTintImages);

    // These constraints carry the previous image's proportions. The height pointer is cleared as
    // well, so that the constants step doesn't adjust a constraint that is no longer in use.
    ui::LayoutConstraint::deactivate(imageContainerConstraints_);
    imageContainerConstraints_.clear();
    imageContainerHeightConstraint_ = nullptr;
    // A missing image counts as size zero and takes the branch without constraints, which also
    // keeps a zero width out of the division below.
    auto size = s.image ? s.image->size() : ui::Size{};
    if (size.width > 0 && size.height > 0) {
        auto& c = imageContainerConstraints_;
        // Caps the height at the image's proportions: a 400 by 300 image gives 0.75, so a
        // container 320 wide is at most 240 tall. The 300 on the second cap is a starting value
        // that the next constraint pass replaces with a metric for the window.
        c.push_back(imageContainer_->heightAnchor().constraintLessThanOrEqualTo(imageContainer_->widthAnchor(),
                                                                                size.height / size.width, 0));
        imageContainerHeightConstraint_ = imageContainer_->heightAnchor().constraintLessThanOrEqualToConstant(300);
        c.push_back(imageContainerHeightConstraint_);
        // Both images are pinned to all four edges, so they cover the same area and line up on top
        // of each other.
        for (const auto& [name, view] :
             {std::pair{std::string("_instructionImageView"), instructionImageView_},
              std::pair{std::string("_auxiliaryInstructionImageView"), auxiliaryInstructionImageView_}}) {
            for (const auto* axis : {"H:|[", "V:|["}) {
                auto made = verticalContainerFormat(std::string(axis) + name + "]|", name, view);
                c.insert(c.end(), made.begin(), made.end());
            }
        }
        ui::LayoutConstraint::activate(c);
        instructionImageView_->setIsAccessibilityElement(true);
        instructionImageView_->setAccessibilityLabel(
            fnd::formatString(PLQLocalizedString("AX_IMAGE_ILLUSTRATION"), {s.title.value_or("")}));
    } else {
        instructionImageView_->setIsAccessibilityElement(false);
    }

    headerView()->iconImageView()->setImage(s.iconImage);

    auto label = headerView()->instructionLabel();
    const bool hasText = verticalContainerHasText(s.text);
    const bool hasAttributedDetail = s.attributedDetailText && s.attributedDetailText->length() > 0;
    const bool hasDetail = verticalContainerHasText(s.detailText);
    // The attributed detail wins over the plain one when a step has both. The step's text, if
    // there is any, goes first on a line of its own.
    std::optional<ui::AttributedString> composed;
    if (hasAttributedDetail && hasText) {
        composed = ui::AttributedString(*s.text + "\n");
        composed->append(*s.attributedDetailText);
    } else if (hasDetail && hasText) {
        composed = ui::AttributedString(*s.text + "\n");
        // The plain detail starts a new paragraph after the line break, so the spacing before it
        // separates it from the text by half a line: 10 points for a line height of 20. An
        // attributed detail keeps its own styling.
        ui::ParagraphStyle paragraph;
        paragraph.paragraphSpacingBefore = label->font().lineHeight() / 2;
        paragraph.alignment = ui::TextAlignment::natural;
        ui::TextAttributes attributes;
        attributes.paragraphStyle = paragraph;
        composed->append(ui::AttributedString(*s.detailText, attributes));
    } else if (hasAttributedDetail) {
        composed = *s.attributedDetailText;
    } else if (hasDetail) {
        composed = ui::AttributedString(*s.detailText);
    } else if (hasText) {
        composed = ui::AttributedString(*s.text);
    }
    // Assigned even when nothing was composed, so that a step without texts clears what the
    // previous step left in the label.
    label->setAttributedText(composed);

    tintColorDidChange();
    // The label's text and the images feed into the centring check and the height constants, which
    // are worked out again in the constraint pass.
    setNeedsUpdateConstraints();
}

// Reached through the base class's constraint pass, setter and window change. The height
// constraint is null until a step with a sized image is set, and a main image view without an
// original image brings the cap down to 0.
void PLQInstructionStepView::updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window) {
    PLQVerticalContainerView::updateConstraintConstantsForWindow(window);
    if (imageContainerHeightConstraint_) {
        imageContainerHeightConstraint_->setConstant(
            instructionImageView_ && instructionImageView_->originalImage() ? PLQGetMetricForWindow(18, window) : 0);
    }
}

} // namespace pollaris
