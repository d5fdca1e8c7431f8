/*
 * Implements the view tree together with the geometry, appearance, hit testing, constraints and
 * gestures that hang on it. Each view owns a layer that stores its bounds, position and transform,
 * and moves in the tree change the subviews and the sublayers in step. Geometry setters pass the
 * old values to geometryChanged(), which asks for layout, resizes autoresized subviews and marks
 * the layout engine. Tint and traits are looked up through the superviews, so code that can change
 * them takes a snapshot of the subtree first and tells the views afterwards what differs.
 */
#include "ui/View.h"

#include "ui/GestureRecognizer.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/LayoutEngine.h"
#include "ui/MainThread.h"
#include "ui/TypeName.h"
#include "ui/ViewController.h"

#include <algorithm>
#include <typeinfo>

namespace ui {

namespace {

void forEachInSubtree(View& view, const std::function<void(View&)>& action) {
    action(view);
    // The list is copied after the action has run, so the walk sees subviews the action added and
    // is not upset by later changes to the view's own list.
    auto subviews = view.subviews();
    for (const auto& subview : subviews) {
        forEachInSubtree(*subview, action);
    }
}

// What a view showed before a move or a change, to tell it afterwards what changed.
struct Appearance {
    // Owned, so that a view dropped by an earlier callback still exists when its own turn to be
    // told comes.
    std::shared_ptr<View> view;
    Color tint;
    TraitCollection traits;
};

// Records the root and its descendants, each view before its subviews, which is also the order
// tellChanges() calls them in. It has to run before the change, since tint and traits are computed
// from the superviews and cannot be recovered later.
std::vector<Appearance> snapshot(View& root) {
    std::vector<Appearance> result;
    forEachInSubtree(root, [&](View& v) {
        result.push_back({v.shared_from_this(), v.tintColor(), v.traitCollection()});
    });
    return result;
}

// Tells each view what it shows differently now (every view its tint when the subtree entered a window).
void tellChanges(const std::vector<Appearance>& before, bool enteredWindow) {
    for (const Appearance& was : before) {
        if (enteredWindow || !(was.view->tintColor() == was.tint)) {
            was.view->tintColorDidChange();
        }
        if (!(was.view->traitCollection() == was.traits)) {
            was.view->traitCollectionDidChange(was.traits);
            // The screen whose view this is hears of it too (one configured before it was in a window).
            if (auto screen = std::dynamic_pointer_cast<ViewController>(was.view->owningViewController())) {
                screen->tellTraitChanges();
            }
        }
    }
}

// Each flexible part takes space in proportion to its old size. When the flexible parts add up to
// nothing there is no proportion to keep, so they share evenly: two of them take 1/2 each. The
// count must be at least one, which the early return in autoresizeAxis() ensures.
double flexibleShare(double part, double flexibleTotal, int flexibleCount) {
    return flexibleTotal > 0 ? part / flexibleTotal : 1.0 / flexibleCount;
}

// One axis of autoresizing: the new origin and length.
std::pair<double, double> autoresizeAxis(double origin, double length, double oldSize, double newSize, bool flexNear,
                                         bool flexLength, bool flexFar) {
    double near = origin, far = oldSize - origin - length;
    if (!flexNear && !flexLength && !flexFar) {
        return {origin, length};
    }
    // Fixed parts keep their size and the flexible ones divide what remains. With origin 20,
    // length 60 and old size 100 the far margin is 20; if near and length are flexible and the new
    // size is 180, fixed is 20, available is 160, and the result is 160 * 20/80 = 40 and 160 *
    // 60/80 = 120.
    double fixed = (flexNear ? 0 : near) + (flexLength ? 0 : length) + (flexFar ? 0 : far);
    double flexibleTotal = (flexNear ? near : 0) + (flexLength ? length : 0) + (flexFar ? far : 0);
    int flexibleCount = int(flexNear) + int(flexLength) + int(flexFar);
    double available = newSize - fixed;
    double newNear = flexNear ? available * flexibleShare(near, flexibleTotal, flexibleCount) : near;
    double newLength = flexLength ? available * flexibleShare(length, flexibleTotal, flexibleCount) : length;
    return {newNear, newLength};
}

} // namespace

Rect autoresizedFrame(const Rect& frame, AutoresizingMask mask, Size oldSize, Size newSize) {
    using M = AutoresizingMask;
    auto [x, w] = autoresizeAxis(frame.origin.x, frame.size.width, oldSize.width, newSize.width,
                                 contains(mask, M::flexibleLeftMargin), contains(mask, M::flexibleWidth),
                                 contains(mask, M::flexibleRightMargin));
    auto [y, h] = autoresizeAxis(frame.origin.y, frame.size.height, oldSize.height, newSize.height,
                                 contains(mask, M::flexibleTopMargin), contains(mask, M::flexibleHeight),
                                 contains(mask, M::flexibleBottomMargin));
    return Rect(x, y, w, h);
}

std::shared_ptr<View> View::create(const Rect& frame) {
    requireMainThread();
    return std::make_shared<View>(frame);
}

View::View() : layer_(Layer::create()) {
    layer_->view_ = this;
}

View::View(const Rect& frame) : View() {
    // A frame with negative width or height is normalised first. The layer stores a centre, not an
    // origin: frame (10, 20, 100, 40) becomes bounds (0, 0, 100, 40) and position (60, 40).
    Rect f = frame.standardized();
    layer_->bounds_ = Rect(0, 0, f.width(), f.height());
    layer_->position_ = {f.midX(), f.midY()};
}

View::~View() {
    // The layer is shared and may outlive the view, so its raw back pointer has to be cleared
    // here.
    layer_->view_ = nullptr;
    for (const auto& subview : subviews_) {
        subview->superview_.reset();
    }
}

std::weak_ptr<LayoutItem> View::weakItem() const {
    requireMainThread();
    return std::const_pointer_cast<View>(shared_from_this());
}

std::string View::typeName() const {
    requireMainThread();
    // typeid on the object gives its dynamic type, so a subclass goes by its own name without
    // overriding anything.
    return unqualifiedTypeName(typeid(*this));
}

std::string View::layoutName() const {
    requireMainThread();
    return accessibilityIdentifier_.empty() ? typeName() : typeName() + "'" + accessibilityIdentifier_ + "'";
}

// --- The tree

View* View::root() {
    requireMainThread();
    View* view = this;
    while (auto super = view->superview_.lock()) {
        view = super.get();
    }
    return view;
}

// Climbs from this view to the nearest one that lays out alone, itself included, or to the top of
// the tree when there is none.
View* View::engineRoot() {
    requireMainThread();
    View* view = this;
    while (!view->laysOutAlone()) {
        auto super = view->superview_.lock();
        if (!super) {
            break;
        }
        view = super.get();
    }
    return view;
}

std::shared_ptr<View> View::window() const {
    requireMainThread();
    // The search starts at the view itself, so a window answers itself, and a view in a tree
    // without a window gets null.
    for (auto view = std::const_pointer_cast<View>(shared_from_this()); view; view = view->superview()) {
        if (view->isWindow()) {
            return view;
        }
    }
    return nullptr;
}

// A view counts as its own descendant. The constraint checks rely on this: a constraint on the
// leaving view itself must match as well as one on a view inside it.
bool View::isDescendantOf(const View& view) const {
    requireMainThread();
    for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
        if (v == &view) {
            return true;
        }
    }
    return false;
}

