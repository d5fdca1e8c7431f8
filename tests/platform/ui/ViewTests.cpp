/*
 * Covers the base view: the subview tree and its layers, move callbacks, inherited tint and
 * traits, hit testing, coordinate conversion, autoresizing, the layout cycle, display requests and
 * the text description of a tree. Order matters in many of these, so a logging subclass writes its
 * callbacks into a vector shared by all views of a test, and the test clears that vector after
 * setup and compares it after each step. Geometry is checked against numbers that follow from the
 * frames, with a small tolerance where rotation or division is involved.
 */
#include "support/ViewTestSupport.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ui;
using uitest::TestWindow;

namespace {

// Writes every callback of the view cycle into a shared log.
class LoggingView : public View {
public:
    // Keeps a reference to the log, so the vector has to outlive the view; the tests declare it
    // before their views for that reason.
    LoggingView(std::string name, std::vector<std::string>& log, Rect frame = {})
        : View(frame), name_(std::move(name)), log_(log) {}

    // A null superview means the view is being removed, logged as "none".
    void willMoveToSuperview(const std::shared_ptr<View>& s) override {
        log_.push_back(name_ + " willMoveToSuperview " + (s ? "view" : "none"));
    }
    void didMoveToSuperview() override { log_.push_back(name_ + " didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<View>& w) override {
        log_.push_back(name_ + " willMoveToWindow " + (w ? "window" : "none"));
    }
    void didMoveToWindow() override { log_.push_back(name_ + " didMoveToWindow"); }
    void didAddSubview(const std::shared_ptr<View>&) override { log_.push_back(name_ + " didAddSubview"); }
    void willRemoveSubview(const std::shared_ptr<View>&) override { log_.push_back(name_ + " willRemoveSubview"); }
    void tintColorDidChange() override { log_.push_back(name_ + " tintColorDidChange"); }
    void updateConstraints() override {
        log_.push_back(name_ + " updateConstraints");
        // The base implementation still runs, after the entry is written, so logging leaves the
        // cycle itself unchanged.
        View::updateConstraints();
    }
    void layoutSubviews() override {
        log_.push_back(name_ + " layoutSubviews");
        View::layoutSubviews();
    }
    void layoutMarginsDidChange() override { log_.push_back(name_ + " layoutMarginsDidChange"); }
    void safeAreaInsetsDidChange() override { log_.push_back(name_ + " safeAreaInsetsDidChange"); }
    void traitCollectionDidChange(const TraitCollection&) override {
        log_.push_back(name_ + " traitCollectionDidChange");
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A button-like view whose touch area reaches 10 points past its bounds.
class GenerousView : public View {
public:
    using View::View;
    // A negative inset enlarges the rectangle: a frame from x 150 to 190 is touchable from 140 to
    // 200.
    bool pointInside(Point p) const override { return bounds().insetBy(-10, -10).contains(p); }
};

// Plain pointers make the order easy to compare with a literal list; they own nothing and are used
// only while the test holds the views.
std::vector<View*> raw(const std::vector<std::shared_ptr<View>>& views) {
    std::vector<View*> result;
    for (const auto& v : views) {
        result.push_back(v.get());
    }
    return result;
}

} // namespace

TEST(View, KeepsSubviewsAndTheirLayersInOrder) {
    auto root = View::create(Rect(0, 0, 100, 100));
    auto a = View::create(), b = View::create(), c = View::create(), d = View::create();
    auto decoration = Layer::create();
    root->addSubview(a);
    root->layer()->addSublayer(decoration);
    root->addSubview(b);
    // Index 0 is the back, so C goes behind A and B.
    root->insertSubview(c, 0);
    EXPECT_EQ(raw(root->subviews()), (std::vector<View*>{c.get(), a.get(), b.get()}));
    root->insertSubviewAbove(d, c);
    // Inserting D above C gave C, D, A, B; bringing C to the front makes it D, A, B, C.
    root->bringSubviewToFront(c);
    EXPECT_EQ(raw(root->subviews()), (std::vector<View*>{d.get(), a.get(), b.get(), c.get()}));
    root->insertSubviewBelow(c, a);
    // Moving C below A gave D, C, A, B; sending B to the back makes it B, D, C, A. Inserting a
    // view that is already a subview moves it instead of adding it twice.
    root->sendSubviewToBack(b);
    EXPECT_EQ(raw(root->subviews()), (std::vector<View*>{b.get(), d.get(), c.get(), a.get()}));
    // Subview layers follow the order of the subviews. The extra layer was added between A and B
    // but ends up after all four, so reordering views does not carry it along.
    EXPECT_EQ(root->layer()->sublayers(),
              (std::vector<std::shared_ptr<Layer>>{b->layer(), d->layer(), c->layer(), a->layer(), decoration}));
    EXPECT_EQ(a->superview(), root);

    auto other = View::create();
    other->addSubview(a); // moves it
    // Root had four subviews; a view has one superview at a time, so adding A elsewhere took it
    // out of root, and its layer moved too.
    EXPECT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(a->superview(), other);
    EXPECT_EQ(a->layer()->superlayer(), other->layer());
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());

    root->addSubview(root); // refused, as adding an ancestor would be
    // Root is the superview of B, so this would close a loop in the tree; root stays without a
    // superview.
    b->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    c->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), c);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
}

