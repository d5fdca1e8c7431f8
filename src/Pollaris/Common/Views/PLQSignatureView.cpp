/*
 * Captures a handwritten signature as a list of Bézier paths. The recogniser lets one finger
 * through and passes its touches to the view, which grows a current path, moves finished pieces
 * into pathArray_ and redraws the area that changed. Since a path has a single line width, a
 * stroke of varying width becomes several paths. After the finger lifts, a timer may report that
 * signing has paused; another stroke stops it. At the end the stored paths become an image and a
 * list of strokes for the signature result.
 */
#include "Pollaris/Common/Views/PLQSignatureView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Session/SignatureResult.h"
#include "foundation/Array.h"
#include "ui/BezierPathValue.h"
#include "foundation/Boxed.h"
#include "ui/GestureRecognizers.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace pollaris {

namespace {

constexpr int signatureHeightMetric = 32;

} // namespace

// --- Recogniser

void PLQSignatureGestureRecognizer::invalidateEndEditingTimer() {
    if (endEditingTimer_) {
        endEditingTimer_->invalidate();
        endEditingTimer_.reset();
    }
}

// Keeps the order of the touches and leaves out those refused in touchesBegan, so a refused finger
// stays refused until reset.
ui::TouchSet PLQSignatureGestureRecognizer::admitted(const ui::TouchSet& touches) const {
    ui::TouchSet result;
    std::ranges::copy_if(touches, std::back_inserter(result), [this](const ui::TouchPtr& touch) {
        return std::ranges::find(ignored_, touch) == ignored_.end();
    });
    return result;
}

void PLQSignatureGestureRecognizer::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // This happens before the finger is judged, so even one that is then refused stops the
    // countdown.
    invalidateEndEditingTimer();
    // The tracked touches include the new ones: a finger added to one already down is a second finger.
    if (touches.size() < 2 && admitted(trackedTouches()).size() < 2) {
        setState(State::began);
        if (auto delegate = eventDelegate()) {
            delegate->gestureTouchesBegan(touches, event);
        }
    } else {
        ignored_.insert(ignored_.end(), touches.begin(), touches.end());
    }
}

void PLQSignatureGestureRecognizer::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    auto mine = admitted(touches);
    // Movement of refused fingers alone ends here and leaves a running countdown untouched.
    if (mine.empty()) {
        return;
    }
    invalidateEndEditingTimer();
    if (auto delegate = eventDelegate()) {
        delegate->gestureTouchesMoved(mine, event);
    }
}

void PLQSignatureGestureRecognizer::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    auto mine = admitted(touches);
    if (mine.empty()) {
        return;
    }
    setState(State::ended);
    if (auto delegate = eventDelegate()) {
        delegate->gestureTouchesEnded(mine, event);
    }
    // Any earlier timer is dropped before a new one is made, so at most one is pending.
    invalidateEndEditingTimer();
    if (!timesEndOfEditing_) {
        return;
    }
    // The timer holds the delegate weakly, so a waiting countdown does not keep the pad alive.
    std::weak_ptr<PLQSignatureGestureRecognizerDelegate> weak = eventDelegate_;
    endEditingTimer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(endEditingInterval), false, [weak] {
        if (auto delegate = weak.lock()) {
            delegate->gestureTouchesHaveEndedWithTimeInterval();
        }
    });
}

void PLQSignatureGestureRecognizer::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    if (admitted(touches).empty()) {
        return;
    }
    // A gesture that has begun can only be cancelled; the platform announces that as its failure.
    setState(state() == State::possible ? State::failed : State::cancelled);
}

// Refusals last for one gesture only; the list has to be empty before the next.
void PLQSignatureGestureRecognizer::reset() {
    ignored_.clear();
}

// Answering true makes the other recogniser wait for this one to fail, so a pan or swipe, such as
// scrolling the page, does not take over a stroke.
bool PLQSignatureGestureRecognizer::shouldBeRequiredToFail(ui::GestureRecognizer& other) {
    return dynamic_cast<ui::PanGestureRecognizer*>(&other) != nullptr ||
           dynamic_cast<ui::SwipeGestureRecognizer*>(&other) != nullptr;
}

// --- Pad

std::shared_ptr<PLQSignatureView> PLQSignatureView::create() {
    auto view = std::make_shared<PLQSignatureView>(true);
    view->commonInit();
    return view;
}

std::shared_ptr<PLQSignatureView> PLQSignatureView::createWithoutDefaultWidth() {
    auto view = std::make_shared<PLQSignatureView>(false);
    view->commonInit();
    return view;
}

PLQSignatureView::PLQSignatureView(bool setWidth)
    : setWidth_(setWidth), background_(*this, "backgroundColor", ui::Color::secondarySystemGroupedBackground(),
                                       [this](const ui::Color& color) { View::setBackgroundColor(color); }) {}

PLQSignatureView::~PLQSignatureView() {
    // The recogniser is null if commonInit never ran.
    if (recognizer_) {
        recognizer_->invalidateEndEditingTimer();
    }
}

