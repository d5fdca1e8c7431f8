#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/Accessibility.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"
#include "ui/LayoutAnchor.h"
#include "ui/LayoutConstraint.h"
#include "ui/LayoutGuide.h"
#include "ui/OptionSet.h"
#include "ui/Responder.h"
#include "ui/TraitCollection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class LayoutEngine;
struct LayerRendering;

// How a view's content (a layer's contents image) is fitted into its bounds.
enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    redraw,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

// Which parts of a view's frame grow and shrink with its superview's size.
enum class AutoresizingMask : unsigned {
    none = 0,
    flexibleLeftMargin = 1u << 0,
    flexibleWidth = 1u << 1,
    flexibleRightMargin = 1u << 2,
    flexibleTopMargin = 1u << 3,
    flexibleHeight = 1u << 4,
    flexibleBottomMargin = 1u << 5,
};
template <> struct IsOptionSet<AutoresizingMask> : std::true_type {};

// The frame a subview with a mask takes when its superview's size changes: flexible parts share the change in
// proportion to their sizes; with none flexible on an axis, the far margin takes it.
Rect autoresizedFrame(const Rect& frame, AutoresizingMask mask, Size oldSuperviewSize, Size newSuperviewSize);

enum class AnimationOptions : unsigned {
    none = 0,
    layoutSubviews = 1u << 0,
    allowUserInteraction = 1u << 1,
    beginFromCurrentState = 1u << 2,
    repeat = 1u << 3,
    autoreverse = 1u << 4,
    curveEaseInOut = 0,
    curveEaseIn = 1u << 16,
    curveEaseOut = 2u << 16,
    curveLinear = 3u << 16,
    transitionNone = 0,
    transitionFlipFromLeft = 1u << 20,
    transitionFlipFromRight = 2u << 20,
    transitionCurlUp = 3u << 20,
    transitionCurlDown = 4u << 20,
    transitionCrossDissolve = 5u << 20,
    transitionFlipFromTop = 6u << 20,
    transitionFlipFromBottom = 7u << 20,
};
template <> struct IsOptionSet<AnimationOptions> : std::true_type {};

// A rectangle of the headless view tree: geometry through its layer, appearance, the layout cycle with constraints
// solved by the layout engine of the whole tree, hit testing and coordinate conversion. Views are platform objects
// held by shared_ptr (create() or make_shared); a view owns its subviews, its superview link is weak. Main thread
// only.
class View : public fnd::Subclass<View, fnd::Object>, public LayoutItem, public Responder {
public:
    static void describe(fnd::ClassBuilder<View>& builder) { builder.name("View"); }

    std::shared_ptr<View> shared_from_this() { return std::static_pointer_cast<View>(fnd::Object::shared_from_this()); }
    std::shared_ptr<const View> shared_from_this() const {
        return std::static_pointer_cast<const View>(fnd::Object::shared_from_this());
    }
    std::weak_ptr<View> weak_from_this() const {
        return std::static_pointer_cast<View>(
            std::const_pointer_cast<fnd::Object>(fnd::Object::weak_from_this().lock()));
    }

    static constexpr double noIntrinsicMetric = -1;
    static constexpr Size layoutFittingCompressedSize{0, 0};
    static constexpr Size layoutFittingExpandedSize{10000, 10000};

    static std::shared_ptr<View> create(const Rect& frame = {});
    View();
    explicit View(const Rect& frame);
    ~View() override;

    // --- The tree
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top of the others (a subview already here moves to the top).
    void addSubview(const std::shared_ptr<View>& view);
    // At an index of the subviews (clamped to the end).
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    // Deactivates the constraints that tie this view or its subviews to views outside it.
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // This view itself or one of its subviews, at any depth.
    bool isDescendantOf(const View& view) const;
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    // Windows are the views that say so (the window class overrides this); a view is in the window above it.
    virtual bool isWindow() const { return false; }
    std::shared_ptr<View> window() const;

