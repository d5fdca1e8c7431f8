/*
 * Feeds visual format strings to LayoutConstraint and checks them from three sides: the frames
 * they lead to, the constraints they are read into, and what happens when one cannot be read. The
 * frame test takes each format through parsing, activation and a layout pass, in that order, since
 * the constraints come back inactive and frames follow only from layout. The other two tests look
 * at the returned list alone and never lay anything out.
 */
#include "support/ViewTestSupport.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::CapturedDiagnostics;
using uitest::contentView;
using uitest::TestWindow;

namespace {

// The options apply to each format of a case. An empty b means that b's frame is not checked, for
// cases whose formats leave b out.
struct Case {
    std::vector<std::string> formats;
    LayoutFormatOptions options = LayoutFormatOptions::none;
    Rect a, b;
};

} // namespace

// A bare hyphen stands for 8 points and a named or bracketed one for its own value: "[a]-[b]" puts
// b at 50 + 8 = 58, while "-(m)-" with m = 12 leaves a 200 - 12 = 188 wide. Equal widths around a
// gap of 10 give (200 - 10) / 2 = 95 each. Centred on a's middle at 30 + 10 = 40, b of height 10
// starts at 35. Right to left, the 12 counts from the right edge: 200 - 12 - 50 = 138.
TEST(VisualFormat, LaysOutWhatTheFormatsSay) {
    // Two views (content 50 × 20 and 30 × 10) in a 200 × 100 superview with 8-point margins.
    const Case cases[] = {
        {{"H:|-(m)-[a]|", "V:|[a][b]|", "H:|[b]|"},
         LayoutFormatOptions::none,
         Rect(12, 0, 188, 20),
         Rect(0, 20, 200, 80)},
        {{"H:|[a]-[b]", "V:|[a]", "V:|[b]"}, LayoutFormatOptions::none, Rect(0, 0, 50, 20), Rect(58, 0, 30, 10)},
        {{"H:|-[a]-|", "V:|-[a]-|"}, LayoutFormatOptions::none, Rect(8, 8, 184, 84), Rect()},
        {{"H:[a]-(>=0)-|", "H:|-m-[a]", "V:|-(20)-[a(==44@750)]"},
         LayoutFormatOptions::none,
         Rect(12, 20, 50, 44),
         Rect()},
        {{"H:|[a(==b)]-10-[b]|", "V:|[a]", "V:|[b]"},
         LayoutFormatOptions::none,
         Rect(0, 0, 95, 20),
         Rect(105, 0, 95, 10)},
        {{"H:|[a][b]", "V:|-(30)-[a]"},
         LayoutFormatOptions::alignAllCenterY,
         Rect(0, 30, 50, 20),
         Rect(50, 35, 30, 10)},
        {{"V:|[a]-bottom-|", "H:|[a]"}, LayoutFormatOptions::none, Rect(0, 0, 50, 88), Rect()},
        {{"H:|-(m)-[a]", "V:|[a]"}, LayoutFormatOptions::directionRightToLeft, Rect(138, 0, 50, 20), Rect()},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that constraints activated for one cannot pull on the next.
        auto root = std::make_shared<TestWindow>(Rect(0, 0, 200, 100));
        auto a = contentView({50, 20});
        auto b = contentView({30, 10});
        b->setContentHuggingPriority(249, LayoutAxis::vertical); // b stretches where both could
        root->addSubview(a);
        root->addSubview(b);
        std::map<std::string, std::shared_ptr<View>> views{{"a", a}, {"b", b}};
        std::map<std::string, double> metrics{{"m", 12}, {"bottom", 12}};
        std::string joined;
        for (const auto& format : c.formats) {
            auto made = LayoutConstraint::constraintsWithVisualFormat(format, c.options, metrics, views);
            // Stops here on an empty list, because front() below needs an element.
            ASSERT_FALSE(made.empty()) << format;
            EXPECT_FALSE(made.front()->isActive()) << "made inactive";
            LayoutConstraint::activate(made);
            joined += format + " ";
        }
        root->layoutIfNeeded();
        EXPECT_EQ(a->frame(), c.a) << joined << "\n" << describeTree(*root);
        if (!c.b.isEmpty()) {
            EXPECT_EQ(b->frame(), c.b) << joined;
        }
    }
}

TEST(VisualFormat, ReadsPrioritiesAndRelations) {
    auto root = View::create(Rect(0, 0, 100, 100));
    auto a = View::create();
    root->addSubview(a);
    // One predicate list can hold several relations, and each becomes a constraint of its own: two
    // for the gap and one for the height make three. The view's own size comes first in the
    // result, then the gap's two in written order.
    auto made = LayoutConstraint::constraintsWithVisualFormat("V:|-(>=8,<=20@750)-[a(>=44)]", LayoutFormatOptions::none,
                                                              {}, {{"a", a}});
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->firstAttribute(), LayoutAttribute::height);
    EXPECT_EQ(made[0]->relation(), LayoutRelation::greaterThanOrEqual);
    EXPECT_EQ(made[0]->constant(), 44);
    EXPECT_EQ(made[1]->relation(), LayoutRelation::greaterThanOrEqual);
    EXPECT_EQ(made[2]->relation(), LayoutRelation::lessThanOrEqual);
    EXPECT_EQ(made[2]->constant(), 20);
    EXPECT_EQ(float(made[2]->priority()), 750);
    // The gap is measured from a to its superview, so the constant stays positive: a's top is at
    // most root's plus 20.
    EXPECT_EQ(made[2]->firstItem(), a);
    EXPECT_EQ(made[2]->secondItem(), root);
}

TEST(VisualFormat, FormatsThatDoNotParseGiveNothingAndADiagnostic) {
    CapturedDiagnostics diagnostics;
    auto root = View::create();
    auto a = View::create();
    root->addSubview(a);
    // Never given a superview, so the "|" in its format has no view to refer to.
    auto loose = View::create();
    // In turn: a view not in the map, a relation without a number, text after the end, a metric
    // not in the empty map, and an unclosed bracket.
    for (std::string format : {"H:|[missing]|", "H:|[a]-(>=)-|", "H:|[a]|x", "H:|-(unknown)-[a]", "V:[a"}) {
        EXPECT_TRUE(
            LayoutConstraint::constraintsWithVisualFormat(format, LayoutFormatOptions::none, {}, {{"a", a}}).empty())
            << format;
    }
    EXPECT_TRUE(LayoutConstraint::constraintsWithVisualFormat("H:|[v]|", LayoutFormatOptions::none, {}, {{"v", loose}})
                    .empty());
    // Five formats from the loop and the one for the loose view, one line each; the first belongs
    // to the missing view.
    EXPECT_EQ(diagnostics.lines.size(), 6u);
    EXPECT_NE(diagnostics.lines[0].find("missing"), std::string::npos) << diagnostics.lines[0];
}
