/*
 * Lays out stack views in a test window and compares their members' frames with numbers worked out
 * by hand. All but the last test go through StackFixture, which pins a stack in place, fills it
 * with content views of known size and runs the layout when asked. After a change the layout has
 * to run again before frames are read, and a member's frame is relative to its stack. Two tests
 * also capture diagnostics and require that there are none.
 */
#include "support/ViewTestSupport.h"
#include "ui/StackView.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::CapturedDiagnostics;
using uitest::ContentView;
using uitest::contentView;
using uitest::TestWindow;

namespace {

// A stack placed at (10, 20) in a window, sized by the constraints given (or by its content).
struct StackFixture {
    std::shared_ptr<TestWindow> window = std::make_shared<TestWindow>(Rect(0, 0, 400, 800));
    std::shared_ptr<StackView> stack = StackView::create();

    explicit StackFixture(std::optional<Size> size = std::nullopt) {
        // Without this, constraints derived from the stack's frame would compete with the ones
        // activated below.
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(stack);
        LayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
                                    stack->topAnchor().constraintEqualTo(window->topAnchor(), 20)});
        // With no size given, just the position is fixed, and the members decide how wide and high
        // the stack gets.
        if (size) {
            LayoutConstraint::activate({stack->widthAnchor().constraintEqualToConstant(size->width),
                                        stack->heightAnchor().constraintEqualToConstant(size->height)});
        }
    }
    std::shared_ptr<ContentView> add(Size content) {
        auto view = contentView(content);
        stack->addArrangedSubview(view);
        return view;
    }
    void layout() { window->layoutIfNeeded(); }
};

} // namespace

TEST(StackView, HiddenMembersTakeNoSpaceAndTransparentOnesKeepIt) {
    StackFixture f;
    f.stack->setAxis(LayoutAxis::vertical);
    f.stack->setSpacing(5);
    auto a = f.add({100, 20});
    auto b = f.add({100, 30});
    auto c = f.add({100, 40});
    // Replaces the spacing of 5 after the first view: the second starts at 20 + 10 = 30, the third
    // at 30 + 30 + 5 = 65, and the stack ends at 105.
    f.stack->setCustomSpacing(10, a);
    f.layout();
    EXPECT_EQ(a->frame(), Rect(0, 0, 100, 20));
    EXPECT_EQ(b->frame(), Rect(0, 30, 100, 30));
    EXPECT_EQ(c->frame(), Rect(0, 65, 100, 40));
    EXPECT_EQ(f.stack->frame(), Rect(10, 20, 100, 105));

    b->setAlpha(0);
    f.layout();
    EXPECT_EQ(c->frame().minY(), 65);

    b->setHidden(true);
    f.layout();
    EXPECT_EQ(c->frame().minY(), 30) << "the spacing after the first view still applies";
    // 20 + 10 + 40: the hidden view takes its own spacing of 5 with it.
    EXPECT_EQ(f.stack->frame().height(), 70);

    a->setHidden(true);
    f.layout();
    EXPECT_EQ(c->frame().minY(), 0) << "no spacing after a hidden view";

    a->setHidden(false);
    // Shown again before it is removed, so the space it gives up next is due to the removal and
    // not to being hidden.
    b->setHidden(false);
    f.stack->removeArrangedSubview(b);
    f.layout();
    EXPECT_EQ(c->frame().minY(), 30);
    EXPECT_EQ(b->superview(), f.stack) << "still a subview";
}