TEST(View, TellsViewsAboutMovesInThePlatformsOrder) {
    std::vector<std::string> log;
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 100, 100));
    auto parent = std::make_shared<LoggingView>("parent", log);
    auto child = std::make_shared<LoggingView>("child", log);
    // The parent is in no window yet, so only superview callbacks are expected.
    parent->addSubview(child);
    EXPECT_EQ(log, (std::vector<std::string>{"child willMoveToSuperview view", "child didMoveToSuperview",
                                             "parent didAddSubview"}));
    log.clear();
    window->addSubview(parent);
    // Both views hear that the window will change before either hears that it did, the parent
    // first each time. The parent's didMoveToSuperview closes the sequence, after the whole
    // subtree has entered the window.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "parent willMoveToSuperview view",
                       "parent willMoveToWindow window",
                       "child willMoveToWindow window",
                       "parent didMoveToWindow",
                       "child didMoveToWindow",
                       "parent tintColorDidChange", // entering a window
                       "child tintColorDidChange",
                       "parent didMoveToSuperview",
                   }));
    EXPECT_EQ(child->window(), window);
    log.clear();
    parent->removeFromSuperview();
    // Leaving runs in the same order, but without a tint callback.
    EXPECT_EQ(log, (std::vector<std::string>{"parent willMoveToSuperview none", "parent willMoveToWindow none",
                                             "child willMoveToWindow none", "parent didMoveToWindow",
                                             "child didMoveToWindow", "parent didMoveToSuperview"}));
    EXPECT_EQ(child->window(), nullptr);
}

TEST(View, TintIsInheritedAndChangesAreTold) {
    std::vector<std::string> log;
    auto parent = std::make_shared<LoggingView>("parent", log);
    auto child = std::make_shared<LoggingView>("child", log);
    auto own = std::make_shared<LoggingView>("own", log);
    parent->addSubview(child);
    parent->addSubview(own);
    own->setTintColor(Color::systemGreen());
    EXPECT_EQ(child->tintColor(), Color::systemBlue());
    // Drops the callbacks of building the tree and of giving "own" its tint.
    log.clear();
    parent->setTintColor(Color::systemRed());
    EXPECT_EQ(child->tintColor(), Color::systemRed());
    EXPECT_EQ(own->tintColor(), Color::systemGreen());
    // The view with its own tint is not told, since its effective colour did not change.
    EXPECT_EQ(log, (std::vector<std::string>{"parent tintColorDidChange", "child tintColorDidChange"}));
    log.clear();
    // Setting the same colour again changes nothing, so nobody is told.
    parent->setTintColor(Color::systemRed());
    EXPECT_TRUE(log.empty());
}

