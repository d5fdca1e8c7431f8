/*
 * Builds small view trees under a test window, ties them with constraints, runs a layout pass and
 * compares the resulting frames with numbers worked out by hand. Views are attached before their
 * constraints are activated, because activation looks for a common ancestor to hold the
 * constraint. A later change to a constant, priority, content size or root frame takes effect at
 * the next layoutIfNeeded, so the tests alternate between changing one thing and laying out again.
 * Tests about conflicts, or their absence, also capture diagnostics, and count the lines to show
 * that a problem is reported once or not at all.
 */
#include "support/ViewTestSupport.h"
#include "ui/LayoutEngine.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::CapturedDiagnostics;
using uitest::ContentView;
using uitest::contentView;
using uitest::TestWindow;

namespace {

// The root sits at the origin, so a direct subview's frame can be read as window coordinates. Its
// size is the known quantity from which the expected numbers below are derived.
std::shared_ptr<TestWindow> window(double width = 320, double height = 480) {
    return std::make_shared<TestWindow>(Rect(0, 0, width, height));
}

// With the translation off, the view's frame comes from constraints alone. Left on, its initial
// empty frame would take part in the solution and compete with the constraints under test.
std::shared_ptr<View> constrained() {
    auto view = View::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

} // namespace

TEST(Layout, PinsWithInsetsAndSizes) {
    auto root = window();
    auto box = constrained();
    root->addSubview(box);
    // The trailing inset is written from the box to the root, so that a positive 16 means inward
    // on both sides.
    LayoutConstraint::activate({
        box->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        root->trailingAnchor().constraintEqualTo(box->trailingAnchor(), 16),
        box->topAnchor().constraintEqualTo(root->topAnchor(), 20),
        box->heightAnchor().constraintEqualToConstant(44),
    });
    root->layoutIfNeeded();
    // The width is what the two insets leave: 320 - 16 - 16 = 288.
    EXPECT_EQ(box->frame(), Rect(16, 20, 288, 44)) << describeTree(*root);

    // The root's own frame is the fact the tree is laid out in.
    root->setFrame(Rect(0, 0, 400, 480));
    root->layoutIfNeeded();
    // Only the root's frame changed, yet the box must follow: 400 - 16 - 16 = 368, with its origin
    // and height as before.
    EXPECT_EQ(box->frame(), Rect(16, 20, 368, 44));
}

TEST(Layout, MultipliesPositionsInTheCommonAncestorsCoordinates) {
    // The container does not sit at the window's origin: 0.66 × its centre is taken in its own coordinates.
    auto root = window(400, 1000);
    auto container = View::create(Rect(0, 100, 400, 800));
    root->addSubview(container);
    auto box = constrained();
    container->addSubview(box);
    LayoutConstraint::activate({
        LayoutConstraint::create(box, LayoutAttribute::centerY, LayoutRelation::equal, container,
                                 LayoutAttribute::centerY, 0.66, 0),
        box->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
        box->widthAnchor().constraintEqualTo(container->widthAnchor(), 0.5, 0),
        box->heightAnchor().constraintEqualToConstant(100),
    });
    root->layoutIfNeeded();
    // The container's centre is at 400 in its own coordinates, so the box's centre is at 0.66 ×
    // 400 = 264 and its top at 264 - 50 = 214. Multiplying the window position 500 instead would
    // give 330, which is a top of 180 inside the container.
    EXPECT_EQ(box->frame(), Rect(100, 214, 200, 100));
    // A null target means window coordinates, so the container's offset of 100 is added: 214 + 100
    // = 314.
    EXPECT_EQ(box->convertTo(Point{0, 0}, nullptr), (Point{100, 314}));
}

TEST(Layout, AlignsBaselines) {
    auto root = window();
    // Text-like views: 17 points from the top to the first baseline, 5 points from the last one to the bottom.
    auto big = std::make_shared<ContentView>(Size{80, 40}, 30, 10);
    auto small = std::make_shared<ContentView>(Size{60, 22}, 17, 5);
    root->addSubview(big);
    root->addSubview(small);
    LayoutConstraint::activate({
        big->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
        big->topAnchor().constraintEqualTo(root->topAnchor(), 50),
        small->leadingAnchor().constraintEqualTo(big->trailingAnchor(), 8),
        small->firstBaselineAnchor().constraintEqualTo(big->firstBaselineAnchor()),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(small->frame(), Rect(98, 63, 60, 22)); // baseline at 80 = 50 + 30 = 63 + 17

    // The same metrics as the small view, but tied by the last baseline, which is measured up from
    // the bottom edge.
    auto last = std::make_shared<ContentView>(Size{60, 22}, 17, 5);
    root->addSubview(last);
    LayoutConstraint::activate({
        last->leadingAnchor().constraintEqualTo(small->trailingAnchor(), 8),
        last->lastBaselineAnchor().constraintEqualTo(big->lastBaselineAnchor()),
    });
    root->layoutIfNeeded();
    // The big view's last baseline is at 50 + 40 - 10 = 80, and this view's bottom lies 5 below
    // its own baseline, at 85.
    EXPECT_EQ(last->frame().maxY(), 50 + 40 - 10 + 5);
}

TEST(Layout, HuggingDecidesWhoStretchesAndCompressionWhoShrinks) {
    struct Case {
        const char* name;
        double width;
        LayoutPriority leftHugging, rightHugging;
        LayoutPriority leftCompression, rightCompression;
        double leftWidth, rightWidth;
    };
    // The contents want 100 + 150 = 250. At 300 there are 50 points to spare, and the side with
    // hugging 250 takes them all: 200 on the right in the first row, 150 on the left in the
    // second. At 200 there are 50 too few, and the side with resistance 749 loses them all. One
    // point of priority is enough to decide; the difference is not shared out.
    const Case cases[] = {
        {"room to spare: the lower hugging stretches", 300, 251, 250, 750, 750, 100, 200},
        {"room to spare, the other way round", 300, 250, 251, 750, 750, 150, 150},
        {"too narrow: the lower compression resistance shrinks", 200, 250, 250, 750, 749, 100, 100},
        {"too narrow, the other way round", 200, 250, 250, 749, 750, 50, 150},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree, so no priority or solution carries over from the row
        // before.
        auto root = window(c.width, 100);
        auto left = contentView({100, 20});
        auto right = contentView({150, 20});
        root->addSubview(left);
        root->addSubview(right);
        left->setContentHuggingPriority(c.leftHugging, LayoutAxis::horizontal);
        right->setContentHuggingPriority(c.rightHugging, LayoutAxis::horizontal);
        left->setContentCompressionResistancePriority(c.leftCompression, LayoutAxis::horizontal);
        right->setContentCompressionResistancePriority(c.rightCompression, LayoutAxis::horizontal);
        // The format leaves no gaps, so the two widths must add up to the window's width. It says
        // nothing about the vertical axis, which leaves the height to the intrinsic size.
        LayoutConstraint::activate(LayoutConstraint::constraintsWithVisualFormat(
            "H:|[left][right]|", LayoutFormatOptions::none, {}, {{"left", left}, {"right", right}}));
        root->layoutIfNeeded();
        EXPECT_EQ(left->frame().width(), c.leftWidth) << c.name;
        EXPECT_EQ(right->frame().width(), c.rightWidth) << c.name;
        EXPECT_EQ(left->frame().height(), 20) << c.name << ": the intrinsic height holds";
    }
}

TEST(Layout, IntrinsicSizeChangesReachTheEngine) {
    auto root = window();
    auto label = contentView({100, 20});
    root->addSubview(label);
    // Only the position is constrained; both dimensions have to come from the content size.
    LayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                label->topAnchor().constraintEqualTo(root->topAnchor())});
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame().size, (Size{100, 20}));
    // The test neither touches a constraint nor asks for layout here, so the content change itself
    // has to invalidate the earlier solution.
    label->setContent({140, 30});
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame().size, (Size{140, 30}));
    // A required compression resistance is a plain constraint; the size still follows.
    label->setContentCompressionResistancePriority(LayoutPriority::required, LayoutAxis::horizontal);
    // Compression resistance is only a lower bound: 140 wide would still satisfy a minimum of 90.
    // It is hugging that has to pull the width back down, even though the resistance is now
    // required.
    label->setContent({90, 30});
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame().size, (Size{90, 30}));
}