TEST(StackView, AHiddenMemberWhoseMarginsFollowItsFrameStaysCollapsedAcrossTheStack) {
    // Its margins grow with any part of it outside the stack, so a member left free grows without end.
    CapturedDiagnostics diagnostics;
    StackFixture f(Size{200, 100});
    f.stack->setAxis(LayoutAxis::vertical);
    auto title = StackView::create({contentView({80, 20})});
    title->setDirectionalLayoutMargins({0, 16, 0, 16});
    title->setLayoutMarginsRelativeArrangement(true);
    f.stack->addArrangedSubview(title);
    f.add({100, 30});
    title->setHidden(true);
    f.layout();
    // Collapsed along the axis alone: no height, but the stack's full width of 200, so it stays
    // inside the stack and its margins have nothing to grow from.
    EXPECT_EQ(title->frame(), Rect(0, 0, 200, 0));
    // gtest evaluates the streamed part only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}

TEST(StackView, Distributions) {
    struct Case {
        const char* name;
        StackView::Distribution distribution;
        double width;
        std::vector<double> content;
        std::vector<Rect> frames; // x and width along the row
    };
    // Two gaps of 10 lie between the three visible members. Fill gives the spare 320 - 20 - 180 =
    // 120 to the last one, 70 + 120 = 190. Filling equally gives (320 - 20) / 3 = 100 each.
    // Filling proportionally shares 600 as 50 : 100 : 150, which doubles each width. Equal spacing
    // keeps the widths and widens the gaps to (300 - 150) / 2 = 75, so the spacing of 10 acts as a
    // minimum there.
    const Case cases[] = {
        {"fill: the lowest hugging stretches",
         StackView::Distribution::fill,
         320,
         {50, 60, 70},
         {Rect(0, 0, 50, 10), Rect(60, 0, 60, 10), Rect(130, 0, 190, 10)}},
        {"fill equally",
         StackView::Distribution::fillEqually,
         320,
         {50, 60, 70},
         {Rect(0, 0, 100, 10), Rect(110, 0, 100, 10), Rect(220, 0, 100, 10)}},
        {"fill proportionally",
         StackView::Distribution::fillProportionally,
         620,
         {50, 100, 150},
         {Rect(0, 0, 100, 10), Rect(110, 0, 200, 10), Rect(320, 0, 300, 10)}},
        {"equal spacing",
         StackView::Distribution::equalSpacing,
         300,
         {50, 50, 50},
         {Rect(0, 0, 50, 10), Rect(125, 0, 50, 10), Rect(250, 0, 50, 10)}},
    };
    for (const Case& c : cases) {
        StackFixture f(Size{c.width, 10});
        f.stack->setDistribution(c.distribution);
        f.stack->setSpacing(10);
        std::vector<std::shared_ptr<ContentView>> views;
        for (std::size_t i = 0; i < c.content.size(); ++i) {
            views.push_back(f.add({c.content[i], 10}));
            // Priorities of 252, 251 and 250 make the last member the one that hugs its content
            // least, so it is the one fill stretches.
            views.back()->setContentHuggingPriority(LayoutPriority(float(252 - i)), LayoutAxis::horizontal);
            if (i == 0) {
                // A hidden member, of a size that would change every distribution if it counted.
                auto hidden = f.add({500, 10});
                hidden->setHidden(true);
                // The spacing after the hidden member has to vanish with it, or the next view
                // would start 100 further on.
                f.stack->setCustomSpacing(100, hidden);
            }
        }
        views.back()->setAlpha(0); // keeps its place
        f.layout();
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->frame(), c.frames[i]) << c.name << ", view " << i << "\n" << describeTree(*f.window);
        }
    }
}

TEST(StackView, Alignments) {
    using A = StackView::Alignment;
    struct Case {
        A alignment;
        Rect frame;
    };
    const Case cases[] = {
        {A::fill, Rect(0, 0, 200, 20)},
        {A::leading, Rect(0, 0, 100, 20)},
        {A::center, Rect(50, 0, 100, 20)},
        {A::trailing, Rect(100, 0, 100, 20)},
    };
    for (const Case& c : cases) {
        StackFixture f;
        f.stack->setAxis(LayoutAxis::vertical);
        f.stack->setAlignment(c.alignment);
        // The wider member sets the stack's width to 200, which leaves the narrow one 100 to be
        // aligned in: centred, it starts at 50.
        f.add({200, 10});
        auto narrow = f.add({100, 20});
        f.layout();
        EXPECT_EQ(narrow->frame().size.height, 20);
        // The table's frames start at 0; the shift of 10 is the height of the member above.
        EXPECT_EQ(narrow->frame(), c.frame.offsetBy(0, 10)) << int(c.alignment);
        EXPECT_EQ(f.stack->frame().width(), 200) << "as wide as its widest member";
    }
}

TEST(StackView, FirstBaselineAlignmentInARow) {
    StackFixture f;
    f.stack->setAlignment(StackView::Alignment::firstBaseline);
    f.stack->setSpacing(8);
    auto big = std::make_shared<ContentView>(Size{80, 40}, 30, 10);
    auto small = std::make_shared<ContentView>(Size{60, 22}, 17, 5);
    f.stack->addArrangedSubview(big);
    f.stack->addArrangedSubview(small);
    f.layout();
    EXPECT_EQ(big->frame(), Rect(0, 0, 80, 40));
    // The baselines lie 30 and 17 below the tops, so the small view moves down by 30 - 17 = 13. It
    // starts at 80 + 8 = 88 and ends at 35, so the big view alone sets the height of 40.
    EXPECT_EQ(small->frame(), Rect(88, 13, 60, 22));
    EXPECT_EQ(f.stack->frame().size, (Size{148, 40}));
}