// Tests this view first and then each subview's whole subtree from back to front, so among equal
// tags the first one met wins.
std::shared_ptr<View> View::viewWithTag(int tag) {
    requireMainThread();
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    requireMainThread();
    insertSubviewAt(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    requireMainThread();
    insertSubviewAt(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    requireMainThread();
    if (!view || view == sibling) {
        return;
    }
    // A view already here is moved to the end first, so that its old slot no longer shifts the
    // sibling's index. Putting A above B in [A, B, C] gives [B, C, A], B is at 0, the target is 1,
    // and the outcome is [B, A, C].
    if (view->superview().get() == this) {
        std::erase(subviews_, view);
        subviews_.push_back(view); // parked on top while the sibling's index is read
    }
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview here puts the view on top.
    std::size_t index = it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1;
    insertSubviewAt(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    requireMainThread();
    if (!view || view == sibling) {
        return;
    }
    if (view->superview().get() == this) {
        std::erase(subviews_, view);
        subviews_.push_back(view);
    }
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // Taking the sibling's own index pushes the sibling up by one. An unknown sibling sends the
    // view to the bottom, unlike insertSubviewAbove(), which then puts it on top.
    std::size_t index = it == subviews_.end() ? 0 : std::size_t(it - subviews_.begin());
    insertSubviewAt(view, index);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    requireMainThread();
    if (view && view->superview().get() == this) {
        insertSubviewAt(view, subviews_.size());
    }
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    requireMainThread();
    if (view && view->superview().get() == this) {
        insertSubviewAt(view, 0);
    }
}

// The one place where a view enters a subview list. A view that is already here is only reordered;
// otherwise it is told, taken out of its old superview, placed here and told again. An index past
// the end means on top.
void View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
    requireMainThread();
    if (!view || view.get() == this) {
        return;
    }
    // If this view lies inside the one being added, adding it would close a loop, and the walks up
    // the superviews would never end.
    if (isDescendantOf(*view)) {
        reportLayoutDiagnostic("Cannot add " + view->layoutName() + " inside itself");
        return;
    }
    // Keeps this view alive through the callbacks below, which may drop its other owners.
    auto self = shared_from_this();
    // The layer of the subview that will sit above it, or none when it goes on top.
    auto place = [&](std::size_t at) {
        at = std::min(at, subviews_.size());
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(at), view);
        view->layer_->removeFromSuperlayer();
        if (at + 1 < subviews_.size()) {
            const auto& above = subviews_[at + 1]->layer_;
            // The position is looked up among the sublayers instead of being reused from
            // subviews_, so a sublayer that belongs to no view does not shift the result.
            auto it = std::find(layer_->sublayers_.begin(), layer_->sublayers_.end(), above);
            layer_->insertAt(view->layer_, std::size_t(it - layer_->sublayers_.begin()));
        } else {
            layer_->insertAt(view->layer_, layer_->sublayers_.size());
        }
    };
    // Reordering within the same superview changes neither window nor inherited tint or traits, so
    // no move callbacks are sent.
    if (view->superview().get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        auto current = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // The index was counted with the view still in the list, so it drops by one when the view
        // stood before it. Moving A to index 2 in [A, B, C] becomes place(1) in [B, C] and gives
        // [B, A, C], still just below C.
        place(current < index ? index - 1 : index);
        setNeedsLayout();
        return;
    }

    // Both windows and the appearance are read before anything moves, since all of them are found
    // through superview_.
    auto oldWindow = view->window();
    auto newWindow = window();
    auto before = snapshot(*view);
    view->willMoveToSuperview(self);
    if (oldWindow != newWindow) {
        forEachInSubtree(*view, [&](View& v) { v.willMoveToWindow(newWindow); });
    }
    // A view solved on its own is no part of its superview's solve, coming or going.
    const bool alone = view->laysOutAloneWhenPlaced();
    // The old superview is left by hand and not through removeFromSuperview(), so the view hears
    // of one move from superview to superview with no step through null in between.
    if (auto old = view->superview()) {
        old->willRemoveSubview(view);
        // This looks at the old superview and everything above it, so a constraint held by an
        // ancestor that both superviews share is switched off too.
        old->detachConstraintsLeaving(*view);
        std::erase(old->subviews_, view);
        view->layer_->removeFromSuperlayer();
        if (!alone) {
            old->markEngineDirty();
        }
        old->setNeedsLayout();
    }
    if (!alone) {
        // A view that was the top of its own tree may have its own engine; from now on it is
        // solved with its new superview.
        view->engine_.reset();
    }
    place(index);
    // From here on the lookups through superview_ see the new place, so the callbacks below find
    // the new window, tint and traits. The views hear of the window before the view hears of its
    // superview.
    view->superview_ = self;
    if (oldWindow != newWindow) {
        forEachInSubtree(*view, [&](View& v) { v.didMoveToWindow(); });
    }
    // Entering a window makes every view in the subtree hear of its tint even if it is unchanged;
    // a move inside one window or out of it reports differences only.
    tellChanges(before, newWindow && oldWindow != newWindow);
    view->didMoveToSuperview();
    didAddSubview(view);
    // The engine to mark is the one that solves the view: its own when it lays out alone,
    // otherwise the one this view belongs to.
    if (alone) {
        view->markEngineDirty();
    } else {
        markEngineDirty();
    }
    setNeedsLayout();
    view->setNeedsLayout();
}

void View::removeFromSuperview() {
    requireMainThread();
    auto super = superview();
    if (!super) {
        return;
    }
    // The superview's list may hold the last owner of this view, so it is kept alive until the
    // method ends.
    auto self = shared_from_this();
    auto oldWindow = window();
    auto before = snapshot(*this);
    super->willRemoveSubview(self);
    willMoveToSuperview(nullptr);
    if (oldWindow) {
        forEachInSubtree(*this, [&](View& v) { v.willMoveToWindow(nullptr); });
    }
    super->detachConstraintsLeaving(*this);
    // Asked while the view still has its superview, whose engine loses a part only if the view was
    // solved with it.
    if (!laysOutAlone()) {
        super->markEngineDirty();
    }
    std::erase(super->subviews_, self);
    layer_->removeFromSuperlayer();
    superview_.reset();
    if (oldWindow) {
        forEachInSubtree(*this, [&](View& v) { v.didMoveToWindow(); });
    }
    tellChanges(before, false);
    didMoveToSuperview();
    super->setNeedsLayout();
    // The view is now the top of its own tree and has to be solved afresh as such.
    markEngineDirty();
}

// Switches off the constraints held here or above that touch the leaving view or anything inside
// it. Constraints held inside the leaving subtree are not looked at, so they move along with it.
void View::detachConstraintsLeaving(View& leaving) {
    requireMainThread();
    auto inside = [&](const std::shared_ptr<LayoutItem>& item) {
        // A missing item does not count as inside, so a constraint with one item is judged by that
        // item alone.
        View* v = item ? item->layoutView() : nullptr;
        return v != nullptr && v->isDescendantOf(leaving);
    };
    for (View* holder = this; holder != nullptr; holder = holder->superview_.lock().get()) {
        // Walks a copy, because switching a constraint off may take it out of constraints_.
        auto held = holder->constraints_;
        for (const auto& constraint : held) {
            if (inside(constraint->firstItem()) || inside(constraint->secondItem())) {
                constraint->setActive(false);
            }
        }
    }
}

// --- Geometry

Rect View::frame() const {
    requireMainThread();
    return layer_->frame();
}

void View::setFrame(const Rect& frame) {
    requireMainThread();
    Rect f = frame.standardized();
    Rect oldBounds = layer_->bounds_, oldFrame = layer_->frame();
    Point newCenter{f.midX(), f.midY()};
    // Setting the same frame again does nothing at all, so layout code may do it on every pass
    // without asking for another one.
    if (oldBounds.size == f.size && layer_->position_ == newCenter) {
        return;
    }
    // The old values are noted before they are overwritten, and the bounds only when the size
    // differs, so a plain move notes a position and nothing else.
    noteAnimatedChange("position", layer_->position_);
    if (oldBounds.size != f.size) {
        noteAnimatedChange("bounds", oldBounds);
    }
    // Only the size is written. The origin of the bounds, which says what part of the content
    // shows, stays as it was.
    layer_->bounds_.size = f.size;
    layer_->position_ = newCenter;
    geometryChanged(oldBounds, oldFrame);
}

Rect View::bounds() const {
    requireMainThread();
    return layer_->bounds_;
}

void View::setBounds(const Rect& bounds) {
    requireMainThread();
    if (bounds == layer_->bounds_) {
        return;
    }
    // The hook runs before the old values are read, so they are still right if it changes the
    // geometry itself.
    boundsWillChange(bounds);
    Rect oldBounds = layer_->bounds_, oldFrame = layer_->frame();
    noteAnimatedChange("bounds", oldBounds);
    // The position stays, so the view grows or shrinks around its anchor point: with a centred
    // anchor and no transform, going from 100 to 140 wide moves the left edge 20 to the left.
    layer_->bounds_ = bounds;
    geometryChanged(oldBounds, oldFrame);
}

Point View::center() const {
    requireMainThread();
    return layer_->position_;
}

void View::setCenter(Point center) {
    requireMainThread();
    if (center == layer_->position_) {
        return;
    }
    Rect oldBounds = layer_->bounds_, oldFrame = layer_->frame();
    noteAnimatedChange("position", layer_->position_);
    layer_->position_ = center;
    geometryChanged(oldBounds, oldFrame);
}

AffineTransform View::transform() const {
    requireMainThread();
    return layer_->transform_;
}

void View::setTransform(const AffineTransform& transform) {
    requireMainThread();
    if (transform == layer_->transform_) {
        return;
    }
    Rect oldBounds = layer_->bounds_, oldFrame = layer_->frame();
    noteAnimatedChange("transform", layer_->transform_);
    layer_->transform_ = transform;
    // A transform leaves the bounds alone, so geometryChanged() asks for no layout here and sends
    // no bounds callback; only the changed frame can mark the engine.
    geometryChanged(oldBounds, oldFrame);
}

// Writes a solved frame much as setFrame() does, without normalising it. For a view with a
// superview that does not translate its mask, geometryChanged() then leaves the engine unmarked,
// so placing it does not call for another solve.
void View::placeFromEngine(const Rect& frame) {
    requireMainThread();
    Point newCenter{frame.midX(), frame.midY()};
    Rect oldBounds = layer_->bounds_, oldFrame = layer_->frame();
    if (oldBounds.size == frame.size && layer_->position_ == newCenter) {
        return;
    }
    noteAnimatedChange("position", layer_->position_);
    if (oldBounds.size != frame.size) {
        noteAnimatedChange("bounds", oldBounds);
    }
    layer_->bounds_.size = frame.size;
    layer_->position_ = newCenter;
    geometryChanged(oldBounds, oldFrame);
}

void View::layerGeometryChanged(const Rect& oldBounds, const Rect& oldFrame) {
    requireMainThread();
    geometryChanged(oldBounds, oldFrame);
}

// Common end of the geometry setters, called with the values from before the change. Size, frame
// and bounds are compared separately because each has its own consequences.
void View::geometryChanged(const Rect& oldBounds, const Rect& oldFrame) {
    requireMainThread();
    Rect newBounds = layer_->bounds_;
    // Only a change of size asks for layout; moving the origin of the bounds, as scrolling does,
    // leaves the subviews where they are.
    if (oldBounds.size != newBounds.size) {
        setNeedsLayout();
        if (contentMode_ == ContentMode::redraw) {
            setNeedsDisplay();
        }
        if (autoresizesSubviews_) {
            // Copied because resizing a subview can run code that changes the list. Each
            // setFrame() comes back to geometryChanged() for that subview, which carries the
            // resizing down the tree.
            auto subviews = subviews_;
            for (const auto& subview : subviews) {
                if (subview->translatesMask_ && subview->autoresizingMask_ != AutoresizingMask::none) {
                    subview->setFrame(
                        autoresizedFrame(subview->frame(), subview->autoresizingMask_, oldBounds.size, newBounds.size));
                }
            }
        }
    }
    // The frame feeds the engine only for a view that translates its mask or has no superview. For
    // the others it is a result, and marking the engine would ask for a solve because of a solve.
    if (oldFrame != layer_->frame() && (translatesMask_ || superview_.expired())) {
        markEngineDirty();
    }
    // Comes last, so the hook finds the subviews already resized.
    if (oldBounds != newBounds) {
        boundsDidChange(oldBounds);
    }
}

// --- Appearance

bool View::isHidden() const {
    requireMainThread();
    return layer_->hidden_;
}

void View::setHidden(bool hidden) {
    requireMainThread();
    if (hidden == layer_->hidden_) {
        return;
    }
    layer_->hidden_ = hidden;
    // The superview is told because its arrangement of subviews may depend on which of them are
    // hidden.
    if (auto super = superview()) {
        super->subviewLayoutPropertiesDidChange(*this);
    }
}

double View::alpha() const {
    requireMainThread();
    return layer_->opacity_;
}

void View::setAlpha(double alpha) {
    requireMainThread();
    if (alpha == layer_->opacity_) {
        return;
    }
    noteAnimatedChange("opacity", layer_->opacity_);
    layer_->opacity_ = alpha;
}

bool View::isOpaque() const {
    requireMainThread();
    return layer_->opaque_;
}

void View::setOpaque(bool opaque) {
    requireMainThread();
    layer_->opaque_ = opaque;
}

void View::setBackgroundColor(std::optional<Color> color) {
    requireMainThread();
    // No colour is noted as the clear colour, so an animation has a start value even when none was
    // set.
    noteAnimatedChange("backgroundColor", backgroundColor_.value_or(Color::clear()));
    backgroundColor_ = color;
    layer_->backgroundColor_ = std::move(color);
}

Color View::tintColor() const {
    requireMainThread();
    // The nearest view with its own tint decides, starting with this one; with none up to the top,
    // system blue is used.
    for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
        if (v->tintColor_) {
            return *v->tintColor_;
        }
    }
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) {
    requireMainThread();
    // The snapshot covers the whole subtree because the tint is inherited. A descendant with its
    // own tint sees no difference and is not told.
    auto before = snapshot(*this);
    tintColor_ = std::move(color);
    tellChanges(before, false);
}