TEST(Layout, SafeAreaAndMarginGuides) {
    auto root = window(390, 844);
    // The insets run top, left, bottom, right, which leaves a safe area from 47 to 844 - 34 = 810,
    // a height of 763.
    root->setAdditionalSafeAreaInsets({47, 0, 34, 0});
    auto safe = constrained();
    auto margins = constrained();
    root->addSubview(safe);
    root->addSubview(margins);
    // The guides are taken from the root, and constraints tie to their anchors just as they do to
    // a view's.
    auto area = root->safeAreaLayoutGuide();
    auto guide = root->layoutMarginsGuide();
    LayoutConstraint::activate({
        safe->topAnchor().constraintEqualTo(area->topAnchor()),
        safe->bottomAnchor().constraintEqualTo(area->bottomAnchor()),
        safe->leadingAnchor().constraintEqualTo(area->leadingAnchor()),
        safe->trailingAnchor().constraintEqualTo(area->trailingAnchor()),
        margins->topAnchor().constraintEqualTo(guide->topAnchor()),
        margins->leadingAnchor().constraintEqualTo(guide->leadingAnchor()),
        margins->trailingAnchor().constraintEqualTo(guide->trailingAnchor()),
        margins->heightAnchor().constraintEqualToConstant(10),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(safe->frame(), Rect(0, 47, 390, 763));
    // The top is 47 + 8 = 55 and the width 390 - 2 × 8 = 374.
    EXPECT_EQ(margins->frame(), Rect(8, 55, 374, 10)); // 8-point margins measured from the safe area
    EXPECT_EQ(area->layoutFrame(), Rect(0, 47, 390, 763));

    // A subview only gets the part of the safe area it overlaps.
    EXPECT_EQ(safe->safeAreaInsets(), EdgeInsets{});
    auto top = View::create(Rect(0, 0, 390, 100));
    root->addSubview(top);
    root->layoutIfNeeded();
    // The view spans 0 to 100 and so reaches under the top 47 points, but it ends far above 810,
    // where the bottom inset begins.
    EXPECT_EQ(top->safeAreaInsets(), (EdgeInsets{47, 0, 0, 0}));

    // Margins the superview keeps: a view flush with the edge takes the superview's margin where it is larger.
    auto flush = View::create(Rect(0, 200, 100, 100));
    flush->setLayoutMargins({0, 2, 0, 2});
    flush->setPreservesSuperviewLayoutMargins(true);
    root->addSubview(flush);
    root->layoutIfNeeded();
    // The left edge touches the superview's, so the larger of 2 and 8 applies. The right edge is
    // at 100, well clear of the superview's margin at 382, and keeps its own 2.
    EXPECT_EQ(flush->effectiveLayoutMargins(), (EdgeInsets{0, 8, 0, 2}));
}

TEST(Layout, AnUnsatisfiableRequiredConstraintIsReportedOnceAndBrokenTheSameWayEveryTime) {
    CapturedDiagnostics diagnostics;
    auto root = window();
    auto box = constrained();
    root->addSubview(box);
    // Both widths are required and cannot hold together. The narrow one is created first and also
    // activated first, and the later one is expected to give way.
    auto narrow = box->widthAnchor().constraintEqualToConstant(100);
    auto wide = box->widthAnchor().constraintEqualToConstant(200);
    wide->setIdentifier("wide");
    narrow->setIdentifier("narrow");
    LayoutConstraint::activate({box->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                box->topAnchor().constraintEqualTo(root->topAnchor()),
                                box->heightAnchor().constraintEqualToConstant(10), narrow, wide});
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 100);
    // The count is asserted before the line is read, since indexing an empty list would be
    // undefined behaviour.
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("breaking wide"), std::string::npos) << diagnostics.lines[0];
    EXPECT_NE(diagnostics.lines[0].find("narrow"), std::string::npos) << diagnostics.lines[0];

    // Later passes keep it broken without a word; once the other goes, it holds.
    root->setNeedsLayout();
    // The new constant makes the engine solve the same conflict again. The width must follow to
    // 101 while the broken constraint stays broken and unreported.
    narrow->setConstant(101);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 101);
    EXPECT_EQ(diagnostics.lines.size(), 1u);
    // The wide constraint was not deactivated when it was broken, so removing its rival is enough
    // to bring it back at 200, without activating it again.
    narrow->setActive(false);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 200);
    EXPECT_EQ(diagnostics.lines.size(), 1u);
}