    // --- Geometry: bounds (its origin is the scroll offset), centre and transform; the frame is derived
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const;
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    virtual void setCenter(Point center);
    AffineTransform transform() const;
    virtual void setTransform(const AffineTransform& transform);
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // --- Appearance
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    double alpha() const;
    virtual void setAlpha(double alpha);
    bool isOpaque() const;
    void setOpaque(bool opaque);
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    // Its own tint, else its superview's, else the system blue.
    Color tintColor() const;
    // None inherits the superview's.
    virtual void setTintColor(std::optional<Color> color);
    // When the tint it shows changes, and when it enters a window.
    virtual void tintColorDidChange() {}
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

    // The nearest override up the tree (windows and view controllers set one), else the current trait collection.
    TraitCollection traitCollection() const;
    void setOverrideTraitCollection(std::optional<TraitCollection> traits);
    // The level of this view and its subviews, whatever traits they have from above; none: theirs.
    std::optional<UserInterfaceLevel> userInterfaceLevelOverride() const { return levelOverride_; }
    void setUserInterfaceLevelOverride(std::optional<UserInterfaceLevel> level);
    virtual void traitCollectionDidChange(const TraitCollection& previous) { (void)previous; }

    // --- The layout cycle
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    // Runs updateConstraints on this view and its subviews that need it, subviews first.
    void updateConstraintsIfNeeded();
    virtual void updateConstraints() {}

    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the layout pass of the whole tree this view is in: constraint updates, one solve of the tree's
    // constraints, then layoutSubviews top-down wherever layout is needed, repeated until nothing changes.
    void layoutIfNeeded();
    // Places the subviews laid out by constraints where the engine put them.
    virtual void layoutSubviews();
    // Solved by a layout engine of its own, apart from its superview's (see setKeepsOwnLayoutEngine).
    bool laysOutAlone() const { return laysOutAloneWhenPlaced() && !superview_.expired(); }

    // Recorded until the view is drawn by the renderer.
    void setNeedsDisplay();
    void setNeedsDisplay(const Rect& rect);
    bool needsDisplay() const { return !displayRequests_.empty(); }
    const std::vector<Rect>& displayRequests() const { return displayRequests_; }
    // Draws the view's own content in its bounds' coordinates; nothing by default.
    virtual void draw(GraphicsContext& context, const Rect& rect);