bool View::clipsToBounds() const {
    requireMainThread();
    return layer_->masksToBounds_;
}

void View::setClipsToBounds(bool clips) {
    requireMainThread();
    layer_->masksToBounds_ = clips;
}

void View::setContentMode(ContentMode mode) {
    requireMainThread();
    contentMode_ = mode;
    switch (mode) {
    case ContentMode::scaleAspectFit:
        layer_->contentsGravity_ = ContentsGravity::resizeAspect;
        break;
    case ContentMode::scaleAspectFill:
        layer_->contentsGravity_ = ContentsGravity::resizeAspectFill;
        break;
    case ContentMode::center:
    case ContentMode::redraw:
        // Redraw stretches the contents as the default does; the redrawing itself is asked for in
        // geometryChanged() when the size changes.
        layer_->contentsGravity_ = mode == ContentMode::center ? ContentsGravity::center : ContentsGravity::resize;
        break;
    case ContentMode::top:
        layer_->contentsGravity_ = ContentsGravity::top;
        break;
    case ContentMode::bottom:
        layer_->contentsGravity_ = ContentsGravity::bottom;
        break;
    case ContentMode::left:
        layer_->contentsGravity_ = ContentsGravity::left;
        break;
    case ContentMode::right:
        layer_->contentsGravity_ = ContentsGravity::right;
        break;
    default:
        layer_->contentsGravity_ = ContentsGravity::resize;
        break;
    }
}