TEST(Layout, ARequiredFrameWinsOverTheNewestConflictingConstraint) {
    CapturedDiagnostics diagnostics;
    auto root = window(320, 480);
    auto box = constrained();
    root->addSubview(box);
    // This contradicts the root's own frame, not another constraint. It comes before the box's
    // width in the activation list, so a rule that simply broke the newest constraint would pick
    // the wrong one.
    auto tooWide = root->widthAnchor().constraintEqualToConstant(500);
    tooWide->setIdentifier("tooWide");
    LayoutConstraint::activate({tooWide, box->widthAnchor().constraintEqualTo(root->widthAnchor())});
    root->layoutIfNeeded();
    // The box copies the root's width, so 320 shows that the frame was kept and the 500 dropped.
    EXPECT_EQ(box->frame().width(), 320);
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("breaking tooWide"), std::string::npos) << diagnostics.lines[0];
}

TEST(Layout, AnOptionalBottomGivesWayToAZeroHeightWithoutAConflict) {
    // A footer: a stack of two 50-point buttons 24 below its top and 34 above its bottom (the bottom at 999).
    CapturedDiagnostics diagnostics;
    auto root = window(390, 844);
    auto footer = constrained();
    root->addSubview(footer);
    auto first = constrained();
    auto second = constrained();
    footer->addSubview(first);
    footer->addSubview(second);
    auto bottom = footer->bottomAnchor().constraintEqualTo(second->bottomAnchor(), 34);
    // One step below required: the constraint holds whenever it can, but may be left unsatisfied
    // without counting as a conflict.
    bottom->setPriority(999);
    LayoutConstraint::activate({
        footer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        footer->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        footer->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        first->topAnchor().constraintEqualTo(footer->topAnchor(), 24),
        second->topAnchor().constraintEqualTo(first->bottomAnchor(), 5),
        first->heightAnchor().constraintEqualToConstant(50),
        second->heightAnchor().constraintEqualToConstant(50),
        first->leadingAnchor().constraintEqualTo(footer->leadingAnchor(), 16),
        second->leadingAnchor().constraintEqualTo(footer->leadingAnchor(), 16),
        bottom,
    });
    root->layoutIfNeeded();
    // The height adds up from the chain: 24 + 50 + 5 + 50 + 34 = 163. The footer is tied to the
    // root's bottom, so its top is at 844 - 163 = 681.
    EXPECT_EQ(footer->frame(), Rect(0, 844 - 163, 390, 163));

    // The second button still ends 24 + 50 + 5 + 50 = 129 below the footer's top, so with a height
    // of 0 the bottom gap of 34 cannot hold. As the only optional link in the chain, it is the one
    // that yields.
    auto hidden = footer->heightAnchor().constraintEqualToConstant(0);
    hidden->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(footer->frame().height(), 0);
    // The zero height has to go before the next one is activated. Two required heights, 0 and 163,
    // would conflict if both were active during a layout and would put a line in the diagnostics.
    hidden->setActive(false);
    auto shown = footer->heightAnchor().constraintEqualToConstant(163);
    shown->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(footer->frame().height(), 163);
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}