TEST(View, HitTestingHonoursVisibilityInteractionAndOverrides) {
    auto root = View::create(Rect(0, 0, 200, 200));
    auto back = View::create(Rect(0, 0, 100, 100));
    auto front = View::create(Rect(50, 50, 100, 100));
    auto generous = std::make_shared<GenerousView>(Rect(150, 0, 40, 40));
    auto inner = View::create(Rect(80, 80, 50, 50)); // reaches outside `back`
    root->addSubview(back);
    root->addSubview(front);
    root->addSubview(generous);
    back->addSubview(inner);
    // The point lies in both siblings; the one added later is in front and wins.
    EXPECT_EQ(root->hitTest({60, 60}), front) << "front first";
    EXPECT_EQ(root->hitTest({10, 10}), back);
    EXPECT_EQ(root->hitTest({120, 120}), front) << "a subview outside its superview's bounds is not hit";
    EXPECT_EQ(root->hitTest({145, 5}), generous) << "5 points outside an enlarged touch area";
    EXPECT_EQ(root->hitTest({139, 5}), root) << "11 points outside";
    EXPECT_EQ(root->hitTest({250, 5}), nullptr);

    // Three separate ways to take a view out of hit testing; an alpha as low as 0.005 counts as
    // invisible.
    for (auto hide :
         std::vector<std::function<void()>>{[&] { front->setHidden(true); }, [&] { front->setAlpha(0.005); },
                                            [&] { front->setUserInteractionEnabled(false); }}) {
        // Undoes the previous step first, so each pass tests one condition alone.
        front->setHidden(false);
        front->setAlpha(1);
        front->setUserInteractionEnabled(true);
        hide();
        EXPECT_EQ(root->hitTest({60, 60}), back);
    }
}

TEST(View, ConvertsThroughFramesBoundsOriginsAndTransforms) {
    auto root = View::create(Rect(0, 0, 400, 400));
    auto scrolled = View::create(Rect(10, 20, 200, 200));
    // A bounds origin of y 50 shifts the content up by 50, as scrolling does.
    scrolled->setBounds(Rect(0, 50, 200, 200));
    auto child = View::create(Rect(5, 60, 40, 20));
    root->addSubview(scrolled);
    scrolled->addSubview(child);
    // x is 5 + 10 = 15; y is 60 - 50 + 20 = 30, with the bounds origin taken off before the
    // frame's is added.
    EXPECT_EQ(child->convertTo(Point{0, 0}, root), (Point{15, 30}));
    EXPECT_EQ(root->convertTo(Point{15, 30}, child), (Point{0, 0}));
    // No window is involved, and a null view gives the same result as root, the top of this tree.
    EXPECT_EQ(child->convertFrom(Point{15, 30}, nullptr), (Point{0, 0}));
    EXPECT_EQ(child->convertTo(Rect(0, 0, 40, 20), scrolled), Rect(5, 60, 40, 20));

    auto turned = View::create(Rect(100, 100, 100, 50));
    root->addSubview(turned);
    // Turns about the centre, which stays at (150, 125), so the 100 by 50 view occupies a 50 by
    // 100 frame starting at x 150 - 25 = 125.
    turned->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
    EXPECT_EQ(turned->center(), (Point{150, 125}));
    Rect frame = turned->frame();
    EXPECT_NEAR(frame.minX(), 125, 1e-9);
    EXPECT_NEAR(frame.width(), 50, 1e-9);
    EXPECT_NEAR(frame.height(), 100, 1e-9);
    // The corner lies (-50, -25) from the centre; a quarter turn maps (x, y) to (-y, x), giving
    // (25, -50), and so (175, 75) in root.
    Point corner = turned->convertTo(Point{0, 0}, root);
    EXPECT_NEAR(corner.x, 175, 1e-9);
    EXPECT_NEAR(corner.y, 75, 1e-9);
    Point back = turned->convertFrom(corner, root);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);

    // Bounds keep the centre; the frame follows.
    auto plain = View::create(Rect(0, 0, 100, 100));
    plain->setBounds(Rect(0, 0, 50, 50));
    // The centre stays at (50, 50), so half the size puts the origin at 50 - 25 = 25.
    EXPECT_EQ(plain->frame(), Rect(25, 25, 50, 50));
}