// Runs after construction, not in the constructor, because shared_from_this needs a shared pointer
// that already owns the view.
void PLQSignatureView::commonInit() {
    static std::once_flag classSetUp;
    std::call_once(classSetUp, [] {
        // A class-wide default that was set earlier is respected; this one only fills the gap,
        // once per process.
        if (!ui::AppearanceDefaults::has(staticClass(), "backgroundColor")) {
            ui::AppearanceDefaults::set(staticClass(), "backgroundColor",
                                        ui::Color::secondarySystemGroupedBackground());
        }
    });
    View::setBackgroundColor(background_.value());
    lineWidth_ = 1.0;
    lineWidthVariation_ = 3.0;
    layer()->setBorderWidth(1.0);
    layer()->setBorderColor(ui::Color::separator());
    layer()->setCornerRadius(10.0);
    setClipsToBounds(true);
    if (!recognizer_) {
        recognizer_ = std::make_shared<PLQSignatureGestureRecognizer>();
        recognizer_->setEventDelegate(std::static_pointer_cast<PLQSignatureView>(shared_from_this()));
        addGestureRecognizer(recognizer_);
    }
    // The zero is a placeholder; updateSizeConstraints puts in the real sizes before the
    // constraints are activated.
    heightConstraint_ = heightAnchor().constraintEqualToConstant(0);
    std::vector<ui::LayoutConstraintPtr> sizes{heightConstraint_};
    if (setWidth_) {
        widthConstraint_ = widthAnchor().constraintGreaterThanOrEqualToConstant(0);
        // The width comes from the window, but a column beside a sidebar can be narrower: the column wins.
        widthConstraint_->setPriority(ui::LayoutPriority::required - 1);
        sizes.push_back(widthConstraint_);
    }
    updateSizeConstraints(window());
    ui::LayoutConstraint::activate(sizes);
}

ui::Color PLQSignatureView::lineColor() {
    if (!lineColor_) {
        lineColor_ = ui::Color::label();
    }
    return *lineColor_;
}

void PLQSignatureView::setEnabled(bool enabled) {
    enabled_ = enabled;
    setUserInteractionEnabled(enabled);
}

void PLQSignatureView::setSignaturePath(const std::optional<std::vector<std::shared_ptr<ui::BezierPath>>>& paths) {
    // None leaves the present signature alone, while an empty list removes the stored strokes. The
    // list is copied, but the path objects are shared with the caller.
    if (!paths) {
        return;
    }
    pathArray_ = *paths;
    setNeedsDisplay();
}

std::shared_ptr<ui::Image> PLQSignatureView::signatureImage() const {
    // The image is always stroked in black, whatever lineColor is, and holds only stored paths,
    // not a piece still being drawn.
    return PLQStrokeTracker::image(pathArray_, bounds().size, ui::Color::black());
}

void PLQSignatureView::clear() {
    if (pathArray_.empty()) {
        return;
    }
    // After a stroke ends, the current path is still the last stored one, and draw strokes it
    // separately. Emptying the list alone would leave that piece visible, so it is replaced with a
    // fresh path.
    if (currentPath_) {
        currentPath_ = PLQStrokeTracker::makePath(lineWidth_);
    }
    pathArray_.clear();
    setNeedsDisplay(bounds());
}

void PLQSignatureView::cancelAutoScrollTimer() {
    recognizer_->invalidateEndEditingTimer();
}

bool PLQSignatureView::forceTouchAvailable() const {
    return PLQStrokeTracker::forceTouchAvailable(*this);
}

void PLQSignatureView::resetForceTouchAvailabilityForTesting() {
    PLQStrokeTracker::resetForceTouchAvailabilityForTesting();
}

void PLQSignatureView::gestureTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (touches.empty()) {
        return;
    }
    const auto& touch = *touches.front();
    currentPath_ = PLQStrokeTracker::makePath(lineWidth_);
    setNeedsDisplay();
    // The stroke state takes the touch first, because the dot is placed at its current point.
    stroke_.begin(touch, shared_from_this(), forceTouchAvailable(), touch.timestamp());
    PLQStrokeTracker::addDot(*currentPath_, stroke_.currentPoint);
    // The same touch then goes through the move handling, so starting and continuing a stroke
    // share one route.
    gestureTouchesMoved(touches, event);
}

void PLQSignatureView::gestureTouchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    if (touches.empty() || !currentPath_) {
        return;
    }
    const auto& touch = *touches.front();
    auto self = shared_from_this();
    auto proposed = stroke_.proposedWidth(touch, touch.location(self), event.timestamp(), forceTouchAvailable(),
                                          lineWidth_, lineWidthVariation_);
    // Without a proposed width, this event adds nothing to the path.
    if (!proposed) {
        return;
    }
    // A change of width closes the current piece and opens another. The new piece starts at the
    // midpoint of the last two points, and this must happen before smooth takes in the new touch,
    // so that it joins the old piece without a gap.
    if (auto next = PLQStrokeTracker::steppedWidth(currentPath_->lineWidth, *proposed)) {
        commitCurrentPath();
        currentPath_ = PLQStrokeTracker::makePath(*next);
        currentPath_->moveTo(PLQStrokeTracker::midpoint(stroke_.currentPoint, stroke_.previousPoint1));
    }
    setNeedsDisplay(stroke_.smooth(*currentPath_, touch, self).dirty);
}

