/*
 * Checks how labels and image views measure, lay out and draw themselves. Label sizes are compared
 * with measureText for the same font, width and line limit, so the expectations hold whatever font
 * the system supplies. Drawing is checked by rendering a view to an image and counting pixels
 * close to a colour. Views that depend on constraints, traits or an inherited tint are put in a
 * test window first, and the animation runs on a clock that the test moves by hand.
 */
#include "dispatch/Clock.h"
#include "support/ViewTestSupport.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextMeasurement.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

// Long enough to need more than two lines at the widths of 120 and 150 used below.
const std::string longText = "The quick brown fox jumps over the lazy dog and keeps on running far away";

// How many pixels of the image (between two columns) are close to a colour.
int pixelsNear(const Image& image, Bitmap::Pixel colour, int fromX = 0, int toX = 1 << 20) {
    int count = 0;
    const Bitmap& bitmap = image.bitmap();
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = fromX; x < std::min(toX, bitmap.width()); ++x) {
            Bitmap::Pixel p = bitmap.pixel(x, y);
            // A channel may be off by up to 39, which takes in slightly blended pixels but not the
            // faint edges of glyphs. Counts of text pixels are therefore compared with a threshold
            // and not an exact number.
            if (std::abs(p.red - colour.red) < 40 && std::abs(p.green - colour.green) < 40 &&
                std::abs(p.blue - colour.blue) < 40 && p.alpha > 200) {
                ++count;
            }
        }
    }
    return count;
}

std::shared_ptr<Image> solidImage(Size size, Color colour) {
    GraphicsImageRendererFormat format;
    // Set explicitly so that the size in points is also the size in pixels, whatever the format's
    // default is.
    format.scale = 1;
    return GraphicsImageRenderer(size, format).image([&](GraphicsContext& c) {
        c.setFillColor(colour);
        c.fill(Rect(Point{}, size));
    });
}

TEST(Label, IntrinsicSizeIsTheTextsInTheLabelsFont) {
    auto label = Label::create("Hello");
    label->setFont(Font::systemFont(20));
    Size text = measureText("Hello", Font::systemFont(20)).size;
    // Sizes are rounded up to whole points, since rounding down would leave less room than the
    // text needs.
    EXPECT_EQ(label->intrinsicContentSize(), (Size{std::ceil(text.width), std::ceil(text.height)}));
    label->setText(std::nullopt);
    EXPECT_EQ(label->intrinsicContentSize(), (Size{0, 0}));
    EXPECT_FALSE(label->attributedText());
}

TEST(Label, SeveralLinesWrapAtThePreferredWidthOrTheWidthLayoutGave) {
    auto label = Label::create(longText);
    Size oneLine = label->intrinsicContentSize();
    // Zero means no limit on lines. The height of one line was measured before this, while the
    // label still had its default limit.
    label->setNumberOfLines(0);
    label->setPreferredMaxLayoutWidth(120);
    Size wrapped = label->intrinsicContentSize();
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GT(wrapped.height, 2 * oneLine.height);

    // No preferred width: constraints give the width, and the height follows.
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 150, 400));
    auto free = Label::create(longText);
    free->setNumberOfLines(0);
    // Must be off, or constraints made from the empty frame would compete with the anchors below.
    free->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(free);
    // No constraint sets the bottom, so the height has to come from the label's own size at the
    // width that layout gives it.
    LayoutConstraint::activate({free->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                free->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                free->topAnchor().constraintEqualTo(window->topAnchor())});
    window->layoutIfNeeded();
    EXPECT_EQ(free->frame().width(), 150);
    // The font was never set, so this also relies on the label's default being the system font at
    // 17 points.
    EXPECT_EQ(free->frame().height(), std::ceil(measureText(longText, Font::systemFont(17), 150).size.height));

    // This label still has its preferred width of 120, which now works together with the limit of
    // two lines.
    label->setNumberOfLines(2);
    EXPECT_EQ(label->intrinsicContentSize().height,
              std::ceil(measureText(longText, Font::systemFont(17), 120, 2).size.height));
}