TEST(View, AutoresizingMasksShareTheChangeAmongFlexibleParts) {
    using M = AutoresizingMask;
    struct Case {
        M mask;
        // The child's expected frame. Flexible parts share the growth in proportion to their old
        // sizes. With width and right margin flexible, both 40, they split 100 evenly and the
        // width becomes 90; with left margin 20 and right margin 40, the left takes a third and x
        // becomes 53.3. Vertically, height 30 and bottom margin 60 share 200, so the height
        // becomes about 96.7.
        Rect after;
    };
    // A 40-wide child 20 from the left of a 100-wide parent that grows to 200 (and from 100 to 300 high).
    const Case cases[] = {
        {M::none, Rect(20, 10, 40, 30)},
        {M::flexibleWidth, Rect(20, 10, 140, 30)},
        {M::flexibleLeftMargin, Rect(120, 10, 40, 30)},
        {M::flexibleLeftMargin | M::flexibleRightMargin, Rect(20 + 20 * 100.0 / 60, 10, 40, 30)},
        {M::flexibleWidth | M::flexibleRightMargin, Rect(20, 10, 40 + 40 * 100.0 / 80, 30)},
        {M::flexibleHeight | M::flexibleBottomMargin, Rect(20, 10, 40, 30 + 30 * 200.0 / 90)},
        {M::flexibleTopMargin, Rect(20, 210, 40, 30)},
    };
    for (const Case& c : cases) {
        // The parent is resized in each pass, so every mask needs a new pair at the starting size.
        auto parent = View::create(Rect(0, 0, 100, 100));
        auto child = View::create(Rect(20, 10, 40, 30));
        // The mask must be set before the parent's frame changes, since that change is what
        // applies it.
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect(0, 0, 200, 300));
        Rect f = child->frame();
        EXPECT_NEAR(f.minX(), c.after.minX(), 1e-9) << unsigned(c.mask);
        EXPECT_NEAR(f.minY(), c.after.minY(), 1e-9) << unsigned(c.mask);
        EXPECT_NEAR(f.width(), c.after.width(), 1e-9) << unsigned(c.mask);
        EXPECT_NEAR(f.height(), c.after.height(), 1e-9) << unsigned(c.mask);
    }
}

TEST(View, RunsTheLayoutCycleInOrder) {
    std::vector<std::string> log;
    auto window = std::make_shared<TestWindow>(Rect(0, 0, 100, 100));
    auto parent = std::make_shared<LoggingView>("parent", log, Rect(0, 0, 100, 100));
    auto child = std::make_shared<LoggingView>("child", log, Rect(0, 0, 50, 50));
    window->addSubview(parent);
    parent->addSubview(child);
    log.clear();
    window->layoutIfNeeded();
    // Constraints are updated from the leaves upwards, and layout then runs from the parent
    // downwards.
    EXPECT_EQ(log, (std::vector<std::string>{"child updateConstraints", "parent updateConstraints",
                                             "parent layoutSubviews", "child layoutSubviews"}));
    log.clear();
    window->layoutIfNeeded();
    EXPECT_TRUE(log.empty()) << "nothing needed";

    child->setFrame(Rect(0, 0, 60, 50));  // a new size lays the view out again
    child->setFrame(Rect(10, 0, 60, 50)); // a move alone does not
    parent->setNeedsUpdateConstraints();
    window->layoutIfNeeded();
    // The resized child is laid out once, and its parent not at all; asking for a constraint
    // update does not by itself bring a layout of the parent.
    EXPECT_EQ(log, (std::vector<std::string>{"parent updateConstraints", "child layoutSubviews"}));

    log.clear();
    parent->setLayoutMargins({1, 2, 3, 4});
    window->setAdditionalSafeAreaInsets({20, 0, 0, 0});
    window->layoutIfNeeded();
    // The parent's margins change for two reasons, its own setting and the safe area, yet it is
    // told once. The child lies at the parent's top edge, so the inset reaches it too.
    EXPECT_EQ(log, (std::vector<std::string>{"parent safeAreaInsetsDidChange", "parent layoutMarginsDidChange",
                                             "child safeAreaInsetsDidChange", "child layoutMarginsDidChange",
                                             "parent layoutSubviews", "child layoutSubviews"}));
    // The safe area adds to the view's own margin: 20 + 1 = 21 at the top, the other sides
    // unchanged.
    EXPECT_EQ(parent->effectiveLayoutMargins(), (EdgeInsets{21, 2, 3, 4}));
}