    // --- Sizes
    // The size the content wants; noIntrinsicMetric on an axis without one.
    virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
    // For content whose height follows the width it is given (wrapped text): the intrinsic size at that width
    // (0: unlimited). None for content that does not wrap. Fitting sizes measure such views at their solved width.
    virtual std::optional<Size> intrinsicContentSizeAtWidth(double width) const {
        (void)width;
        return std::nullopt;
    }
    void invalidateIntrinsicContentSize();
    // The size the view would like within a size; its current size by default.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The size the view's constraints give it, near a target size held at the fitting priorities (the fitting
    // size level by default), solved apart from the view's superview.
    Size systemLayoutSizeFitting(Size targetSize);
    Size systemLayoutSizeFitting(Size targetSize, LayoutPriority horizontalFittingPriority,
                                 LayoutPriority verticalFittingPriority);
    LayoutPriority contentHuggingPriority(LayoutAxis axis) const;
    void setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);

    // Baselines: the views whose baselines stand for this one's, and the distances of their baselines from the
    // top and from the bottom (none: the bottom edge is the baseline).
    virtual std::shared_ptr<View> viewForFirstBaselineLayout();
    virtual std::shared_ptr<View> viewForLastBaselineLayout();
    virtual std::optional<double> firstBaselineOffsetFromTop() const { return std::nullopt; }
    virtual std::optional<double> lastBaselineOffsetFromBottom() const { return std::nullopt; }

    // --- Coordinates and hit testing (a missing view means the window, or the root of the tree)
    Point convertTo(Point point, const std::shared_ptr<View>& view) const;
    Point convertFrom(Point point, const std::shared_ptr<View>& view) const;
    Rect convertTo(const Rect& rect, const std::shared_ptr<View>& view) const;
    Rect convertFrom(const Rect& rect, const std::shared_ptr<View>& view) const;
    virtual bool pointInside(Point point) const;
    // The deepest visible, interactive view that contains the point (in this view's coordinates), front first.
    virtual std::shared_ptr<View> hitTest(Point point);

    // --- Moving in the tree
    virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<View>& newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<View>& subview) { (void)subview; }
    virtual void willRemoveSubview(const std::shared_ptr<View>& subview) { (void)subview; }

    // --- Layout margins and the safe area
    // The view's own margins (8 points on each side at first), left and right by the layout direction.
    EdgeInsets layoutMargins() const;
    void setLayoutMargins(const EdgeInsets& margins);
    const DirectionalEdgeInsets& directionalLayoutMargins() const { return margins_; }
    void setDirectionalLayoutMargins(const DirectionalEdgeInsets& margins);
    bool preservesSuperviewLayoutMargins() const { return preservesSuperviewMargins_; }
    void setPreservesSuperviewLayoutMargins(bool preserves);
    bool insetsLayoutMarginsFromSafeArea() const { return insetsMarginsFromSafeArea_; }
    void setInsetsLayoutMarginsFromSafeArea(bool insets);
    // The margins the margins guide uses: the own margins measured from the safe area (when it insets from it),
    // at least the superview's where they reach into this view (when it preserves them).
    EdgeInsets effectiveLayoutMargins() const { return effectiveMargins_; }
    virtual void layoutMarginsDidChange() {}
    const std::shared_ptr<LayoutGuide>& layoutMarginsGuide();

    // The part of the view that the superview's safe area leaves out, plus the view's own additional insets
    // (a window's screen insets, a view controller's additions). Up to date after a layout pass.
    EdgeInsets safeAreaInsets() const { return safeAreaInsets_; }
    const EdgeInsets& additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(const EdgeInsets& insets);
    virtual void safeAreaInsetsDidChange() {}
    const std::shared_ptr<LayoutGuide>& safeAreaLayoutGuide();

    // --- Autoresizing
    AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(AutoresizingMask mask);
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    // On (the default for views made in code), the frame and mask become constraints; off, constraints place it.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);

    // --- Constraints and guides
    // The active constraints this view holds, in the order they were activated.
    const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }
    // Activates the constraint with this view as its holder (this view must contain its items).
    void addConstraint(const LayoutConstraintPtr& constraint);
    void addConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    void removeConstraint(const LayoutConstraintPtr& constraint);
    void removeConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return guides_; }
    void addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
    void removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
    LayoutYAxisAnchor firstBaselineAnchor() const { return {weakItem(), LayoutAttribute::firstBaseline}; }
    LayoutYAxisAnchor lastBaselineAnchor() const { return {weakItem(), LayoutAttribute::lastBaseline}; }

    View* layoutView() const override { return const_cast<View*>(this); }
    std::string layoutName() const override;

    // --- Animations on the dispatch clock
    // Runs `animations` at once, so the end state holds immediately; the changes of frames, bounds, centres,
    // alphas, background colours and transforms made meanwhile become layer animations (presentation values move
    // over the duration), and `completion` runs on the main queue when the clock reaches delay + duration. With
    // animations disabled everything, the completion included, happens at once.
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    // A transition of a view's whole content (cross-dissolve): the changes apply at once, the view's layer gets a
    // transition animation under the key "transition".
    static void transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                           const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // The duration of the animation block being run; 0 outside one.
    static double inheritedAnimationDuration();

    // --- Describing
    // The class name without its namespace.
    std::string typeName() const;
    // The properties a tree dump shows besides the common ones ("text=…" for a label); empty by default.
    virtual std::string debugDetails() const { return {}; }

    // Responder chain, touches and gestures
    std::shared_ptr<Responder> sharedResponder() override { return shared_from_this(); }
    // The view controller whose root view this is, else the superview.
    std::shared_ptr<Responder> nextResponder() const override;
    // Held weakly; set by the controller that owns this view as its root.
    void setOwningViewController(const std::shared_ptr<Responder>& controller) { owningController_ = controller; }
    std::shared_ptr<Responder> owningViewController() const { return owningController_.lock(); }
    // Only a view in a window can become first responder.
    bool becomeFirstResponder() override;
    bool isInWindow() const override { return window() != nullptr; }
    // Resigns the first responder in this view's tree (the view itself included); forced, it cannot refuse.
    // Answers whether there was one and it resigned.
    bool endEditing(bool force);
    // The recognisers attached to this view, which it owns.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    // Asked before one of the view's recognisers leaves the possible state; refusing fails it.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    // End of the responder chain, touches and gestures block