TEST(Layout, ARequiredMinimumWidthPushesAnOptionalTrailingEdgeOut) {
    auto root = window(300, 600);
    auto column = constrained();
    auto button = constrained();
    root->addSubview(column);
    column->addSubview(button);
    // Here the view's own edge comes first, so the inset from the right is negative.
    auto trailing = column->trailingAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->trailingAnchor(), -20);
    trailing->setPriority(999);
    LayoutConstraint::activate({
        column->leadingAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->leadingAnchor(), 20),
        trailing,
        column->topAnchor().constraintEqualTo(root->topAnchor()),
        column->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        button->leadingAnchor().constraintEqualTo(column->leadingAnchor()),
        button->trailingAnchor().constraintEqualTo(column->trailingAnchor()),
        button->topAnchor().constraintEqualTo(column->topAnchor()),
        button->widthAnchor().constraintGreaterThanOrEqualToConstant(280),
        button->heightAnchor().constraintEqualToConstant(44),
    });
    root->layoutIfNeeded();
    // The insets would leave 300 - 20 - 20 = 260, less than the button's required 280. The
    // optional trailing edge gives way, and the column ends at 300 instead of 280.
    EXPECT_EQ(column->frame(), Rect(20, 0, 280, 600));
    EXPECT_EQ(button->frame().size, (Size{280, 44}));
    // With 400 points, 400 - 20 - 20 = 360 exceeds the minimum, so the trailing inset holds again.
    // A constraint that gave way once is not lost.
    root->setFrame(Rect(0, 0, 400, 600));
    root->layoutIfNeeded();
    EXPECT_EQ(button->frame().size, (Size{360, 44}));
}