// Walks up to the nearest override of the traits, or to the process-wide ones if there is none,
// and lays the level on top. A view with level elevated inside one whose traits are dark and base
// gets dark and elevated.
TraitCollection View::traitCollection() const {
    requireMainThread();
    // The nearest level override counts, under whatever traits come from further up.
    std::optional<UserInterfaceLevel> level;
    for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
        // Keeps the first level found. It is read before the traits of the same view, so a view's
        // own level override also wins over the level in its own traits.
        level = level ? level : v->levelOverride_;
        if (v->overrideTraits_) {
            auto traits = *v->overrideTraits_;
            traits.userInterfaceLevel = level.value_or(traits.userInterfaceLevel);
            return traits;
        }
    }
    auto traits = TraitCollection::current();
    traits.userInterfaceLevel = level.value_or(traits.userInterfaceLevel);
    return traits;
}

void View::setUserInterfaceLevelOverride(std::optional<UserInterfaceLevel> level) {
    requireMainThread();
    if (level == levelOverride_) {
        return;
    }
    auto before = snapshot(*this);
    levelOverride_ = level;
    tellChanges(before, false);
    setNeedsLayout();
}

void View::setOverrideTraitCollection(std::optional<TraitCollection> traits) {
    requireMainThread();
    auto before = snapshot(*this);
    overrideTraits_ = std::move(traits);
    tellChanges(before, false);
    // New traits can turn the layout direction, which swaps leading and trailing, so the engine is
    // marked here, while a change of level asks for layout only.
    markEngineDirty();
    setNeedsLayout();
}