TEST(Label, AttributedTextKeepsItsRunsAndTakesTheLabelsSettingsElsewhere) {
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(13));
    label->setTextColor(Color::systemRed());
    TextAttributes bold;
    // The run sets a font but no colour, so the label has to fill in the colour and leave the font
    // alone.
    bold.font = Font::boldSystemFont(20);
    AttributedString text("plain ");
    text.append(AttributedString("bold", bold));
    label->setAttributedText(text);

    EXPECT_EQ(label->text(), "plain bold");
    auto shown = label->attributedText();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->attributesAt(0).font, Font::systemFont(13));
    EXPECT_EQ(shown->attributesAt(0).foregroundColor, Color::systemRed());
    // "plain " takes up indices 0 to 5, so 6 is the first character of the bold run.
    EXPECT_EQ(shown->attributesAt(6).font, Font::boldSystemFont(20));
    EXPECT_EQ(shown->attributesAt(6).foregroundColor, Color::systemRed());

    label->setText("again");
    EXPECT_EQ(label->attributedText()->attributesAt(0).font, Font::systemFont(13));
}

TEST(Label, ShrinksTooWideTextDownToTheMinimumScale) {
    auto label = Label::create("A rather long single line");
    double full = label->intrinsicContentSize().width;
    label->setFrame(Rect(0, 0, full / 2, 30));
    EXPECT_EQ(label->actualScaleFactor(), 1); // not asked to adjust
    label->setAdjustsFontSizeToFitWidth(true);
    // Half the width calls for half the size. The tolerance is there because text width need not
    // shrink in exact proportion to the point size.
    EXPECT_NEAR(label->actualScaleFactor(), 0.5, 0.02);
    // The text would need about 0.5 to fit, so the factor stops exactly at the minimum.
    label->setMinimumScaleFactor(0.8);
    EXPECT_EQ(label->actualScaleFactor(), 0.8);
    // With room to spare the factor returns to 1 and does not enlarge the text.
    label->setFrame(Rect(0, 0, full + 10, 30));
    EXPECT_EQ(label->actualScaleFactor(), 1);
}

TEST(Label, FollowsTheTextSizeOnlyWhenAskedTo) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 200, 100));
    auto following = Label::create("a");
    following->setFont(Font::preferredFont(TextStyle::body));
    following->setAdjustsFontForContentSizeCategory(true);
    auto fixed = Label::create("b");
    fixed->setFont(Font::preferredFont(TextStyle::body));
    window->addSubview(following);
    window->addSubview(fixed);

    // Starts from the current traits so that the text size category is the one thing that changes.
    TraitCollection large = TraitCollection::current();
    large.preferredContentSizeCategory = ContentSizeCategory::accessibilityLarge;
    window->setOverrideTraitCollection(large);
    EXPECT_EQ(following->font().pointSize(),
              preferredPointSize(TextStyle::body, ContentSizeCategory::accessibilityLarge));
    EXPECT_EQ(fixed->font().pointSize(), Font::preferredFont(TextStyle::body).pointSize());
}

// A label that insets its text: the override hooks shape both its size and its drawing.
class PaddedLabel : public Label {
public:
    // Measures within the smaller rect so that wrapping allows for the padding, then grows the
    // result by the same amounts. If the base class answers (10, 5, 50, 20), this returns (0, 0,
    // 70, 30). Leaving out the second step would make the label too small for its own insets.
    Rect textRect(const Rect& bounds, int lines) const override {
        Rect inner = Label::textRect(bounds.insetBy(10, 5), lines);
        return Rect(inner.origin.x - 10, inner.origin.y - 5, inner.width() + 20, inner.height() + 10);
    }
    void drawText(GraphicsContext& context, const Rect& rect) override {
        drawnIn = rect.insetBy(10, 5);
        Label::drawText(context, drawnIn);
    }
    // The rect that the last drawText call passed on, kept for the test to read after rendering.
    Rect drawnIn;
};

TEST(Label, TextRectAndDrawTextHooksAreOverridable) {
    auto label = std::make_shared<PaddedLabel>();
    label->setText("Padded");
    Size plain = Label::create("Padded")->intrinsicContentSize();
    EXPECT_EQ(label->intrinsicContentSize(), (Size{plain.width + 20, plain.height + 10}));
    // Gives the label its padded size first. Taking the insets off again then leaves exactly the
    // plain text's size at (10, 5).
    label->sizeToFit();
    // The image itself is not needed; rendering is what makes the label call drawText.
    renderToImage(*label);
    EXPECT_EQ(label->drawnIn, Rect(10, 5, plain.width, plain.height));
}