protected:
    // The height of `content`, a subview, fitted at `contentWidth` in this view `width` wide. Outside any tree this
    // view and its content are placed first, and the margins the fitting reads worked out from those frames, as a
    // layout pass starts, without its solve.
    double fittedHeight(View& content, double width, double contentWidth);
    std::weak_ptr<LayoutItem> weakItem() const override;

    // Told on the superview when a subview's hidden state or intrinsic content size changes.
    virtual void subviewLayoutPropertiesDidChange(View& subview) { (void)subview; }
    // Before a new bounds rectangle is set (by setBounds, or on the layer), and after every change of the bounds
    // (origin or size), whatever made it.
    virtual void boundsWillChange(const Rect& newBounds) { (void)newBounds; }
    virtual void boundsDidChange(const Rect& oldBounds) { (void)oldBounds; }
    // Tells the tree's layout engine that what it solved may have changed.
    void markEngineDirty();
    // For a view its superview places by frame and whose constraints stay inside it (a table's cell): while placed so,
    // it keeps a layout engine of its own, and what changes inside it leaves the rest of the tree's solve alone.
    void setKeepsOwnLayoutEngine(bool keeps);
    // A guide of the view's own, made on first use.
    const std::shared_ptr<LayoutGuide>& ownGuide(std::shared_ptr<LayoutGuide>& slot, LayoutGuide::Kind kind,
                                                 const char* identifier);

private:
    friend class Layer;
    friend class LayoutConstraint;
    friend class LayoutEngine;
    friend class LayoutGuide;
    friend struct LayerRendering;

    // Whether, once in a superview, this view is solved apart from it.
    bool laysOutAloneWhenPlaced() const { return keepsOwnEngine_ && translatesMask_; }
    View* root();
    // The root of the engine that solves this view: the tree's root, or the nearest view keeping an engine of its own.
    View* engineRoot();
    void setLayoutFlag(bool& flag, bool value);
    void insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
    void layerGeometryChanged(const Rect& oldBounds, const Rect& oldFrame);
    void geometryChanged(const Rect& oldBounds, const Rect& oldFrame);
    void markSubtreeNeedsLayout();
    void detachConstraintsLeaving(View& leaving);
    void notifyTintChange();
    void placeFromEngine(const Rect& frame);
    void runLayoutPass();
    void updateEngine();
    void layoutSubtree();
    void updateInsetsFromGeometry(bool& changed, LayoutDirection direction);
    void noteConstantChange(const LayoutConstraintPtr& constraint);
    void noteAnimatedChange(const std::string& keyPath, const AnimationValue& from);

    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::shared_ptr<Layer> layer_;

    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    std::optional<TraitCollection> overrideTraits_;
    std::optional<UserInterfaceLevel> levelOverride_;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    int tag_ = 0;
    std::string accessibilityIdentifier_;

    bool needsUpdateConstraints_ = true;
    bool needsLayout_ = true;
    bool descendantNeedsLayout_ = true;
    bool engineDirty_ = true;
    bool inLayoutPass_ = false;
    std::vector<Rect> displayRequests_;

    DirectionalEdgeInsets margins_{8, 8, 8, 8};
    bool preservesSuperviewMargins_ = false;
    bool insetsMarginsFromSafeArea_ = true;
    EdgeInsets effectiveMargins_{8, 8, 8, 8};
    EdgeInsets safeAreaInsets_;
    EdgeInsets additionalSafeAreaInsets_;
    std::shared_ptr<LayoutGuide> marginsGuide_;
    std::shared_ptr<LayoutGuide> safeAreaGuide_;

    AutoresizingMask autoresizingMask_ = AutoresizingMask::none;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    bool keepsOwnEngine_ = false;
    std::vector<LayoutConstraintPtr> constraints_;
    std::vector<std::shared_ptr<LayoutGuide>> guides_;
    LayoutPriority hugging_[2] = {LayoutPriority::defaultLow, LayoutPriority::defaultLow};
    LayoutPriority compression_[2] = {LayoutPriority::defaultHigh, LayoutPriority::defaultHigh};

    // Kept by the layout engine: the cached intrinsic size and baselines, and the frame it solved.
    bool intrinsicSizeValid_ = false;
    Size intrinsicSize_;
    std::optional<Rect> engineFrame_;
    // The engine of the tree this view is the root of, and the constraints whose constants changed since it ran.
    std::unique_ptr<LayoutEngine> engine_;
    std::vector<std::weak_ptr<LayoutConstraint>> changedConstants_;
    // Kept between fitting solves: a reused cell measured again changes only what its new content changed.
    std::unique_ptr<LayoutEngine> fittingEngine_;

    // Accessibility