// --- Display

void View::setNeedsDisplay() {
    requireMainThread();
    setNeedsDisplay(bounds());
}

void View::setNeedsDisplay(const Rect& rect) {
    requireMainThread();
    // Requests are queued as they come, without merging or clipping, so overlapping rectangles
    // stay separate entries.
    displayRequests_.push_back(rect);
}

void View::draw(GraphicsContext& context, const Rect& rect) {
    requireMainThread();
    (void)context;
    (void)rect;
}

// --- Coordinates and hit testing

namespace {

// Takes a point from the view's bounds to its superview: relative to the anchor, through the
// transform, then out from the position. With bounds (0, 30, 100, 40), a centred anchor, position
// (60, 40) and no transform, (10, 50) becomes (-40, 0) and then (20, 40).
Point toSuperview(const View& view, Point p) {
    const Layer& layer = *view.layer();
    Rect b = layer.bounds();
    Point anchor = layer.anchorPoint();
    Point q{p.x - b.minX() - anchor.x * b.width(), p.y - b.minY() - anchor.y * b.height()};
    q = layer.affineTransform().apply(q);
    return {layer.position().x + q.x, layer.position().y + q.y};
}

// Undoes toSuperview() with the steps in reverse order, so (20, 40) in the example there comes
// back as (10, 50).
Point fromSuperview(const View& view, Point p) {
    const Layer& layer = *view.layer();
    Rect b = layer.bounds();
    Point anchor = layer.anchorPoint();
    Point q{p.x - layer.position().x, p.y - layer.position().y};
    q = layer.affineTransform().inverted().apply(q);
    return {q.x + b.minX() + anchor.x * b.width(), q.y + b.minY() + anchor.y * b.height()};
}

Point toRoot(const View& view, Point p) {
    // Stops at the view without a superview and does not apply that view's own position or
    // transform, so the result is in the root's bounds coordinates.
    for (const View* v = &view; v->superview(); v = v->superview().get()) {
        p = toSuperview(*v, p);
    }
    return p;
}

Point fromRoot(const View& view, Point p) {
    // Points have to be mapped from the root downwards while the tree can only be climbed, so the
    // path is collected first and then walked backwards.
    std::vector<const View*> chain;
    for (const View* v = &view; v->superview(); v = v->superview().get()) {
        chain.push_back(v);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = fromSuperview(**it, p);
    }
    return p;
}

// The box around a rectangle's corners, each mapped.
Rect boundingBox(const Rect& rect, const std::function<Point(Point)>& map) {
    Rect r = rect.standardized();
    // All four corners are needed because a rotation can make any of them the outermost. A square
    // of 10 turned by 45 degrees gets a box about 14.14 wide, so converting a turned rectangle
    // there and back can enlarge it.
    Point a = map({r.minX(), r.minY()}), b = map({r.maxX(), r.minY()}), c = map({r.minX(), r.maxY()}),
          d = map({r.maxX(), r.maxY()});
    double x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
    double y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

// Goes by way of the root, and a null view stands for the root itself. Both views have to be in
// the same tree, which is not checked.
Point View::convertTo(Point point, const std::shared_ptr<View>& view) const {
    requireMainThread();
    Point inRoot = toRoot(*this, point);
    return view ? fromRoot(*view, inRoot) : inRoot;
}

Point View::convertFrom(Point point, const std::shared_ptr<View>& view) const {
    requireMainThread();
    Point inRoot = view ? toRoot(*view, point) : point;
    return fromRoot(*this, inRoot);
}

Rect View::convertTo(const Rect& rect, const std::shared_ptr<View>& view) const {
    requireMainThread();
    return boundingBox(rect, [&](Point p) { return convertTo(p, view); });
}

Rect View::convertFrom(const Rect& rect, const std::shared_ptr<View>& view) const {
    requireMainThread();
    return boundingBox(rect, [&](Point p) { return convertFrom(p, view); });
}

bool View::pointInside(Point point) const {
    requireMainThread();
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(Point point) {
    requireMainThread();
    // These tests come before the subviews are asked, so a hidden, nearly transparent or disabled
    // view shuts out its whole subtree, and a subview sticking out of it is not hit there even
    // when nothing is clipped. An alpha of 0.005 fails; 0.01 passes.
    if (isHidden() || alpha() < 0.01 || !userInteractionEnabled_ || !pointInside(point)) {
        return nullptr;
    }
    auto subviews = subviews_;
    // Later subviews lie on top, so they are asked first, each with the point in its own
    // coordinates. If none takes it, the hit is this view.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuperview(**it, point))) {
            return hit;
        }
    }
    return shared_from_this();
}

// --- Margins and the safe area

EdgeInsets View::layoutMargins() const {
    requireMainThread();
    return margins_.resolved(traitCollection().layoutDirection);
}

void View::setLayoutMargins(const EdgeInsets& margins) {
    requireMainThread();
    // Margins are stored as leading and trailing, using the direction in force now: from right to
    // left, left 8 and right 16 are stored as leading 16 and trailing 8. A later change of
    // direction therefore swaps the sides.
    bool rtl = traitCollection().layoutDirection == LayoutDirection::rightToLeft;
    setDirectionalLayoutMargins(
        {margins.top, rtl ? margins.right : margins.left, margins.bottom, rtl ? margins.left : margins.right});
}

void View::setDirectionalLayoutMargins(const DirectionalEdgeInsets& margins) {
    requireMainThread();
    if (margins == margins_) {
        return;
    }
    margins_ = margins;
    setNeedsLayout();
}

void View::setPreservesSuperviewLayoutMargins(bool preserves) {
    requireMainThread();
    preservesSuperviewMargins_ = preserves;
    setNeedsLayout();
}

void View::setInsetsLayoutMarginsFromSafeArea(bool insets) {
    requireMainThread();
    insetsMarginsFromSafeArea_ = insets;
    setNeedsLayout();
}

void View::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
    requireMainThread();
    additionalSafeAreaInsets_ = insets;
    setNeedsLayout();
}