TEST(Layout, ConstraintsToARemovedViewGoWithIt) {
    auto root = window();
    auto a = constrained();
    auto b = constrained();
    root->addSubview(a);
    root->addSubview(b);
    auto tie = b->leadingAnchor().constraintEqualTo(a->trailingAnchor(), 10);
    auto own = a->widthAnchor().constraintEqualToConstant(30);
    LayoutConstraint::activate({tie, own});
    // A constraint is held by the nearest common ancestor of its items: the root for two siblings,
    // and the view itself when it is the only item.
    EXPECT_EQ(tie->holder(), root);
    EXPECT_EQ(own->holder(), a);
    // Removal cuts the tie between the siblings, which no longer share an ancestor. The view's own
    // width stays with it, so it still applies if the view is added elsewhere.
    a->removeFromSuperview();
    EXPECT_FALSE(tie->isActive());
    EXPECT_TRUE(own->isActive()) << "held inside the removed view";
    EXPECT_EQ(root->constraints().size(), 0u);
}

TEST(Layout, ActivatingWithoutACommonAncestorIsADiagnosticNotACrash) {
    CapturedDiagnostics diagnostics;
    // Neither view has a superview, so no ancestor exists that could hold a constraint between
    // them.
    auto a = View::create();
    auto b = View::create();
    auto constraint = a->widthAnchor().constraintEqualTo(b->widthAnchor());
    constraint->setActive(true);
    EXPECT_FALSE(constraint->isActive());
    // An edge position needs a second item to be measured from; unlike a width, it cannot be equal
    // to a bare constant.
    auto invalid = LayoutConstraint::create(a, LayoutAttribute::left, LayoutRelation::equal, nullptr,
                                            LayoutAttribute::notAnAttribute, 1, 10);
    invalid->setActive(true);
    EXPECT_FALSE(invalid->isActive());
    // One line for each refused activation.
    EXPECT_EQ(diagnostics.lines.size(), 2u);
}

TEST(Layout, AutoresizingViewsFollowASuperviewThatConstraintsResize) {
    auto root = window(320, 480);
    auto panel = constrained();
    root->addSubview(panel);
    auto child = View::create(Rect(10, 10, 80, 20)); // in a 100 × 100 panel
    // With the width flexible and both side margins fixed, the child takes up all of the panel's
    // horizontal growth. The flexible top margin matters only when the height changes, which it
    // does not here.
    child->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
    auto width = panel->widthAnchor().constraintEqualToConstant(100);
    LayoutConstraint::activate({panel->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                panel->topAnchor().constraintEqualTo(root->topAnchor()), width,
                                panel->heightAnchor().constraintEqualToConstant(100)});
    root->layoutIfNeeded();
    // The child joins once the panel has its 100 × 100 size, so its frame is already right for
    // that size and only later growth resizes it.
    panel->addSubview(child);
    root->layoutIfNeeded();
    width->setConstant(200);
    panel->heightAnchor(); // anchors are cheap values
    root->layoutIfNeeded();
    EXPECT_EQ(panel->frame().size, (Size{200, 100}));
    // The panel grew by 100, so the width goes from 80 to 180; the margins of 10 on both sides
    // stay.
    EXPECT_EQ(child->frame(), Rect(10, 10, 180, 20));

    // A constrained view inside it is placed through the autoresized chain.
    auto inner = constrained();
    child->addSubview(inner);
    LayoutConstraint::activate({inner->trailingAnchor().constraintEqualTo(panel->trailingAnchor(), -5),
                                inner->widthAnchor().constraintEqualToConstant(20),
                                inner->heightAnchor().constraintEqualToConstant(5),
                                inner->topAnchor().constraintEqualTo(child->topAnchor())});
    root->layoutIfNeeded();
    // The panel's right edge is at 200, so the view spans 175 to 195 there. The child starts at
    // 10, which makes that 165 in the child's coordinates.
    EXPECT_EQ(inner->frame(), Rect(165, 0, 20, 5));
}