public:
    // Each value is the view's own once set, else its kind's default (a label is an element, read as its text).
    virtual bool isAccessibilityElement() const;
    void setIsAccessibilityElement(bool isElement) { accessibility_.isElement = isElement; }
    virtual std::optional<std::string> accessibilityLabel() const;
    void setAccessibilityLabel(std::optional<std::string> label) { accessibility_.label = std::move(label); }
    virtual std::optional<std::string> accessibilityValue() const;
    void setAccessibilityValue(std::optional<std::string> value) { accessibility_.value = std::move(value); }
    virtual std::optional<std::string> accessibilityHint() const;
    void setAccessibilityHint(std::optional<std::string> hint) { accessibility_.hint = std::move(hint); }
    virtual AccessibilityTraits accessibilityTraits() const;
    void setAccessibilityTraits(AccessibilityTraits traits) { accessibility_.traits = traits; }
    // The elements inside this container in reading order (views or other objects); none: its subviews.
    virtual std::optional<std::vector<fnd::Id>> accessibilityElements() const { return accessibility_.elements; }
    void setAccessibilityElements(std::optional<std::vector<fnd::Id>> elements) {
        accessibility_.elements = std::move(elements);
    }
    bool accessibilityElementsHidden() const { return accessibility_.elementsHidden; }
    void setAccessibilityElementsHidden(bool hidden) { accessibility_.elementsHidden = hidden; }
    bool accessibilityViewIsModal() const { return accessibility_.viewIsModal; }
    void setAccessibilityViewIsModal(bool modal) { accessibility_.viewIsModal = modal; }
    virtual std::vector<std::shared_ptr<AccessibilityCustomAction>> accessibilityCustomActions() {
        return accessibility_.customActions;
    }
    void setAccessibilityCustomActions(std::vector<std::shared_ptr<AccessibilityCustomAction>> actions) {
        accessibility_.customActions = std::move(actions);
    }
    // The escape gesture and the two-finger double tap: answer whether the view handled them (nothing does by
    // default; accessibility::performEscape asks up the tree).
    virtual bool accessibilityPerformEscape() { return false; }
    virtual bool accessibilityPerformMagicTap() { return false; }

protected:
    virtual bool defaultIsAccessibilityElement() const { return false; }
    virtual std::optional<std::string> defaultAccessibilityLabel() const { return std::nullopt; }
    virtual std::optional<std::string> defaultAccessibilityValue() const { return std::nullopt; }
    virtual AccessibilityTraits defaultAccessibilityTraits() const { return AccessibilityTraits::none; }

private:
    struct AccessibilitySettings {
        std::optional<bool> isElement;
        std::optional<std::string> label, value, hint;
        std::optional<AccessibilityTraits> traits;
        std::optional<std::vector<fnd::Id>> elements;
        bool elementsHidden = false;
        bool viewIsModal = false;
        std::vector<std::shared_ptr<AccessibilityCustomAction>> customActions;
    } accessibility_;

    // Responder chain, touches and gestures
    std::weak_ptr<Responder> owningController_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

using ViewPtr = std::shared_ptr<View>;

} // namespace ui
