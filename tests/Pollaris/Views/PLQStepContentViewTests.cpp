/*
 * Lays a step content view out in a window and checks where its title, text, detail, icon, top
 * image and body items land. The fixture pins the view by its top and sides alone, so its height
 * is what its own constraints give, and layout runs before a frame is read. Positions are largely
 * compared as differences between neighbouring frames, so a test can change one element and see
 * those below follow. Other tests count top image notifications and read the pixels of a composed
 * image.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQStepContentView.h"
#include "ViewsTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pollaris;

namespace {

// A content view across the top of a window of the chosen height, the application's first window.
struct StepContentFixture {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PLQStepContentView> content;

    // There is no bottom constraint, so height() reports what the elements themselves require.
    explicit StepContentFixture(double height, double width = 390)
        : window(ui::Window::create(ui::Rect(0, 0, width, height))), content(PLQStepContentView::create()) {
        window->addSubview(content);
        ui::LayoutConstraint::activate({content->topAnchor().constraintEqualTo(window->topAnchor()),
                                        content->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                        content->rightAnchor().constraintEqualTo(window->rightAnchor())});
    }
    // Gives a copy of the frame in the content view's coordinates, taken after layout. The view
    // must exist, since it is dereferenced, and a frame read earlier does not follow later
    // changes.
    ui::Rect frameOf(const std::shared_ptr<ui::View>& view) {
        window->layoutIfNeeded();
        return view->convertTo(view->bounds(), content);
    }
    double height() {
        window->layoutIfNeeded();
        return content->frame().height();
    }
    // The spacing switches between the two tested windows: 568 is under 569 and gives 5, while 844
    // gives 8.
    double titleToBody() const { return window->bounds().height() < 569 ? 5 : 8; }
    // Where a text starts when no title is above it, rounded up to whole points: 568 * 0.09 =
    // 51.12 becomes 52, and 844 * 0.09 = 75.96 becomes 76.
    double firstItem() const { return std::ceil(window->bounds().height() * 0.09); }
};

// The second item is a text whatever the style, so a gap that differs between cases comes from the
// first item.
std::vector<std::shared_ptr<PLQBodyItem>> itemsStartingWith(PLQBodyItemStyle style) {
    return {PLQBodyItem::create("First", std::nullopt, nullptr, nullptr, style),
            PLQBodyItem::create("Second", std::nullopt, nullptr, nullptr, PLQBodyItemStyle::text)};
}

const double stepContentWindowHeights[] = {568, 844};

} // namespace

// Each block builds a new fixture, so no element or constraint is left over from the block before.
// A title starts at a fixed 15, whereas a text without a title starts at a height that depends on
// the window.
TEST(PLQStepContentView, PlacesTitleAndTextBySpacingsOfTheWindow) {
    for (double h : stepContentWindowHeights) {
        SCOPED_TRACE(h);
        {
            StepContentFixture f(h);
            f.content->setStepTitle("Welcome");
            auto title = f.frameOf(f.content->titleLabel());
            EXPECT_EQ(title.minY(), 15);
            EXPECT_GT(title.height(), 0);
            EXPECT_DOUBLE_EQ(f.height(), title.maxY());
            EXPECT_EQ(title.minX(), PLQStepContainerLeftRightPaddingForWindow(f.window));
            EXPECT_EQ(title.maxX(), 390 - PLQStepContainerLeftRightPaddingForWindow(f.window));
        }
        {
            StepContentFixture f(h);
            f.content->setStepText("Only a text");
            EXPECT_EQ(f.frameOf(f.content->textLabel()).minY(), f.firstItem());
            EXPECT_DOUBLE_EQ(f.height(), f.frameOf(f.content->textLabel()).maxY());
        }
        {
            StepContentFixture f(h);
            f.content->setStepTitle("Title");
            f.content->setStepText("Text");
            EXPECT_EQ(f.frameOf(f.content->textLabel()).minY() - f.frameOf(f.content->titleLabel()).maxY(),
                      f.titleToBody());
        }
    }
}

// The first item's style decides the distance from title to body: a tag gives 15 and a bullet,
// image or rule gives 37 in both windows, whereas a text falls back to titleToBody(), 5 at 568 and
// 8 at 844.
TEST(PLQStepContentView, AnchorsTheBodyAfterATitleByItsFirstItemsStyle) {
    struct Case {
        PLQBodyItemStyle style;
        double gap; // < 0: the title-to-body spacing
    };
    const Case cases[] = {{PLQBodyItemStyle::tag, 15},
                          {PLQBodyItemStyle::bulletPoint, 37},
                          {PLQBodyItemStyle::image, 37},
                          {PLQBodyItemStyle::horizontalRule, 37},
                          {PLQBodyItemStyle::text, -1}};
    for (double h : stepContentWindowHeights) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << h << " style " << int(c.style));
            StepContentFixture f(h);
            f.content->setStepTitle("Title");
            f.content->setBodyItems(itemsStartingWith(c.style));
            auto body = f.frameOf(f.content->bodyContainerView());
            EXPECT_EQ(body.minY() - f.frameOf(f.content->titleLabel()).maxY(), c.gap < 0 ? f.titleToBody() : c.gap);
            EXPECT_DOUBLE_EQ(f.height(), body.maxY());
            EXPECT_EQ(body.minX(), f.content->leftRightPadding());
        }
    }
}

// One content view goes through several states in turn, so the order of the steps matters. An
// empty string keeps the detail label but takes it out of the body's anchoring, while std::nullopt
// removes a label altogether.
TEST(PLQStepContentView, AnEmptyDetailKeepsItsLabelButTheBodyAnchorsAboveIt) {
    StepContentFixture f(844);
    f.content->setStepTitle("Title");
    f.content->setStepText("Text");
    f.content->setStepDetailText("");
    f.content->setBodyItems(itemsStartingWith(PLQBodyItemStyle::text));
    ASSERT_TRUE(f.content->detailTextLabel());
    auto text = f.frameOf(f.content->textLabel());
    EXPECT_EQ(f.frameOf(f.content->bodyContainerView()).minY(), text.maxY() + 12);

    f.content->setStepDetailText("Detail");
    auto detail = f.frameOf(f.content->detailTextLabel());
    EXPECT_EQ(detail.minY(), text.maxY() + 12);
    EXPECT_EQ(f.frameOf(f.content->bodyContainerView()).minY(), detail.maxY() + 12) << "filled later, followed";

    f.content->setStepText(std::nullopt);
    EXPECT_FALSE(f.content->textLabel());
    auto title = f.frameOf(f.content->titleLabel());
    detail = f.frameOf(f.content->detailTextLabel());
    EXPECT_EQ(detail.minY(), title.maxY() + 8) << "the detail moves up to the title";
    EXPECT_EQ(f.frameOf(f.content->bodyContainerView()).minY(), detail.maxY() + 12);

    // Emptying the detail sends the body past it to the title, and the gap is 8 because the first
    // item is a text.
    f.content->setStepDetailText("");
    EXPECT_EQ(f.frameOf(f.content->bodyContainerView()).minY(), title.maxY() + 8);
}

// Natural alignment counts as centred here, not as left. In a width of 390 the centred icon starts
// at (390 - 80) / 2 = 155.
TEST(PLQStepContentView, TheIconSitsAtTheMarginForLeftAlignmentAndCentredOtherwise) {
    auto icon = viewstest::imageFromPixels(1, 1, {{0, 0, 0, 255}});
    for (auto alignment : {ui::TextAlignment::left, ui::TextAlignment::center, ui::TextAlignment::natural}) {
        StepContentFixture f(844);
        f.content->setStepHeaderTextAlignment(alignment);
        f.content->setTitleIconImage(icon);
        f.content->setStepTitle("Title");
        auto frame = f.frameOf(f.content->iconImageView());
        // The image is 1 x 1, so the size comes from the slot and not from the image. The title
        // then starts at 15 + 80 + 15 = 110.
        EXPECT_EQ(frame.size, ui::Size(80, 80));
        EXPECT_EQ(frame.minY(), 15);
        EXPECT_EQ(f.frameOf(f.content->titleLabel()).minY(), frame.maxY() + 15);
        EXPECT_EQ(frame.minX(),
                  alignment == ui::TextAlignment::left ? f.content->leftRightPadding() : (390 - 80) / 2.0);
    }
}

TEST(PLQStepContentView, WithNoElementItIsNoHigherThanNothing) {
    StepContentFixture f(844);
    EXPECT_EQ(f.height(), 0);
    f.content->setStepText("Text");
    EXPECT_GT(f.height(), 0);
    f.content->setStepText(std::nullopt);
    EXPECT_EQ(f.height(), 0);
    f.content->setStepTopContentImage(viewstest::imageFromPixels(1, 1, {{0, 0, 0, 255}}));
    // The top image adds nothing to the view's height, yet its own view is ceil(844 * 0.36) =
    // ceil(303.84) = 304 high.
    EXPECT_EQ(f.height(), 0) << "a top image alone";
    EXPECT_EQ(f.frameOf(f.content->topContentImageView()).height(), std::ceil(844 * 0.36));
}

// The count follows calls to the setter, not real changes: clearing an image that was never set
// posts too, so three calls give three posts.
TEST(PLQStepContentView, EveryTopImageChangePostsOnceWithNoSender) {
    StepContentFixture f(844);
    std::vector<const void*> senders;
    auto center = fnd::NotificationCenter::defaultCenter();
    auto token = center->addObserver(std::string(PLQStepTopContentImageChangedNotification), nullptr,
                                     [&](const fnd::Notification& n) { senders.push_back(n.object); });
    f.content->setStepTopContentImage(nullptr);
    ASSERT_EQ(senders.size(), 1u) << "nil with none set";
    EXPECT_EQ(senders[0], nullptr);
    EXPECT_FALSE(f.content->topContentImageView());
    f.content->setStepTitle("Title");
    f.content->setStepTopContentImage(viewstest::imageFromPixels(1, 1, {{0, 0, 0, 255}}));
    EXPECT_EQ(senders.size(), 2u);
    auto image = f.frameOf(f.content->topContentImageView());
    EXPECT_EQ(f.frameOf(f.content->titleLabel()).minY(), image.maxY() + 15);
    f.content->setStepTopContentImage(nullptr);
    EXPECT_EQ(senders.size(), 3u);
    EXPECT_EQ(f.frameOf(f.content->titleLabel()).minY(), 15);
    center->removeObserver(token);
}

TEST(PLQStepContentView, ComposesTheTopImageOverTheAuxiliaryAtItsSize) {
    StepContentFixture f(844);
    // A 4 x 2 red auxiliary under a 2 x 2 top image, transparent on its left half and blue on its right.
    auto auxiliary = viewstest::imageFromPixels(4, 2, std::vector<ui::Bitmap::Pixel>(8, {255, 0, 0, 255}));
    // Pixels run row by row, so each row is one clear and one blue pixel. Stretched from 2 to 4
    // columns, the clear half lies over columns 0 and 1 and the blue half over columns 2 and 3.
    auto top = viewstest::imageFromPixels(2, 2, {{0, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}}, 2);
    f.content->setStepTopContentImage(top);
    // Without an auxiliary image the very object passed in is shown, and no composed copy is made.
    EXPECT_EQ(f.content->topContentImageView()->image(), top);
    f.content->setAuxiliaryImage(auxiliary);
    auto shown = f.content->topContentImageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), ui::Size(4, 2));
    auto bitmap = shown->bitmap();
    ASSERT_EQ(bitmap.width(), 4);
    ASSERT_EQ(bitmap.height(), 2);
    auto red = bitmap.pixel(0, 1), blue = bitmap.pixel(3, 0);
    EXPECT_EQ(std::tuple(red.red, red.blue), std::tuple(255, 0)) << "the auxiliary shows under the clear half";
    EXPECT_EQ(std::tuple(blue.red, blue.blue), std::tuple(0, 255)) << "the top image stretched over it";
}

// No icon image is set, yet an icon view is expected, hidden, because its frame holds the slot
// that the checkmark fills and that the title is placed under.
TEST(PLQStepContentView, TheCompletionCheckmarkTakesTheIconSlot) {
    StepContentFixture f(844);
    f.content->setStepHeaderTextAlignment(ui::TextAlignment::center);
    f.content->setStepTitle("Done");
    auto checkmark = f.content->completionCheckmarkView();
    EXPECT_EQ(f.content->completionCheckmarkView(), checkmark);
    ASSERT_TRUE(f.content->iconImageView());
    EXPECT_TRUE(f.content->iconImageView()->isHidden());
    auto icon = f.frameOf(f.content->iconImageView());
    EXPECT_EQ(f.frameOf(checkmark), icon);
    EXPECT_EQ(icon, ui::Rect((390 - 80) / 2.0, 15, 80, 80));
    EXPECT_EQ(f.frameOf(f.content->titleLabel()).minY(), icon.maxY() + 15);
}