TEST(Layout, FittingSizeIsSolvedApartFromTheSuperview) {
    auto root = window();
    auto card = constrained();
    root->addSubview(card);
    auto title = contentView({120, 20});
    auto text = contentView({200, 40});
    card->addSubview(title);
    card->addSubview(text);
    LayoutConstraint::activate({
        title->topAnchor().constraintEqualTo(card->topAnchor(), 15),
        title->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 16),
        text->topAnchor().constraintEqualTo(title->bottomAnchor(), 8),
        text->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 16),
        card->trailingAnchor().constraintGreaterThanOrEqualTo(text->trailingAnchor(), 16),
        card->trailingAnchor().constraintGreaterThanOrEqualTo(title->trailingAnchor(), 16),
        card->bottomAnchor().constraintEqualTo(text->bottomAnchor()),
        // Ties to the superview do not count when fitting.
        card->widthAnchor().constraintEqualTo(root->widthAnchor()),
    });
    // The width is the wider text plus its insets, 16 + 200 + 16 = 232, and the height 15 + 20 + 8
    // + 40 = 83. If the tie to the window counted, the width would be 320.
    EXPECT_EQ(card->systemLayoutSizeFitting(View::layoutFittingCompressedSize), (Size{232, 83}));
    // The trailing constraints are only minimums, so the card can widen to the full target.
    // Vertically equalities fix every distance, so the height stays 83.
    EXPECT_EQ(card->systemLayoutSizeFitting(View::layoutFittingExpandedSize), (Size{10000, 83}));
    // A required width of 300 is above the minimum of 232 and is taken exactly. The height target
    // of 0 has only the low fitting priority and yields to the content's 83.
    EXPECT_EQ(card->systemLayoutSizeFitting({300, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel),
              (Size{300, 83}));
}

TEST(Layout, FreeStandingGuidesSpaceViews) {
    auto root = window(300, 100);
    auto a = contentView({50, 10});
    auto b = contentView({50, 10});
    root->addSubview(a);
    root->addSubview(b);
    // A guide takes part in layout like a view but is not a subview. It has to be added to the
    // root before activation, so that it shares an ancestor with the views.
    auto gap = LayoutGuide::create();
    root->addLayoutGuide(gap);
    LayoutConstraint::activate({
        a->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        gap->leadingAnchor().constraintEqualTo(a->trailingAnchor()),
        b->leadingAnchor().constraintEqualTo(gap->trailingAnchor()),
        b->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        a->widthAnchor().constraintEqualTo(b->widthAnchor()),
        gap->widthAnchor().constraintEqualTo(a->widthAnchor(), 2, 0),
    });
    root->layoutIfNeeded();
    // The three widths are w, 2w and w, and 4w = 300 gives 75. The views stretch beyond their
    // content width of 50, since hugging is weaker than the required chain.
    EXPECT_EQ(a->frame().width(), 75);
    EXPECT_EQ(b->frame().minX(), 225);
    EXPECT_EQ(gap->layoutFrame().width(), 150);
}

TEST(Layout, ConstantChangesReSolveWithoutRebuilding) {
    auto root = window();
    auto box = constrained();
    root->addSubview(box);
    auto left = box->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10);
    LayoutConstraint::activate({left, box->widthAnchor().constraintEqualToConstant(10),
                                box->topAnchor().constraintEqualTo(root->topAnchor()),
                                box->heightAnchor().constraintEqualToConstant(10)});
    root->layoutIfNeeded();
    // The values go up, down and back to the edge, and 35.5 has to come through unrounded. The
    // same constraint stays active throughout, so an error left over from one step would show in
    // the next.
    for (double x : {20.0, 35.5, 0.0, 12.0}) {
        left->setConstant(x);
        root->layoutIfNeeded();
        EXPECT_EQ(box->frame().minX(), x);
    }
}

