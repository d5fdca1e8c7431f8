/*
 * Builds step pages in windows of several sizes and checks where the scrolling page puts its
 * footer, custom content, top image and insets. Two flags, pin and scrollable, decide which view
 * holds the footer, and that in turn decides whether the footer's background and an extra bottom
 * inset come into play. StepPageFixture shows a page with a titled continue button, and tests
 * settle the layout after a change before they read values that depend on it. Positions are mostly
 * compared in window coordinates, because footer and content can have different parents.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQStepView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// A page filling a window of the chosen size.
struct StepPageFixture : viewstest::PageWindow {
    std::shared_ptr<PLQStepContainerView> page;

    explicit StepPageFixture(double height = 844, double width = 390)
        : PageWindow(height, width), page(PLQStepContainerView::create()) {
        show(page);
        page->navigationFooterView()->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
    }
    std::shared_ptr<PLQNavigationContainerView> footer() { return page->navigationFooterView(); }
    // Sets both title and text. Twenty paragraphs are used wherever a test needs content taller
    // than a 568-point window.
    void fillText(int paragraphs) {
        std::string text;
        for (int i = 0; i < paragraphs; ++i) {
            text += "A paragraph of the page that takes a few lines of the window's width to show. ";
        }
        page->setStepTitle("Title");
        page->setStepText(text);
    }
};

} // namespace

TEST(PLQStepContainerView, AFreshPageShowsItsFooterAtTheBottomOrAfterLongContent) {
    {
        StepPageFixture f(568);
        f.page->setStepTitle("Short");
        auto footer = f.inWindow(f.footer());
        EXPECT_EQ(f.footer()->superview(), f.page->scrollView());
        EXPECT_DOUBLE_EQ(footer.maxY(), 568);
        // With short content the container is stretched to the height of the scroll view, which is
        // what lets the footer stand at the bottom. With long content, in the next block, it ends
        // at the footer's lower edge instead.
        EXPECT_EQ(f.page->scrollContainer()->frame().height(), f.page->scrollView()->frame().height());
    }
    {
        StepPageFixture f(568);
        f.fillText(20);
        f.settle();
        auto text = f.page->stepContentView()->frame();
        auto footer = f.footer()->frame();
        EXPECT_DOUBLE_EQ(footer.minY(), text.maxY() + 10) << "after the last content";
        EXPECT_DOUBLE_EQ(f.page->scrollContainer()->frame().height(), footer.maxY());
        EXPECT_GT(f.page->scrollView()->contentSize().height, 568);
    }
}

TEST(PLQStepContainerView, PlacesTheFooterByThePinAndScrollFlags) {
    struct Case {
        bool pin, scrollable;
        bool inPage, inScrollContainer, hasTopRule;
    };
    // Without the pin the scroll flag makes no difference, and the footer sits directly in the
    // scroll view. The pin alone moves it to the page, outside the scrolling; pin and scroll flag
    // together put it in the scroll container.
    const Case cases[] = {{false, false, false, false, true},
                          {false, true, false, false, true},
                          {true, false, true, false, false},
                          {true, true, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pin " << c.pin << " scrollable " << c.scrollable);
        StepPageFixture f(844);
        f.page->setStepTitle("Title");
        f.page->setNavigationContainerScrollable(c.scrollable);
        f.page->setPinNavigationContainer(c.pin);
        auto parent = f.footer()->superview();
        EXPECT_EQ(parent == f.page, c.inPage);
        EXPECT_EQ(parent == f.page->scrollContainer(), c.inScrollContainer);
        EXPECT_EQ(parent == f.page->scrollView(), !c.inPage && !c.inScrollContainer);
        f.settle();
        // The parent differs from case to case, so the frame is converted to window coordinates
        // before it is compared with the window's height.
        auto footer = f.footer()->convertTo(f.footer()->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(footer.maxY(), 844) << "at the bottom of the short page";
        if (c.hasTopRule) {
            // At least 10 and not exactly 10: on a short page the footer is pushed to the bottom
            // and the gap grows.
            EXPECT_GE(f.footer()->frame().minY(), f.page->stepContentView()->frame().maxY() + 10);
        }
    }
}

TEST(PLQStepContainerView, CustomContentSitsUnderTheHeaderByItsKind) {
    StepPageFixture f(844);
    f.page->setStepTitle("Title");
    // Much larger than the 175-point limit in both directions, so the page has to scale it down.
    // It is centred at 390 / 2 = 195 and not stretched to the margins like the plain view below.
    auto image = ui::ImageView::create(
        viewstest::imageFromPixels(600, 300, std::vector<ui::Bitmap::Pixel>(600 * 300, {0, 128, 0, 255})));
    f.page->setCustomContentView(image);
    auto frame = f.inWindow(image);
    EXPECT_LE(frame.width(), 175);
    EXPECT_LE(frame.height(), 175);
    EXPECT_DOUBLE_EQ(frame.midX(), 195);
    EXPECT_DOUBLE_EQ(frame.minY(), f.inWindow(f.page->stepContentView()).maxY() + 20);

    StepPageFixture g(844);
    g.page->setStepTitle("Title");
    auto other = uitest::contentView({100, 44});
    // The second argument replaces the default gap of 20 that the image above was given.
    g.page->setCustomContentView(other, 30);
    auto otherFrame = g.inWindow(other);
    double padding = PLQStepContainerLeftRightPaddingForWindow(g.window);
    EXPECT_DOUBLE_EQ(otherFrame.width(), 390 - 2 * padding);
    EXPECT_DOUBLE_EQ(otherFrame.minY(), g.inWindow(g.page->stepContentView()).maxY() + 30);
    g.page->removeCustomContentPadding();
    EXPECT_DOUBLE_EQ(g.inWindow(other).width(), 390);
    EXPECT_EQ(g.page->customContentLeftRightPadding(), 0);
}

// A fresh page keeps its footer in the scrolling content, so content taller than the page scrolls out from under
// the footer: the custom content's bottom, scrolled to the end, stands above the footer's buttons, in the window.
TEST(PLQStepContainerView, TallCustomContentScrollsAboveTheFooterItFollows) {
    const ui::Size sizes[] = {{320, 568}, {390, 844}, {600, 960}, {1366, 1024}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        StepPageFixture f(size.height, size.width);
        f.page->setStepTitle("Title");
        // Leaves 120 points of the window for title, gaps and footer, too few to hold them, so the
        // page must scroll at each of the sizes.
        auto card = uitest::contentView({100, size.height - 120});
        f.page->setCustomContentView(card);
        f.settle();
        const auto& scroll = f.page->scrollView();
        // The lowest offset the page can scroll to: content height plus bottom inset, less the
        // visible height.
        const double end = scroll->contentSize().height + scroll->contentInset().bottom - scroll->bounds().height();
        // Without this the offset would be zero or negative, and the checks below would say
        // nothing about the end of the scrolling.
        ASSERT_GT(end, 0) << "the page scrolls";
        scroll->setContentOffset({0, end});
        auto footer = f.inWindow(f.footer());
        auto content = f.inWindow(card);
        EXPECT_LE(content.maxY() + 10, footer.minY());
        EXPECT_LE(footer.maxY(), size.height);
    }
}

TEST(PLQStepContainerView, CustomContentFillsTheFreeHeightWhenAsked) {
    StepPageFixture f(844);
    f.page->setStepTitle("Title");
    f.page->placeNavigationContainerInsideScrollView();
    // Has no height of its own, so whatever height it gets comes from the page's fill rule.
    auto filler = uitest::contentView({100, ui::View::noIntrinsicMetric});
    f.page->setCustomContentView(filler);
    f.page->setCustomContentFillsAvailableSpace(true);
    f.settle();
    // The filler ends exactly 10 points above the footer while the footer stays at the window's
    // bottom, so it took all the free height and did not push the page longer.
    EXPECT_DOUBLE_EQ(f.inWindow(filler).maxY(), f.inWindow(f.footer()).minY() - 10);
    EXPECT_DOUBLE_EQ(f.inWindow(f.footer()).maxY(), 844);
}

TEST(PLQStepContainerView, ShowsTheFooterBackgroundOnlyOverContent) {
    StepPageFixture f(568);
    f.page->pinNavigationContainerToBottom();
    f.page->setStepTitle("Short");
    f.settle();
    EXPECT_EQ(f.footer()->superview(), f.page);
    EXPECT_EQ(f.footer()->effectViewOpacity(), PLQEffectViewOpacityHidden) << "content ends above the footer";

    StepPageFixture g(568);
    g.page->pinNavigationContainerToBottom();
    g.fillText(20);
    g.settle();
    EXPECT_EQ(g.footer()->effectViewOpacity(), PLQEffectViewOpacityVisible) << "content runs under the footer";
    double visibleBottom = g.page->contentHeight();
    // Before any scrolling the highest position is simply the visible bottom of the content.
    EXPECT_DOUBLE_EQ(g.page->highestContentPosition(), visibleBottom);
    auto footer = g.footer()->frame();
    // The content reaches past the footer's bottom: the inset is the footer's height + 19.
    ASSERT_GT(visibleBottom, footer.maxY());
    EXPECT_DOUBLE_EQ(g.page->scrollView()->contentInset().bottom, footer.height() + 19);

    g.page->scrollView()->setContentOffset({0, 100});
    g.settle();
    double scrolled = g.page->highestContentPosition();
    // The highest position is a running maximum: neither scrolling down by 100 nor going back to 0
    // may change it here.
    EXPECT_DOUBLE_EQ(scrolled, visibleBottom) << "scrolling down shows no new bottom beyond the first";
    g.page->scrollView()->setContentOffset({0, 0});
    g.settle();
    EXPECT_DOUBLE_EQ(g.page->highestContentPosition(), scrolled) << "never lowered by scrolling up";
}

TEST(PLQStepContainerView, TheInsetCoversOnlyThePartOfTheFooterTheContentReaches) {
    StepPageFixture f(568);
    f.page->pinNavigationContainerToBottom();
    f.page->setStepTitle("Title");
    f.settle();
    auto footer = f.footer()->frame();
    // Content whose visible bottom ends 30 points into the footer.
    auto block = uitest::contentView({100, footer.minY() + 30 - f.page->contentHeight() - 20});
    // The block's height is worked out from the layout before it was added, so the footer's frame
    // and the content height have to be read first.
    f.page->setCustomContentView(block);
    f.settle();
    // The measured bottom is 10 points below the footer's top, so the inset is 10 + 19 = 29, not
    // the footer's height + 19 as for content that runs past it. An ASSERT, since the next check
    // rests on this position.
    ASSERT_NEAR(f.page->contentHeight(), footer.minY() + 10, 0.001);
    EXPECT_NEAR(f.page->scrollView()->contentInset().bottom, 10 + 19, 0.001);
    EXPECT_EQ(f.footer()->effectViewOpacity(), PLQEffectViewOpacityVisible);
}

TEST(PLQStepContainerView, AScrollableFooterNeverShowsItsBackground) {
    StepPageFixture f(568);
    f.fillText(20);
    f.page->placeNavigationContainerInsideScrollView();
    f.settle();
    EXPECT_EQ(f.footer()->superview(), f.page->scrollContainer());
    EXPECT_EQ(f.footer()->effectViewOpacity(), PLQEffectViewOpacityHidden);
    // Forces the background on, so that the update below has something to turn off; otherwise a
    // call that did nothing would pass as well.
    f.footer()->setStylingOpacity(PLQEffectViewOpacityVisible, false);
    f.page->updateEffectViewStylingAndAnimate(true, true);
    EXPECT_EQ(f.footer()->effectViewOpacity(), PLQEffectViewOpacityHidden);
}

TEST(PLQStepContainerView, ScrollsABodyItemTo24PointsAboveTheFooter) {
    StepPageFixture f(568);
    f.page->pinNavigationContainerToBottom();
    f.fillText(20);
    auto near = uitest::contentView({100, 20});
    f.page->setCustomContentView(near);
    f.settle();
    double before = f.page->scrollView()->contentOffset().y;
    auto high = f.page->stepContentView()->titleLabel();
    // The title is above the footer from the start, so the request must leave the offset alone and
    // not bring the item down to the 24-point mark.
    f.page->scrollToBodyItem(high);
    EXPECT_EQ(f.page->scrollView()->contentOffset().y, before) << "already above the footer";

    f.page->scrollToBodyItem(near);
    f.settle();
    EXPECT_NEAR(f.inWindow(near).maxY(), f.inWindow(f.footer()).minY() - 24, 0.001);
}

TEST(PLQStepContainerView, AStickyTopImageStaysAboveTheScrollViewUntilCleared) {
    StepPageFixture f(844);
    f.page->setStepTitle("Title");
    auto image = viewstest::imageFromPixels(2, 2, std::vector<ui::Bitmap::Pixel>(4, {0, 0, 255, 255}));
    f.page->setStepTopContentImage(image);
    ASSERT_TRUE(f.page->stepContentView()->topContentImageView()) << "scrolls with the header at first";
    f.page->topContentImageShouldStickToTop();
    EXPECT_FALSE(f.page->stepContentView()->topContentImageView());
    ASSERT_TRUE(f.page->topContentImageView());
    EXPECT_EQ(f.page->topContentImageView()->image(), image);
    auto sticky = f.inWindow(f.page->topContentImageView());
    // 844 * 0.36 = 303.84, rounded up to 304, so the image takes whole points and the scroll view
    // begins at 304.
    EXPECT_EQ(sticky, ui::Rect(0, 0, 390, std::ceil(844 * 0.36)));
    EXPECT_DOUBLE_EQ(f.inWindow(f.page->scrollView()).minY(), sticky.maxY());

    // Clearing the image removes the sticky view as well, and the scroll view moves back up to the
    // window's top.
    f.page->setStepTopContentImage(nullptr);
    EXPECT_FALSE(f.page->topContentImageView());
    EXPECT_DOUBLE_EQ(f.inWindow(f.page->scrollView()).minY(), 0);
}

TEST(PLQStepContainerView, ComposesTheTopImageAtTheAuxiliarySize) {
    StepPageFixture f(844);
    auto top = viewstest::imageFromPixels(4, 4, std::vector<ui::Bitmap::Pixel>(16, {0, 0, 255, 255}));
    f.page->setStepTopContentImage(top);
    // With no auxiliary image nothing is composed: the very same image object comes back.
    EXPECT_EQ(f.page->topContentAndAuxiliaryImage(), top);
    auto auxiliary = viewstest::imageFromPixels(100, 50, std::vector<ui::Bitmap::Pixel>(5000, {255, 0, 0, 255}));
    f.page->setAuxiliaryImage(auxiliary);
    auto composed = f.page->topContentAndAuxiliaryImage();
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->size(), ui::Size(100, 50));
    // The far corner is the telling pixel. The top image is 4 by 4 and would not reach it
    // unscaled, so blue there means that it was stretched to 100 by 50 and drawn over the red.
    auto pixel = composed->bitmap().pixel(composed->bitmap().width() - 1, composed->bitmap().height() - 1);
    EXPECT_EQ(std::tuple(pixel.red, pixel.blue), std::tuple(0, 255)) << "the top image scaled over the whole";
}

TEST(PLQStepContainerView, ACustomBottomInsetAppliesOnlyToContentTallerThanThePage) {
    StepPageFixture f(568);
    f.page->setStepTitle("Short");
    f.page->setScrollViewCustomContentInset(40);
    f.settle();
    // The 40 points were asked for but the content is shorter than the page, so no inset is set at
    // all.
    EXPECT_EQ(f.page->scrollView()->contentInset(), ui::EdgeInsets());

    StepPageFixture g(568);
    g.page->pinNavigationContainerToBottom();
    // A visible pinned footer would add an inset of its own. Hidden, it leaves the custom 40 as
    // the whole value.
    g.page->navigationFooterView()->setHidden(true);
    g.fillText(20);
    g.settle();
    g.page->setScrollViewCustomContentInset(40);
    g.settle();
    EXPECT_EQ(g.page->scrollView()->contentInset(), ui::EdgeInsets(0, 0, 40, 0));
}

TEST(PLQStepContainerView, EveryPagesScrollViewAnnouncesItsContentSize) {
    StepPageFixture f(844);
    int posts = 0;
    auto center = fnd::NotificationCenter::defaultCenter();
    // Registered after the page has been laid out, so size changes during the setup are not
    // counted.
    auto token =
        center->addObserver(std::string(PLQScrollContentChangedNotification), nullptr, [&](const fnd::Notification& n) {
            // The post names no sender, so an observer that filtered by one particular scroll view
            // would not receive it.
            EXPECT_EQ(n.object, nullptr);
            ++posts;
        });
    f.page->scrollView()->setContentSize({390, 1000});
    EXPECT_EQ(posts, 1);
    // The callback refers to a local counter, so it has to be removed before the test returns.
    center->removeObserver(token);
}