TEST(Label, DrawsItsTextInItsColourAligned) {
    auto label = Label::create("WWWW");
    label->setFont(Font::boldSystemFont(20));
    label->setTextColor(Color::rgba(1, 0, 0));
    label->setBackgroundColor(Color::white());
    // The frame is far wider than four letters at 20 points, so the text fits in one half and
    // column 150 can tell left from right.
    label->setFrame(Rect(0, 0, 300, 40));
    const Bitmap::Pixel red{255, 0, 0, 255};
    auto left = renderToImage(*label);
    EXPECT_GT(pixelsNear(*left, red, 0, 150), 50);
    EXPECT_EQ(pixelsNear(*left, red, 150), 0);
    label->setTextAlignment(TextAlignment::right);
    auto right = renderToImage(*label);
    EXPECT_EQ(pixelsNear(*right, red, 0, 150), 0);
    EXPECT_GT(pixelsNear(*right, red, 150), 50);
}

TEST(ImageView, SizesToItsImageAndShowsTheHighlightedOneWhileHighlighted) {
    auto plain = solidImage({30, 20}, Color::rgba(0, 0, 1));
    auto lit = solidImage({30, 20}, Color::rgba(0, 1, 0));
    auto view = ImageView::create(plain, lit);
    EXPECT_EQ(view->frame(), Rect(0, 0, 30, 20));
    EXPECT_EQ(view->intrinsicContentSize(), (Size{30, 20}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->displayedImage(), plain);
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), lit);
    view->setImage(nullptr);
    // The view is still highlighted here, yet its size follows the plain image, which is now gone.
    EXPECT_EQ(view->intrinsicContentSize(), (Size{View::noIntrinsicMetric, View::noIntrinsicMetric}));
}

TEST(ImageView, PaintsTemplateImagesInItsTint) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 100, 100));
    // The tint is set on the window and not on the views, so it has to reach them by inheritance.
    window->setTintColor(Color::rgba(1, 0, 0));
    // Black has no red or blue in it, so the colours read below can come only from the tint.
    auto black = solidImage({10, 10}, Color::black());
    auto templated = ImageView::create(black->withRenderingMode(Image::RenderingMode::alwaysTemplate));
    auto original = ImageView::create(black);
    window->addSubview(templated);
    window->addSubview(original);

    EXPECT_EQ(templated->displayedImage()->bitmap().pixel(5, 5), (Bitmap::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(original->displayedImage(), black);
    window->setTintColor(Color::rgba(0, 0, 1)); // a new tint repaints
    EXPECT_EQ(templated->displayedImage()->bitmap().pixel(5, 5), (Bitmap::Pixel{0, 0, 255, 255}));
    // A system symbol counts as a template without being given that mode.
    EXPECT_TRUE(drawsAsTemplate(*Image::systemNamed("checkmark")));
}

TEST(ImageView, FitsItsImageByContentMode) {
    auto view = ImageView::create(solidImage({10, 10}, Color::rgba(0, 0, 1)));
    view->setBackgroundColor(Color::white());
    view->setFrame(Rect(0, 0, 40, 20));
    view->setContentMode(ContentMode::scaleAspectFit);
    auto image = renderToImage(*view);
    const Bitmap::Pixel blue{0, 0, 255, 255};
    // The scale is the smaller of 40 / 10 and 20 / 10, so the image is drawn 20 by 20 and centred,
    // from x 10 to 30. Pixel (5, 10) lies in the margin and shows the background.
    EXPECT_EQ(pixelsNear(*image, blue), 20 * 20);
    EXPECT_EQ(image->bitmap().pixel(5, 10), (Bitmap::Pixel{255, 255, 255, 255}));
}

TEST(ImageView, AnimatesItsFramesOnTheClockAndStopsAfterTheRepeats) {
    dispatch::ManualClock clock;
    // The override must be in place before the animation starts, so that its timing follows the
    // manual clock. Locals are destroyed in reverse order, so the view goes first, then the
    // override, then the clock.
    dispatch::ClockOverride use(clock);
    auto a = solidImage({4, 4}, Color::black()), b = solidImage({4, 4}, Color::white());
    auto view = ImageView::create(a);
    view->setAnimationImages({a, b});
    // The duration covers one pass over both frames, so each is shown for 500 ms. Two passes give
    // a, b, a, b with changes at 500, 1000 and 1500 ms and the end at 2000 ms.
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), a);
    // The steps add up to 499, 501, 1501 and 2001 ms. They land just beside the changes, so a
    // frame that is early or late by a few milliseconds is noticed.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(view->displayedImage(), a);
    clock.advance(std::chrono::milliseconds(2));
    EXPECT_EQ(view->displayedImage(), b);
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), b); // the fourth and last frame
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), a); // back to the still image
}

} // namespace