TEST(Layout, LeadingAndTrailingConstantsPointInwardRightToLeft) {
    // Leading is the right edge there, and a positive leading constant moves towards the trailing side (left).
    auto root = window(320, 200);
    // The direction is overridden on the root alone; the subviews inherit it.
    TraitCollection traits;
    traits.layoutDirection = LayoutDirection::rightToLeft;
    root->setOverrideTraitCollection(traits);
    auto box = constrained();
    auto badge = constrained();
    root->addSubview(box);
    root->addSubview(badge);
    auto leading = box->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16);
    LayoutConstraint::activate({
        leading,
        box->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -24),
        box->topAnchor().constraintEqualTo(root->topAnchor(), 10),
        box->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -10),
        // Mixed with a direction-free attribute: still measured from leading to trailing.
        badge->leadingAnchor().constraintEqualTo(box->centerXAnchor(), 5),
        badge->widthAnchor().constraintEqualToConstant(30),
        badge->topAnchor().constraintEqualTo(root->topAnchor()),
        badge->heightAnchor().constraintEqualToConstant(10),
    });
    root->layoutIfNeeded();
    // Leading puts the right edge at 320 - 16 = 304 and trailing the left edge at 0 + 24, which
    // leaves a width of 280.
    EXPECT_EQ(box->frame(), Rect(24, 10, 280, 180)) << describeTree(*root);
    // The box's centre is at 24 + 140 = 164. The badge's leading edge, its right one, lies 5
    // further left at 159, and its origin at 159 - 30 = 129.
    EXPECT_EQ(badge->frame(), Rect(129, 0, 30, 10)) << describeTree(*root);

    // A changed constant takes the same direction, and going back to left to right turns the edges round again.
    leading->setConstant(40);
    root->layoutIfNeeded();
    // Only the right edge moves, to 320 - 40 = 280, so the origin stays at 24 and the width
    // becomes 256.
    EXPECT_EQ(box->frame(), Rect(24, 10, 256, 180));
    root->setOverrideTraitCollection(std::nullopt);
    root->layoutIfNeeded();
    // Left to right, the 40 is measured from the left and the 24 from the right, so the width
    // stays 256 and only the origin changes.
    EXPECT_EQ(box->frame(), Rect(40, 10, 256, 180));
}

TEST(Layout, AFrameAdjustedAfterPlacingStaysUntilTheSolutionMovesOrTheSuperviewLaysOutAgain) {
    auto root = window();
    auto holder = constrained();
    auto box = constrained();
    auto other = constrained();
    root->addSubview(holder);
    holder->addSubview(box);
    root->addSubview(other);
    auto otherHeight = other->heightAnchor().constraintEqualToConstant(10);
    auto boxTop = box->topAnchor().constraintEqualTo(holder->topAnchor(), 20);
    LayoutConstraint::activate({holder->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                holder->topAnchor().constraintEqualTo(root->topAnchor()),
                                holder->widthAnchor().constraintEqualToConstant(100),
                                holder->heightAnchor().constraintEqualToConstant(100),
                                box->leadingAnchor().constraintEqualTo(holder->leadingAnchor()), boxTop,
                                box->widthAnchor().constraintEqualToConstant(40),
                                box->heightAnchor().constraintEqualToConstant(40), otherHeight});
    root->layoutIfNeeded();
    // The solution for this view is still (0, 20, 40, 40); the frame is set over it by hand,
    // without changing any constraint.
    box->setFrame(Rect(2, 22, 36, 36));

    // A change elsewhere in the tree leaves the adjusted view where its owner put it.
    otherHeight->setConstant(30);
    root->layoutIfNeeded();
    EXPECT_EQ(other->frame().height(), 30);
    EXPECT_EQ(box->frame(), Rect(2, 22, 36, 36));

    // Its own solution moving, or its superview laying out, places it from the solution again.
    boxTop->setConstant(24);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), Rect(0, 24, 40, 40));
    box->setFrame(Rect(2, 26, 36, 36));
    // The solution does not change this time. Marking the superview is enough to have its subviews
    // placed again.
    holder->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), Rect(0, 24, 40, 40));
}

namespace {

// Asks for another layout each time it is laid out, as a view whose size flips between two answers does.
class RestlessView : public View {
public:
    // The request comes after the base class has done its work, while the pass is still running,
    // so the view is dirty again as soon as it has been laid out.
    void layoutSubviews() override {
        View::layoutSubviews();
        setNeedsLayout();
    }
};

} // namespace

TEST(Layout, ALayoutThatNeverSettlesIsNamedOnceAndCountedEveryPass) {
    CapturedDiagnostics diagnostics;
    auto root = window();
    auto restless = std::make_shared<RestlessView>();
    root->addSubview(restless);
    // The counter is shared by the whole program and may already have been raised, so the test
    // compares differences.
    const auto before = unsettledLayoutPasses();
    for (int pass = 0; pass < 3; ++pass) {
        // Marking the root makes each round a full pass of its own.
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    // Each of the three passes counts, while the diagnostic is written for the first one only.
    EXPECT_EQ(unsettledLayoutPasses(), before + 3);
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("did not settle"), std::string::npos) << diagnostics.lines[0];

    // A view that settles adds nothing.
    restless->removeFromSuperview();
    root->setNeedsLayout();
    root->layoutIfNeeded();
    // Without the restless view the pass settles, and the total stays where it was.
    EXPECT_EQ(unsettledLayoutPasses(), before + 3);
}