// Makes the guide at its first use and hands out the same one afterwards, so constraints made at
// different times meet on one item. It lives in its slot and not in guides_, which is why its
// owner is set here.
const std::shared_ptr<LayoutGuide>& View::ownGuide(std::shared_ptr<LayoutGuide>& slot, LayoutGuide::Kind kind,
                                                   const char* identifier) {
    requireMainThread();
    if (!slot) {
        slot = std::make_shared<LayoutGuide>(LayoutGuide::Private{}, kind);
        slot->owner_ = weak_from_this();
        slot->setIdentifier(identifier);
    }
    return slot;
}

const std::shared_ptr<LayoutGuide>& View::layoutMarginsGuide() {
    requireMainThread();
    return ownGuide(marginsGuide_, LayoutGuide::Kind::layoutMargins, "layoutMarginsGuide");
}

const std::shared_ptr<LayoutGuide>& View::safeAreaLayoutGuide() {
    requireMainThread();
    return ownGuide(safeAreaGuide_, LayoutGuide::Kind::safeArea, "safeAreaLayoutGuide");
}

// --- Autoresizing, sizes and priorities

void View::setAutoresizingMask(AutoresizingMask mask) {
    requireMainThread();
    autoresizingMask_ = mask;
    markEngineDirty();
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    requireMainThread();
    setLayoutFlag(translatesMask_, translates);
}

