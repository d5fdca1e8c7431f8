/*
 * Checks the layout helpers by solving real constraints and comparing the frames that come out.
 * The pinning tests add a subview to a 320 by 200 window, lay it out, and read its place among the
 * siblings and its frame. The width tests follow one value that a view keeps in step with both a
 * constraint and its frame, where a flag decides which of the two leads.
 */
#include "Components/LayoutHelpers.h"
#include "Components/WidthResizingView.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using brivant::addPinnedSubview;
using brivant::ViewOrder;
using brivant::WidthResizingView;
using ui::DirectionalEdgeInsets;
using ui::Rect;
using ui::View;

namespace {

// A child that is not there gives the number of subviews, which matches no expected index.
std::size_t indexOf(const View& parent, const std::shared_ptr<View>& child) {
    const auto& subviews = parent.subviews();
    return static_cast<std::size_t>(std::find(subviews.begin(), subviews.end(), child) - subviews.begin());
}

} // namespace

TEST(PinnedSubview, GoesWhereTheOrderSaysWithInsetsInward) {
    struct Case {
        const char* name;
        int order; // 0 above the first, 1 below the second, 2 on top
        std::size_t index;
    };
    // Starting from first and second, above the first gives first, pinned, second, and so does
    // below the second: index 1 both times. On top gives index 2.
    for (const Case& c : {Case{"above", 0, 1}, Case{"below", 1, 1}, Case{"top", 2, 2}}) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 200));
        auto first = View::create(Rect(0, 0, 10, 10));
        auto second = View::create(Rect(0, 0, 10, 10));
        root->addSubview(first);
        root->addSubview(second);
        ViewOrder order = c.order == 0   ? ViewOrder::above(first)
                          : c.order == 1 ? ViewOrder::below(second)
                                         : ViewOrder::top();
        auto pinned = View::create();
        // The insets run top, leading, bottom, trailing. The two null guides leave both axes on
        // the root's own edges.
        addPinnedSubview(*root, pinned, order, nullptr, nullptr, DirectionalEdgeInsets{12, 16, 12, 24});
        EXPECT_FALSE(pinned->translatesAutoresizingMaskIntoConstraints());
        EXPECT_EQ(indexOf(*root, pinned), c.index);
        EXPECT_EQ(root->subviews().size(), 3u);
        root->layoutIfNeeded();
        // 320 - 16 - 24 = 280 across and 200 - 12 - 12 = 176 down. The unequal side insets would
        // expose a swap of leading and trailing.
        EXPECT_EQ(pinned->frame(), Rect(16, 12, 280, 176));
    }
}

TEST(PinnedSubview, RightToLeftPutsTheLeadingInsetOnTheRight) {
    auto root = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 200));
    ui::TraitCollection traits;
    traits.layoutDirection = ui::LayoutDirection::rightToLeft;
    root->setOverrideTraitCollection(traits);
    auto pinned = View::create();
    addPinnedSubview(*root, pinned, ViewOrder::top(), nullptr, nullptr, DirectionalEdgeInsets{12, 16, 12, 24});
    root->layoutIfNeeded();
    // The width is still 280, but now the trailing 24 is on the left: 24 + 280 = 304, which leaves
    // the leading 16 on the right.
    EXPECT_EQ(pinned->frame(), Rect(24, 12, 280, 176));
}

TEST(PinnedSubview, EachAxisFollowsItsOwnGuideOrTheView) {
    auto root = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 200));
    // A guide inset by 40 on every side.
    auto guide = ui::LayoutGuide::create();
    root->addLayoutGuide(guide);
    ui::LayoutConstraint::activate({
        guide->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 40),
        guide->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -40),
        guide->topAnchor().constraintEqualTo(root->topAnchor(), 40),
        guide->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -40),
    });
    auto horizontal = View::create();
    auto vertical = View::create();
    addPinnedSubview(*root, horizontal, ViewOrder::top(), guide, nullptr, {});
    addPinnedSubview(*root, vertical, ViewOrder::top(), nullptr, guide, {});
    root->layoutIfNeeded();
    // Only the guided axis shrinks, here to 320 - 2 * 40 = 240. The other spans the root, and the
    // vertical case mirrors it with 200 - 80 = 120.
    EXPECT_EQ(horizontal->frame(), Rect(40, 0, 240, 200));
    EXPECT_EQ(vertical->frame(), Rect(0, 40, 320, 120));
}

TEST(WidthResizingView, KeepsOneWidthConstraintAt999) {
    auto view = WidthResizingView::create();
    EXPECT_EQ(view->width(), 320);
    EXPECT_EQ(view->widthConstraint(), nullptr);
    auto widthConstraints = [&] {
        std::vector<std::shared_ptr<ui::LayoutConstraint>> found;
        for (const auto& c : view->constraints()) {
            if (c->firstAttribute() == ui::LayoutAttribute::width && c->isActive()) {
                found.push_back(c);
            }
        }
        return found;
    };
    // Repeated calls must reuse or replace the constraint; a new one each round would leave three
    // active.
    for (int round = 0; round < 3; ++round) {
        view->setWidth(200);
    }
    auto found = widthConstraints();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), view->widthConstraint());
    EXPECT_EQ(found.front()->constant(), 200);
    // One below the required priority of 1000, so a required constraint from outside can win
    // without a conflict.
    EXPECT_EQ(static_cast<float>(found.front()->priority()), 999.0F);

    // A frame from outside becomes the width.
    view->setFrame(Rect(5, 5, 250, 40));
    EXPECT_EQ(view->width(), 250);
    ASSERT_EQ(widthConstraints().size(), 1u);
    EXPECT_EQ(view->widthConstraint()->constant(), 250);
}

TEST(WidthResizingView, SizesItsOwnFrameWhenToldTo) {
    auto view = WidthResizingView::create(Rect(10, 10, 50, 50));
    auto content = View::create();
    addPinnedSubview(*view, content, ViewOrder::top(), nullptr, nullptr, DirectionalEdgeInsets{10, 0, 10, 0});
    content->heightAnchor().constraintEqualToConstant(44)->setActive(true);
    // From here on a new width drives the frame, the reverse of the test above, where a new frame
    // drove the width.
    view->setShouldUpdateFrameWhenSettingWidth(true);
    view->setWidth(200);
    // The height comes from the content: 10 + 44 + 10 = 64. The origin moves from 10, 10 to zero.
    EXPECT_EQ(view->frame(), Rect(0, 0, 200, 64));
    EXPECT_EQ(view->width(), 200);
    // Frames set now leave the width alone.
    view->setFrame(Rect(0, 0, 90, 64));
    EXPECT_EQ(view->width(), 200);
    EXPECT_EQ(view->widthConstraint()->constant(), 200);
}