void PLQSignatureView::gestureTouchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches;
    (void)event;
    commitCurrentPath();
}

void PLQSignatureView::gestureTouchesHaveEndedWithTimeInterval() {
    if (auto d = delegate()) {
        d->signatureViewDidEndEditingWithTimeInterval();
    }
}

void PLQSignatureView::commitCurrentPath() {
    if (!currentPath_) {
        return;
    }
    ui::Rect box = currentPath_->bounds();
    // Only a box empty in both directions is dropped, as for a path that has just been moved to
    // its start. A straight horizontal line has no height but does have width, so it is kept.
    if (box.size.width == 0 && box.size.height == 0) {
        return;
    }
    pathArray_.push_back(currentPath_);
    // The delegate hears of each stored piece, not each stroke: a stroke whose width changes twice
    // can report three edits.
    if (auto d = delegate()) {
        d->signatureViewDidEditImage(*this);
    }
}

void PLQSignatureView::setBackgroundColor(std::optional<ui::Color> color) {
    // None clears the colour of the view itself, while background_ keeps the last colour it was
    // given.
    if (color) {
        background_.set(*color);
    }
    View::setBackgroundColor(std::move(color));
}

void PLQSignatureView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    // Only the part being redrawn is filled, but the paths are all stroked again over it, with the
    // unfinished piece last.
    if (auto background = backgroundColor()) {
        context.setFillColor(*background);
        context.fill(rect);
    }
    context.setStrokeColor(lineColor());
    for (const auto& path : pathArray_) {
        context.stroke(*path);
    }
    if (currentPath_) {
        context.stroke(*currentPath_);
    }
}

void PLQSignatureView::boundsDidChange(const ui::Rect& oldBounds) {
    View::boundsDidChange(oldBounds);
    // A change of position alone needs no new drawing.
    if (oldBounds.size != bounds().size) {
        setNeedsDisplay();
    }
}

void PLQSignatureView::updateSizeConstraints(const std::shared_ptr<ui::View>& window) {
    // Either constraint can be missing: both before commonInit has made them, and the width for a
    // pad created without a default width.
    if (heightConstraint_) {
        heightConstraint_->setConstant(PLQGetMetricForWindow(signatureHeightMetric, window));
    }
    if (widthConstraint_) {
        widthConstraint_->setConstant(PLQWidthForSignatureView(window));
    }
}

void PLQSignatureView::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    View::willMoveToWindow(newWindow);
    // The new window is passed on because window() does not return it until the move is done.
    updateSizeConstraints(newWindow);
}

void PLQSignatureView::updateConstraints() {
    // The sizes are renewed before the base class runs its own update.
    updateSizeConstraints(window());
    View::updateConstraints();
}

std::optional<std::string> PLQSignatureView::defaultAccessibilityLabel() const {
    return PLQLocalizedString("AX_SIGNVIEW_LABEL");
}

std::optional<std::string> PLQSignatureView::defaultAccessibilityValue() const {
    // The value is worked out on each request, so it follows signing and clearing.
    return PLQLocalizedString(signatureExists() ? "AX_SIGNVIEW_SIGNED" : "AX_SIGNVIEW_UNSIGNED");
}

std::optional<std::string> PLQSignatureView::accessibilityHint() const {
    // A hint set on the view itself wins over the default text.
    if (auto own = View::accessibilityHint()) {
        return own;
    }
    return PLQLocalizedString("AX_SIGNVIEW_HINT");
}

ui::AccessibilityTraits PLQSignatureView::defaultAccessibilityTraits() const {
    // This trait lets touches reach the pad directly while a screen reader is on, which drawing
    // needs.
    return View::defaultAccessibilityTraits() | ui::AccessibilityTraits::allowsDirectInteraction;
}

std::shared_ptr<brivant::SignatureResult> PLQSignatureResultFromView(const PLQSignatureView& signatureView,
                                                                     fnd::FileManager& fileManager) {
    // Without a signature the result is null, so callers have to test it.
    if (!signatureView.signatureExists()) {
        return nullptr;
    }
    // The strokes are boxed in the order they were drawn and go into the result beside the image.
    auto strokes = fnd::Array::make();
    for (const auto& path : signatureView.signaturePath()) {
        strokes->addObject(fnd::box(path));
    }
    return brivant::SignatureResult::create(*signatureView.signatureImage(), *strokes, fileManager);
}

} // namespace pollaris
