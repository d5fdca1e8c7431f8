/*
 * Checks the functions that turn a window's size into a screen type, and the metrics, margins and
 * paddings that depend on it. The tests create windows of chosen sizes, mostly from tables of
 * cases, and compare the answers with literal values. Several of the functions also take a plain
 * view and then use the window it sits in, or the application's first window when it has none, so
 * the windows alive during a test are state that the lookups share.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "foundation/Exception.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace pollaris;
using ui::Rect;

namespace {

std::shared_ptr<ui::View> window(double width, double height) {
    return ui::Window::create(Rect(0, 0, width, height));
}

} // namespace

// The vertical type goes by the longer side and the horizontal type by the shorter one, and a
// device's own size is the last that still belongs to its type. So 414 x 736 is 7Plus vertically
// while its 414 gives XSMax horizontally, and 376 x 737, one point beyond 375 and 736, moves on to
// XS and XSMax.
TEST(PLQScreenType, ThresholdsAreStrictlyBelowTheNextType) {
    struct Case {
        double width, height;
        PLQScreenType vertical, horizontal;
    };
    const Case cases[] = {
        {375, 667, PLQScreenType7, PLQScreenType7},
        {414, 896, PLQScreenTypeXSMax, PLQScreenTypeXSMax},
        {768, 1024, PLQScreenTypeiPad, PLQScreenTypeiPad},
        {320, 568, PLQScreenTypeSE, PLQScreenTypeSE},
        {321, 569, PLQScreenType7, PLQScreenType7},
        {414, 736, PLQScreenType7Plus, PLQScreenTypeXSMax},
        {375, 812, PLQScreenTypeXS, PLQScreenType7},
        {376, 737, PLQScreenTypeXS, PLQScreenTypeXSMax},
        {415, 813, PLQScreenTypeXSMax, PLQScreenTypeiPad},
        {834, 1112, PLQScreenTypeiPadMedium, PLQScreenTypeiPadMedium},
        {1024, 1366, PLQScreenTypeiPadLarge, PLQScreenTypeiPadLarge},
        {1366, 1024, PLQScreenTypeiPadLarge, PLQScreenTypeiPadLarge}, // landscape: sides, not axes
        {769, 1025, PLQScreenTypeiPadMedium, PLQScreenTypeiPadMedium},
        {835, 1113, PLQScreenTypeiPadLarge, PLQScreenTypeiPadLarge},
    };
    for (const Case& c : cases) {
        auto w = window(c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(PLQGetVerticalScreenTypeForWindow(w), c.vertical);
        EXPECT_EQ(PLQGetHorizontalScreenTypeForWindow(w), c.horizontal);
    }
}

// A metric follows one of the two axes. Metric 19 is 150 for plus and 146 for notch because their
// horizontal types are XSMax and 7; metric 34 is 167 and 197 because their vertical types are
// 7Plus and XS.
TEST(PLQScreenMetric, PhoneAndTabletRowsWithTheirAxes) {
    auto phone = window(320, 568);   // SE both ways
    auto plus = window(414, 736);    // vertical 7Plus, horizontal XSMax
    auto notch = window(375, 812);   // vertical XS, horizontal 7
    auto tablet = window(834, 1112); // iPadMedium
    struct Case {
        int metric;
        double phone, plus, notch, tablet;
    };
    const Case cases[] = {
        {0, 100, 128, 128, 218},  {15, 0, 0, 0, 170},       {17, 152, 198, 198, 297}, {19, 146, 150, 146, 150},
        {21, 150, 200, 200, 250}, {28, 20, 30, 30, 30},     {29, 0, 10, 10, 10},      {31, 217, 274, 274, 446},
        {33, 304, 324, 324, 384}, {34, 157, 167, 197, 197}, {37, 40, 44, 44, 80},     {38, 22, 30, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metric);
        EXPECT_EQ(PLQGetMetricForWindow(c.metric, phone), c.phone);
        EXPECT_EQ(PLQGetMetricForWindow(c.metric, plus), c.plus);
        EXPECT_EQ(PLQGetMetricForWindow(c.metric, notch), c.notch);
        EXPECT_EQ(PLQGetMetricForWindow(c.metric, tablet), c.tablet);
    }
    // A view stands for its window.
    auto inside = ui::View::create(Rect(0, 0, 10, 10));
    phone->addSubview(inside);
    EXPECT_EQ(PLQGetMetricForWindow(0, inside), 100);
    // Metrics run from 0 to 38, and the first number past either end raises instead of yielding a
    // value.
    EXPECT_THROW(PLQGetMetricForWindow(39, phone), fnd::Exception);
    EXPECT_THROW(PLQGetMetricForWindow(-1, phone), fnd::Exception);
}

TEST(PLQScreenMetric, NoWindowMeansTheFirstApplicationWindow) {
    // This has to be the first window the application knows, so no earlier test may leave one
    // alive ahead of it.
    auto only = window(768, 1024);
    EXPECT_EQ(PLQDefaultWindowIfWindowIsNil(nullptr), only);
    EXPECT_EQ(PLQGetVerticalScreenTypeForWindow(nullptr), PLQScreenTypeiPad);
    EXPECT_EQ(PLQDefaultWindowIfWindowIsNil(ui::View::create()), only) << "a view outside any window";
}

// On tablets the margin falls in a straight line from 20 at width 414 to 0 at the type's full
// width. For 591 that is (768 - 591) / 354 × 20 = 10, and for 902 it is (1024 - 902) / 610 × 20 =
// 4. The heights 1000, 1100 and 1200 put the narrowed windows into the three tablet types.
TEST(PLQMargins, TabletMarginFallsFrom20To0WithTheWidth) {
    struct Case {
        double width, height;
        double margin;
    };
    const Case cases[] = {
        {414, 1000, 20}, {591, 1000, 10}, {768, 1024, 0}, // iPad: over 354 points
        {771, 1100, 3},  {834, 1112, 0},                  // iPadMedium: over 420
        {902, 1200, 4},  {1024, 1366, 0},                 // iPadLarge: over 610
        {375, 667, 15},  {320, 568, 15},  {414, 896, 20},
    };
    for (const Case& c : cases) {
        auto w = window(c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_DOUBLE_EQ(PLQStandardHorizontalMarginForView(w), c.margin);
        EXPECT_EQ(PLQNeedWideScreenDesign(w), c.margin == 0);
    }
}

TEST(PLQMargins, InsetsAndPaddingsFollowTheTypes) {
    auto phone = window(375, 667);
    auto tablet = window(591, 1000);
    EXPECT_EQ(PLQStandardLeftMarginForTableViewCell(phone), 15);
    // The cell margin stays at 20 here, although the standard margin of this narrowed window has
    // come down to 10.
    EXPECT_EQ(PLQStandardLeftMarginForTableViewCell(tablet), 20);
    EXPECT_EQ(PLQStandardLayoutMarginsForTableViewCell(phone), (ui::EdgeInsets{8, 15, 8, 15}));
    EXPECT_EQ(PLQStandardFullScreenLayoutMarginsForView(phone), ui::EdgeInsets{});
    EXPECT_EQ(PLQStandardFullScreenLayoutMarginsForView(tablet), (ui::EdgeInsets{0, 10, 0, 10}));
    auto scroll = ui::ScrollView::create(Rect(0, 0, 100, 100));
    // Without a parent the scroll view would be measured by the application's first window instead
    // of this one.
    tablet->addSubview(scroll);
    EXPECT_EQ(PLQScrollIndicatorInsetsForScrollView(scroll), (ui::EdgeInsets{0, -10, 0, -10}));

    // 591 - 2 × 10 - 2 × 20; on a wide tablet also less twice the background's padding.
    EXPECT_EQ(PLQWidthForSignatureView(tablet), 531);
    // At full width the margin is 0, so the background's padding of 115 on each side comes off as
    // well, leaving 498.
    EXPECT_EQ(PLQWidthForSignatureView(window(768, 1024)), 768 - 0 - 40 - 230);
    EXPECT_EQ(PLQWidthForSignatureView(phone), 375 - 30 - 30);

    auto xsMax = window(414, 896);
    auto se = window(320, 568);
    EXPECT_EQ(PLQStepContainerLeftRightPaddingForWindow(xsMax), 20);
    EXPECT_EQ(PLQStepContainerLeftRightPaddingForWindow(phone), 16);
    EXPECT_EQ(PLQCardLeftRightMarginForWindow(xsMax), 20);
    EXPECT_EQ(PLQStepContainerExtendedLeftRightPaddingForWindow(se), 16);
    EXPECT_EQ(PLQStepContainerExtendedLeftRightPaddingForWindow(tablet), 24);
    EXPECT_EQ(PLQStepContainerTopPaddingForWindow(xsMax), 44);
    EXPECT_EQ(PLQStepContainerTopPaddingForWindow(phone), 20);
    // 240.12 is 0.36 × 667, and the 60.03 below is 0.09 × 667; rounding up keeps both on whole
    // points.
    EXPECT_EQ(PLQStepContainerTopContentHeightForWindow(phone), 241);   // 240.12 rounded up
    EXPECT_EQ(PLQStepContainerFirstItemTopPaddingForWindow(phone), 61); // 60.03 rounded up
    EXPECT_EQ(PLQStepContainerTitleToBodyTopPaddingForWindow(se), 5);
    EXPECT_EQ(PLQStepContainerTitleToBodyTopPaddingForWindow(phone), 8);
    EXPECT_EQ(PLQStepContainerTitleToBulletTopPaddingForWindow(se), 37);
    EXPECT_EQ(PLQTitleLabelFontTextStyleForWindow(se), ui::TextStyle::title1);
    EXPECT_EQ(PLQTitleLabelFontTextStyleForWindow(phone), ui::TextStyle::largeTitle);
}
