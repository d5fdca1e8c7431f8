/*
 * Tests free helper functions for views: rounding to pixels, label height, removal of constraints,
 * scroll insets and page direction. Each test builds what it needs and calls the helper directly,
 * so they can run in any order. Only the direction test touches shared state, the application's
 * layout direction.
 */
#include "Pollaris/Common/Model/PLQViewHelpers.h"
#include "ui/Application.h"
#include "ui/TextMeasurement.h"

#include <gtest/gtest.h>

using namespace pollaris;
using ui::Rect;
using ui::View;

TEST(PLQViewHelpers, FloorsToThePixelGridOfTheViewsScale) {
    auto view = View::create();
    struct Case {
        double scale, value, floored;
    };
    // The value is scaled, floored and scaled back: at scale 2, 10.7 gives 21.4, then 21, then
    // 10.5. Negative values go down and not towards zero: -0.2 gives -0.4, then -1, then -0.5.
    for (const Case& c : {Case{1, 10.7, 10}, Case{2, 10.7, 10.5}, Case{3, 10.4, 31.0 / 3}, Case{2, -0.2, -0.5}}) {
        ui::TraitCollection traits;
        traits.displayScale = c.scale;
        // Overriding the traits makes the result independent of the real screen.
        view->setOverrideTraitCollection(traits);
        EXPECT_DOUBLE_EQ(PLQFloorToViewScale(*view, c.value), c.floored) << c.scale << " " << c.value;
    }
}

TEST(PLQViewHelpers, ExpectedLabelHeightWrapsInTheLabelsWidth) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(17));
    std::string text = "A text long enough to wrap over a few lines when the label is narrow.";
    label->setText(text);
    label->setFrame(Rect(0, 0, 120, 20));
    double expected = ui::measureText(text, ui::Font::systemFont(17), 120).size.height;
    EXPECT_DOUBLE_EQ(PLQExpectedLabelHeight(*label), expected);
    // Confirms that the text really wraps, to more than two lines' height.
    EXPECT_GT(PLQExpectedLabelHeight(*label), 2 * ui::measureText("A", ui::Font::systemFont(17)).size.height);
    label->setText(std::nullopt);
    EXPECT_EQ(PLQExpectedLabelHeight(*label), 0);
}

TEST(PLQViewHelpers, ConstraintsOfRemovedViewsGo) {
    auto root = View::create(Rect(0, 0, 100, 100));
    auto kept = View::create();
    auto removed = View::create();
    root->addSubview(kept);
    root->addSubview(removed);
    PLQEnableAutoLayoutForViews({kept, removed});
    EXPECT_FALSE(kept->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(removed->translatesAutoresizingMaskIntoConstraints());
    auto own = kept->widthAnchor().constraintEqualToConstant(10);
    auto asFirst = removed->topAnchor().constraintEqualTo(root->topAnchor());
    auto asSecond = kept->topAnchor().constraintEqualTo(removed->bottomAnchor());
    auto unrelated = kept->leadingAnchor().constraintEqualTo(root->leadingAnchor());
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints{own, asFirst, asSecond, unrelated};
    // Edits the vector in place. A constraint goes if a removed view is on either side of it, and
    // the others keep their order.
    PLQRemoveConstraintsForRemovedViews(constraints, {removed});
    EXPECT_EQ(constraints, (std::vector<std::shared_ptr<ui::LayoutConstraint>>{own, unrelated}));
}

TEST(PLQViewHelpers, BottomInsetChangesOnlyBeyondAHundredthAndKeepsTheOffset) {
    auto scroll = ui::ScrollView::create(Rect(0, 0, 100, 100));
    scroll->setContentSize({100, 1000});
    scroll->setContentInset({0, 0, 40, 0});
    scroll->setContentOffset({0, 250});
    // The difference of 0.005 is below a hundredth, so nothing is written; the indicator inset
    // would otherwise have become about 40.
    PLQUpdateScrollViewBottomInset(*scroll, 40.005);
    EXPECT_EQ(scroll->contentInset().bottom, 40);
    EXPECT_EQ(scroll->verticalScrollIndicatorInsets().bottom, 0) << "untouched";
    PLQUpdateScrollViewBottomInset(*scroll, 300);
    EXPECT_EQ(scroll->contentInset().bottom, 300);
    EXPECT_EQ(scroll->verticalScrollIndicatorInsets().bottom, 300);
    // The inset grew by 260, yet the scroll position stays where it was.
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 250}));
}

TEST(PLQViewHelpers, PageDirectionTurnsRoundRightToLeft) {
    auto app = ui::Application::shared();
    EXPECT_EQ(PLQAdjustPageViewControllerNavigationDirectionForRTL(PLQPageNavigationDirection::forward),
              PLQPageNavigationDirection::forward);
    app->setUserInterfaceLayoutDirection(ui::LayoutDirection::rightToLeft);
    EXPECT_EQ(PLQAdjustPageViewControllerNavigationDirectionForRTL(PLQPageNavigationDirection::forward),
              PLQPageNavigationDirection::reverse);
    EXPECT_EQ(PLQAdjustPageViewControllerNavigationDirectionForRTL(PLQPageNavigationDirection::reverse),
              PLQPageNavigationDirection::forward);
    // The application object is shared, so a direction left at right to left would leak into later
    // tests.
    app->setUserInterfaceLayoutDirection(ui::LayoutDirection::leftToRight);
}