void View::setKeepsOwnLayoutEngine(bool keeps) {
    requireMainThread();
    setLayoutFlag(keepsOwnEngine_, keeps);
}

// Both flags decide whether the view is solved on its own: moving between its superview's engine and its own drops
// the engine it leaves.
void View::setLayoutFlag(bool& flag, bool value) {
    if (flag == value) {
        return;
    }
    // The answer is compared before and after the write, so the engine is dropped only when the
    // view really changes sides; otherwise it is kept and just marked.
    bool wasAlone = laysOutAlone();
    flag = value;
    if (wasAlone != laysOutAlone()) {
        engine_.reset();
        superview()->markEngineDirty();
    }
    markEngineDirty();
    setNeedsLayout();
}

void View::invalidateIntrinsicContentSize() {
    requireMainThread();
    // Marks the intrinsic size as out of date before the engine and the superview are told, so
    // that whoever asks next does not rely on the old one.
    intrinsicSizeValid_ = false;
    markEngineDirty();
    if (auto super = superview()) {
        super->subviewLayoutPropertiesDidChange(*this);
    }
}

Size View::sizeThatFits(Size size) const {
    requireMainThread();
    (void)size;
    // A plain view fits at its present size, so sizeToFit() changes nothing unless a subclass
    // answers otherwise.
    return bounds().size;
}

void View::sizeToFit() {
    requireMainThread();
    Size fitting = sizeThatFits(bounds().size);
    // Goes through the bounds, so the centre stays and not the corner: with a centred anchor,
    // shrinking from 100 to 60 wide moves the left edge 20 to the right.
    setBounds(Rect(bounds().origin, fitting));
}

LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const {
    requireMainThread();
    // The comparison serves as the index: 0 is horizontal and 1 is vertical, here and in the three
    // methods that follow.
    return hugging_[axis == LayoutAxis::vertical];
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis) {
    requireMainThread();
    hugging_[axis == LayoutAxis::vertical] = priority;
    markEngineDirty();
}

LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const {
    requireMainThread();
    return compression_[axis == LayoutAxis::vertical];
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis) {
    requireMainThread();
    compression_[axis == LayoutAxis::vertical] = priority;
    markEngineDirty();
}

std::shared_ptr<View> View::viewForFirstBaselineLayout() {
    requireMainThread();
    return shared_from_this();
}

std::shared_ptr<View> View::viewForLastBaselineLayout() {
    requireMainThread();
    return shared_from_this();
}

// --- Constraints and guides

void View::addConstraint(const LayoutConstraintPtr& constraint) {
    requireMainThread();
    if (!constraint) {
        return;
    }
    auto inside = [&](const std::shared_ptr<LayoutItem>& item) {
        View* v = item ? item->layoutView() : nullptr;
        // A missing item passes here, so a constraint with a single item can be added. An item
        // that no longer leads to a view fails.
        return !item || (v != nullptr && v->isDescendantOf(*this));
    };
    if (!inside(constraint->firstItem()) || !inside(constraint->secondItem())) {
        reportLayoutDiagnostic("Cannot add " + constraint->description() + " to " + layoutName() +
                               ", which does not contain its items");
        return;
    }
    // An active constraint leaves its present holder first, so it is never in two lists; adding it
    // here again moves it to the end.
    if (constraint->isActive()) {
        constraint->setActive(false);
    }
    // The holder is a weak pointer because constraints_ owns the constraint, and an owning pointer
    // back would keep both alive for good.
    constraint->holder_ = weak_from_this();
    constraint->active_ = true;
    constraints_.push_back(constraint);
    markEngineDirty();
}