TEST(StackView, ArrangesWithinItsMarginsWhenAsked) {
    StackFixture f(Size{200, 100});
    f.stack->setAxis(LayoutAxis::vertical);
    f.stack->setLayoutMargins({5, 10, 15, 20});
    f.stack->setLayoutMarginsRelativeArrangement(true);
    auto only = f.add({50, 50});
    // Below the other priorities used here, so the member readily grows past its own height of 50.
    only->setContentHuggingPriority(LayoutPriority(200), LayoutAxis::vertical);
    f.layout();
    // The margins are top, left, bottom, right: 200 - 10 - 20 = 170 wide and 100 - 5 - 15 = 80
    // high.
    EXPECT_EQ(only->frame(), Rect(10, 5, 170, 80));
}

TEST(StackView, NestedStacksCentreContentOnAWeightedLineOfTheSafeArea) {
    // A loading screen: a column (indicator, title, subtitle, button) centred in a row that spans at least the
    // safe area, whose centre is pulled towards 0.66 of the safe area's centre at priority 250.
    CapturedDiagnostics diagnostics;
    auto screen = std::make_shared<TestWindow>(Rect(0, 0, 390, 844));
    screen->setAdditionalSafeAreaInsets({47, 0, 34, 0});
    auto indicator = contentView({37, 37});
    auto title = contentView({120, 28});
    auto subtitle = contentView({200, 22});
    // Given no size here; its width and height come from the constraints activated below.
    auto button = contentView();
    auto column = StackView::create({indicator, title, subtitle, button});
    column->setAxis(LayoutAxis::vertical);
    column->setAlignment(StackView::Alignment::center);
    column->setSpacing(10);
    column->setCustomSpacing(20, subtitle);
    auto row = StackView::create({column});
    row->setAlignment(StackView::Alignment::center);
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->addSubview(row);
    auto safe = screen->safeAreaLayoutGuide();
    auto trailing = row->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -20);
    // Just under required, so this edge can give way where the required constraints leave no room
    // for it.
    trailing->setPriority(999);
    auto centre = LayoutConstraint::create(row, LayoutAttribute::centerY, LayoutRelation::equal, safe,
                                           LayoutAttribute::centerY, 0.66, 0);
    // Weak, so it shifts the row only as far as the required constraints allow. The row's top and
    // bottom are limited in one direction each, so it can reach past the safe area: with its foot
    // at 810 and its centre at 282.81, its top lies at about -244.
    centre->setPriority(250);
    LayoutConstraint::activate({
        button->widthAnchor().constraintGreaterThanOrEqualToConstant(280),
        button->heightAnchor().constraintEqualToConstant(44),
        row->leadingAnchor().constraintEqualTo(safe->leadingAnchor(), 20),
        trailing,
        row->topAnchor().constraintLessThanOrEqualTo(safe->topAnchor()),
        row->bottomAnchor().constraintGreaterThanOrEqualTo(safe->bottomAnchor()),
        centre,
    });
    // With three members hidden the indicator is all that is left in the column, so its centre is
    // the column's.
    title->setHidden(true);
    subtitle->setHidden(true);
    button->setHidden(true);
    screen->layoutIfNeeded();
    Rect spinner = indicator->convertTo(indicator->bounds(), screen);
    // The safe area is 844 - 47 - 34 = 763 high, so its centre is at 428.5 and the line at 0.66 *
    // 428.5 = 282.81.
    EXPECT_NEAR(spinner.midY(), 0.66 * (47 + 763 / 2.0), 1e-9) << describeTree(*screen);
    EXPECT_EQ(spinner.midX(), 195);
    // 390 less 20 on either side, which also puts the middle at 20 + 175 = 195.
    EXPECT_EQ(row->frame().width(), 350);

    // Everything shown: the column grows around the same line, the button at least 280 wide and 44 high.
    title->setHidden(false);
    subtitle->setHidden(false);
    button->setHidden(false);
    screen->layoutIfNeeded();
    Rect buttonFrame = button->convertTo(button->bounds(), screen);
    EXPECT_EQ(buttonFrame.size, (Size{280, 44}));
    // The custom spacing of 20 after the subtitle stands in for the column's 10.
    EXPECT_EQ(subtitle->frame().maxY() + 20, button->frame().minY());
    Rect columnFrame = column->convertTo(column->bounds(), screen);
    // The column is now 171 high, 131 of content and 40 of spacing, and still centred on the same
    // line.
    EXPECT_NEAR(columnFrame.midY(), 0.66 * (47 + 763 / 2.0), 1e-9);
    EXPECT_TRUE(diagnostics.lines.empty()) << diagnostics.lines.front();
}
