/*
 * Exercises three helpers through what callers can observe: a back button that mirrors with the
 * layout direction, an action that finds the focused text field, and an image flip driven by an
 * orientation number. The button test changes the application-wide layout direction and resets it
 * at the end. The flip tests work on tiny bitmaps built in memory, so the destination of a pixel
 * can be worked out by hand and compared exactly.
 */
#include "Pollaris/Common/Views/PLQCategories.h"
#include "ViewsTestSupport.h"
#include "foundation/Array.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace pollaris;
using Pixel = ui::Bitmap::Pixel;

namespace {

TEST(PLQBackBarButtonItem, PointsAgainstTheLayoutDirection) {
    auto app = ui::Application::shared();
    int presses = 0;
    for (auto direction : {ui::LayoutDirection::leftToRight, ui::LayoutDirection::rightToLeft}) {
        app->setUserInterfaceLayoutDirection(direction);
        // The button is made after the direction is set, and its action counts into a local, so
        // one press per direction must give 2 at the end.
        auto item = plq_backBarButtonItem(nullptr, ui::Action("back", [&] { ++presses; }));
        auto chevron =
            ui::Image::systemNamed(direction == ui::LayoutDirection::rightToLeft ? "chevron.right" : "chevron.left");
        ASSERT_TRUE(item->image());
        // The expected chevron comes from a separate lookup, so the encoded bytes are compared
        // rather than the pointers.
        EXPECT_EQ(item->image()->pngData(), chevron->pngData());
        EXPECT_EQ(item->landscapeImagePhone(), item->image());
        EXPECT_EQ(item->style(), ui::BarButtonItem::Style::done);
        EXPECT_EQ(item->accessibilityLabel(), "Go back");
        EXPECT_TRUE(item->press());
    }
    // The loop leaves the shared application set to right to left, so it is reset for whatever
    // runs next.
    app->reset();
    EXPECT_EQ(presses, 2);
}

TEST(PLQUpdateCurrentFirstResponder, SentWithoutATargetReportsTheFocusedTextField) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 200));
    auto field = std::make_shared<ui::TextField>(ui::Rect(0, 0, 200, 40));
    window->addSubview(ui::View::create());
    window->addSubview(field);
    // The same array serves both sends, so the later count of 1 also proves that the unfocused
    // send added nothing.
    auto found = fnd::Array::make();
    EXPECT_FALSE(ui::sendActionToFirstResponder(plq_updateCurrentFirstResponderAction(), found));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(ui::sendActionToFirstResponder(plq_updateCurrentFirstResponderAction(), found));
    ASSERT_EQ(found->count(), 1u);
    EXPECT_EQ(found->objectAtIndex(0), field);
    window->endEditing(true);
}

// A 3 × 2 bitmap whose six pixels differ; for each orientation, where some of them land on the 3 × 2 canvas
// (the others fall outside it, the canvas keeping the image's size).
TEST(PLQFlippedImage, EachOrientationMovesThePixelsAsItsTransformSays) {
    const std::vector<Pixel> colours = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                        {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    auto image = viewstest::imageFromPixels(3, 2, colours);
    // Pixels are stored row by row: (2, 1) is index 1 * 3 + 2 = 5, the last colour.
    auto colourAt = [&](int x, int y) { return colours[std::size_t(y * 3 + x)]; };
    using Spot = std::pair<int, int>;
    // Each entry pairs a source pixel with its destination. Orientation 2 is a quarter turn taking
    // (x, y) to (y, 2 - x): (2, 1) lands on (1, 0), while (0, 0) would land on (0, 2), below the
    // two-row canvas, and so is not listed. Orientation 8, past the eight distinct ones, leaves
    // the listed pixels in place, as 0 does.
    const std::map<int, std::vector<std::pair<Spot, Spot>>> lands = {
        {0, {{{0, 0}, {0, 0}}, {{2, 1}, {2, 1}}}},
        {1, {{{0, 0}, {2, 1}}, {{2, 1}, {0, 0}}}},
        {2, {{{2, 0}, {0, 0}}, {{2, 1}, {1, 0}}, {{1, 0}, {0, 1}}}},
        {3, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}},
        {4, {{{0, 0}, {2, 0}}, {{2, 1}, {0, 1}}}},
        {5, {{{0, 0}, {0, 1}}, {{2, 1}, {2, 0}}}},
        {6, {{{2, 1}, {0, 0}}, {{2, 0}, {1, 0}}}},
        {7, {{{0, 0}, {0, 0}}, {{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}}},
        {8, {{{0, 0}, {0, 0}}, {{1, 1}, {1, 1}}}},
    };
    for (const auto& [orientation, moves] : lands) {
        SCOPED_TRACE(orientation);
        auto flipped = plq_flippedImage(image, orientation);
        ASSERT_TRUE(flipped);
        EXPECT_EQ(flipped->scale(), 1);
        ASSERT_EQ(flipped->bitmap().width(), 3) << "the image's own size, quarter turns included";
        ASSERT_EQ(flipped->bitmap().height(), 2);
        for (const auto& [from, to] : moves) {
            EXPECT_EQ(flipped->bitmap().pixel(to.first, to.second), colourAt(from.first, from.second))
                << "(" << from.first << ", " << from.second << ") to (" << to.first << ", " << to.second << ")";
        }
    }
}

TEST(PLQFlippedImage, IsDrawnAtScaleOneAndAnAnimatedImageKeepsItsFramesAndDuration) {
    // Eight pixels at scale 2 measure 2 × 1 points, and the result at scale 1 is therefore 2
    // pixels wide instead of 4.
    auto frame = viewstest::imageFromPixels(4, 2, std::vector<Pixel>(8, Pixel{255, 0, 0, 255}), 2);
    auto flipped = plq_flippedImage(frame, 4);
    EXPECT_EQ(flipped->scale(), 1);
    EXPECT_EQ(flipped->bitmap().width(), 2) << "2 × 1 points";
    auto animated = plq_flippedImage(ui::Image::animated({frame, frame, frame}, 0.75), 1);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->images().size(), 3u);
    EXPECT_EQ(animated->duration(), 0.75);
}

} // namespace