void View::addConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    requireMainThread();
    for (const auto& constraint : constraints) {
        addConstraint(constraint);
    }
}

void View::removeConstraint(const LayoutConstraintPtr& constraint) {
    requireMainThread();
    // A constraint held by another view is ignored, even if its items lie in this one.
    if (constraint && constraint->holder().get() == this) {
        constraint->setActive(false);
    }
}

void View::removeConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    requireMainThread();
    for (const auto& constraint : constraints) {
        removeConstraint(constraint);
    }
}

void View::addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
    requireMainThread();
    // Guides of the other kinds, such as those from ownGuide(), belong to their view for good and
    // are not accepted here.
    if (!guide || guide->kind() != LayoutGuide::Kind::freeStanding) {
        return;
    }
    if (auto owner = guide->owningView()) {
        // Leaving the previous owner also switches off the constraints on the guide. This happens
        // even when that owner is this view, so adding a guide a second time loses its
        // constraints.
        owner->removeLayoutGuide(guide);
    }
    guide->owner_ = weak_from_this();
    guides_.push_back(guide);
    markEngineDirty();
}

void View::removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
    requireMainThread();
    if (!guide || guide->owningView().get() != this) {
        return;
    }
    // Constraints on the guide may be held by any view that contains both items, so the ancestors
    // are searched as well.
    for (View* holder = this; holder != nullptr; holder = holder->superview_.lock().get()) {
        auto held = holder->constraints_;
        for (const auto& constraint : held) {
            if (constraint->firstItem() == guide || constraint->secondItem() == guide) {
                constraint->setActive(false);
            }
        }
    }
    std::erase(guides_, guide);
    guide->owner_.reset();
    markEngineDirty();
}

// Responder chain, touches and gestures

std::shared_ptr<Responder> View::nextResponder() const {
    requireMainThread();
    // A controller that owns this view comes between it and the superview in the chain.
    if (auto controller = owningController_.lock()) {
        return controller;
    }
    return superview();
}

bool View::becomeFirstResponder() {
    requireMainThread();
    // A view outside a window is refused before the common code runs, so the present first
    // responder keeps its place.
    return window() != nullptr && Responder::becomeFirstResponder();
}

bool View::endEditing(bool force) {
    requireMainThread();
    auto first = currentFirstResponder();
    auto view = std::dynamic_pointer_cast<View>(first);
    // Only a first responder that is this view or lies inside it is asked to resign; with none, or
    // one elsewhere, the answer is false.
    if (!view || !view->isDescendantOf(*this)) {
        return false;
    }
    // The force flag is set around this one call and cleared right after it, so later resignations
    // are not treated as forced.
    setResigningByForce(force);
    bool resigned = view->resignFirstResponder();
    setResigningByForce(false);
    return resigned;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    requireMainThread();
    if (!recognizer) {
        return;
    }
    // A recogniser belongs to one view at a time, so it leaves the earlier one first. Adding it
    // again to the same view changes nothing and keeps its place in the order.
    if (auto previous = recognizer->view(); previous && previous.get() != this) {
        previous->removeGestureRecognizer(recognizer);
    }
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end()) {
        recognizers_.push_back(recognizer);
        recognizer->view_ = weak_from_this();
    }
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    requireMainThread();
    // The link back is cleared only if the recogniser was in this list, so a call on the wrong
    // view does not cut it off from its real one.
    if (std::erase(recognizers_, recognizer) > 0) {
        recognizer->view_.reset();
    }
}

} // namespace ui

// Accessibility

namespace ui {

bool View::isAccessibilityElement() const {
    requireMainThread();
    // An explicit setting wins over the default, even when it is false. The default is worked out
    // in either case, because value_or() evaluates its argument first.
    return accessibility_.isElement.value_or(defaultIsAccessibilityElement());
}

std::optional<std::string> View::accessibilityLabel() const {
    requireMainThread();
    // The default is asked for only when no label was set; an empty label counts as set and is
    // returned as it is.
    return accessibility_.label ? accessibility_.label : defaultAccessibilityLabel();
}

std::optional<std::string> View::accessibilityValue() const {
    requireMainThread();
    return accessibility_.value ? accessibility_.value : defaultAccessibilityValue();
}

std::optional<std::string> View::accessibilityHint() const {
    requireMainThread();
    // Unlike the label and the value, the hint has no default to fall back on.
    return accessibility_.hint;
}

AccessibilityTraits View::accessibilityTraits() const {
    requireMainThread();
    return accessibility_.traits.value_or(defaultAccessibilityTraits());
}

} // namespace ui