TEST(View, OverriddenTraitsReachTheSubtree) {
    std::vector<std::string> log;
    auto parent = std::make_shared<LoggingView>("parent", log);
    auto child = std::make_shared<LoggingView>("child", log);
    parent->addSubview(child);
    log.clear();
    TraitCollection dark;
    dark.userInterfaceStyle = UserInterfaceStyle::dark;
    parent->setOverrideTraitCollection(dark);
    EXPECT_EQ(child->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);
    // The override is set on the parent alone; both are told, the parent first, although no window
    // is involved.
    EXPECT_EQ(log, (std::vector<std::string>{"parent traitCollectionDidChange", "child traitCollectionDidChange"}));
}

TEST(View, RecordsDisplayRequestsUntilDrawnAndSizesToFit) {
    class Sized : public View {
    public:
        using View::View;
        // Ignores the proposed size, so sizeToFit has one possible result.
        Size sizeThatFits(Size) const override { return {120, 44}; }
    };
    auto view = std::make_shared<Sized>(Rect(0, 0, 10, 10));
    EXPECT_FALSE(view->needsDisplay());
    view->setNeedsDisplay(Rect(1, 2, 3, 4));
    view->setNeedsDisplay();
    // Requests are kept one by one in order, not merged; the one without a rectangle stands for
    // the full bounds.
    EXPECT_EQ(view->displayRequests(), (std::vector<Rect>{Rect(1, 2, 3, 4), Rect(0, 0, 10, 10)}));
    // Drawing is what clears the pending requests.
    renderToImage(*view);
    EXPECT_FALSE(view->needsDisplay());
    view->sizeToFit();
    EXPECT_EQ(view->bounds().size, (Size{120, 44}));
    view->setContentMode(ContentMode::redraw);
    // The size goes from 120 by 44 back to 10 by 10; in this content mode the resize alone
    // requests a redraw.
    view->setBounds(Rect(0, 0, 10, 10));
    EXPECT_TRUE(view->needsDisplay()) << "a redraw view redraws on resizing";
}

TEST(View, DescribesATree) {
    auto root = View::create(Rect(0, 0, 320, 480));
    root->setBackgroundColor(Color::white());
    auto child = View::create(Rect(10, 20, 30, 40));
    child->setHidden(true);
    child->setAlpha(0.5);
    child->setTag(3);
    child->setAccessibilityIdentifier("footer");
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(child);
    // Each level is indented by two spaces, and attributes appear only where they were set: root
    // shows just its background, while the child lists hidden, alpha, tag and identifier. The
    // final "constraints" marks a view whose autoresizing mask is not translated.
    EXPECT_EQ(describeTree(*root), "View frame=(0 0; 320 480) background=#FFFFFFFF\n"
                                   "  View frame=(10 20; 30 40) hidden alpha=0.5 tag=3 id=footer constraints\n");
}
