/*
 * Draws view trees into bitmaps and checks them in two ways: by sampling pixels at known places,
 * and by comparing them with committed reference images. One small screen laid out by constraints
 * serves several tests, whose sample points follow from its geometry. The rest test the comparison
 * itself: how many scattered, lined-up or clustered differences it lets pass, and that lost ink is
 * noticed even where few pixels differ. They build their differences on purpose, from blank
 * bitmaps, erased references and shifted text, so the tolerances and these numbers have to change
 * together.
 */
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewTestSupport.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/StackView.h"
#include "ui/TextMeasurement.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace ui;
using Pixel = Bitmap::Pixel;

namespace {

// Resolved once, before the tests run, so a test that changes the working directory does not
// affect it.
const std::filesystem::path referenceDirectory = testsupport::sourcePath("tests/platform/ui/reference");

// Text drawn at its own measured size, the way labels draw theirs.
class TextView : public View {
public:
    TextView(std::string text, Font font, Color color) : text_(std::move(text)) {
        attributes_.font = font;
        attributes_.foregroundColor = color;
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // Measures the same string and attributes that draw uses. If the two differed, the text would
    // be cut or sit in a box of the wrong size.
    Size intrinsicContentSize() const override { return measureText(AttributedString(text_, attributes_)).size; }
    void draw(GraphicsContext& context, const Rect&) override {
        drawText(context, AttributedString(text_, attributes_), {0, 0});
    }

private:
    std::string text_;
    TextAttributes attributes_;
};

// A small screen: a title bar with text, a rounded bordered card with a drawn check mark and a symbol image, a
// translucent square and a clipping box, laid out by constraints.
std::shared_ptr<View> smallScreen() {
    // The constraints below give these frames in points, which the sampling test relies on: bar
    // 0,0 160x32; card 12,44 100x60; symbol 78,62 24x24; veil 100,74 40x20; clip 128,44 24x24.
    auto screen = std::make_shared<uitest::TestWindow>(Rect(0, 0, 160, 120));
    screen->setBackgroundColor(Color::systemGray6());

    auto bar = StackView::create();
    bar->setBackgroundColor(Color::systemBlue());
    bar->setAlignment(StackView::Alignment::center);
    bar->setLayoutMargins({0, 10, 0, 10});
    bar->setLayoutMarginsRelativeArrangement(true);
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addArrangedSubview(std::make_shared<TextView>("Hello", Font::boldSystemFont(14), Color::white()));
    screen->addSubview(bar);

    auto card = uitest::contentView();
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(10);
    card->layer()->setBorderWidth(2);
    card->layer()->setBorderColor(Color::systemGray());
    card->layer()->setShadowOpacity(0.3);
    card->layer()->setShadowOffset({0, 2});
    screen->addSubview(card);

    auto check = ShapeLayer::create();
    auto path = BezierPath::create();
    // The points are in the card's own coordinates, as the layer is added to the card's layer. The
    // card starts at (12, 44), so the first point lies at (24, 74) on the screen.
    path->moveTo({12, 30});
    path->addLineTo({22, 40});
    path->addLineTo({40, 18});
    check->setPath(path);
    // An open path would still be filled as if closed, so the fill is taken away to leave only the
    // stroke.
    check->setFillColor(std::nullopt);
    check->setStrokeColor(Color::systemGreen());
    check->setLineWidth(4);
    check->setLineCap(LineCap::round);
    check->setLineJoin(LineJoin::round);
    card->layer()->addSublayer(check);

    auto symbol = uitest::contentView({24, 24});
    symbol->layer()->setContents(Image::systemNamed("checkmark.circle.fill"));
    symbol->setContentMode(ContentMode::scaleAspectFit);
    card->addSubview(symbol);

    auto veil = uitest::contentView();
    veil->setBackgroundColor(Color::rgba(1, 0, 0));
    veil->setAlpha(0.5);
    screen->addSubview(veil);

    auto clip = uitest::contentView();
    clip->setBackgroundColor(Color::systemYellow());
    clip->setClipsToBounds(true);
    // Reaches from (138, 54) to (178, 94) on the screen, far beyond the yellow box, which ends at
    // (152, 68). Only the corner inside the box may show.
    auto overflow = View::create(Rect(10, 10, 40, 40));
    overflow->setBackgroundColor(Color::black());
    clip->addSubview(overflow);
    screen->addSubview(clip);

    LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(screen->topAnchor()),
        bar->leadingAnchor().constraintEqualTo(screen->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(screen->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(32),
        card->topAnchor().constraintEqualTo(bar->bottomAnchor(), 12),
        card->leadingAnchor().constraintEqualTo(screen->leadingAnchor(), 12),
        card->widthAnchor().constraintEqualToConstant(100),
        card->heightAnchor().constraintEqualToConstant(60),
        symbol->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -10),
        symbol->centerYAnchor().constraintEqualTo(card->centerYAnchor()),
        veil->leadingAnchor().constraintEqualTo(card->trailingAnchor(), -12),
        veil->topAnchor().constraintEqualTo(card->topAnchor(), 30),
        veil->widthAnchor().constraintEqualToConstant(40),
        veil->heightAnchor().constraintEqualToConstant(20),
        clip->trailingAnchor().constraintEqualTo(screen->trailingAnchor(), -8),
        clip->topAnchor().constraintEqualTo(card->topAnchor()),
        clip->widthAnchor().constraintEqualToConstant(24),
        clip->heightAnchor().constraintEqualToConstant(24),
    });
    return screen;
}

// Takes points and reads the pixel they fall in, rounding down: at scale 2, (12.5, 44.5) is pixel
// (25, 89).
Pixel at(const Image& image, double x, double y) {
    return image.bitmap().pixel(int(x * image.scale()), int(y * image.scale()));
}

} // namespace

TEST(Rendering, ASmallScreenMatchesItsReferenceImage) {
    auto screen = smallScreen();
    // The scale of 2 must match the one the reference was saved at, making it 320 by 240 pixels.
    testsupport::expectMatchesReference(*screen, referenceDirectory, "small-screen", 2);
}

// Run from another folder without the bundle's variable, as a developer may start the program by hand: the checkout
// is still found, through the build the program lies in.
TEST(Rendering, AReferenceImageIsFoundFromAnyWorkingDirectory) {
    testsupport::TempDirectory elsewhere;
    auto previous = std::filesystem::current_path();
    const char* resources = std::getenv("BRIVANT_RESOURCES");
    // Copied because changing the environment may invalidate the pointer. Afterwards `resources`
    // is only tested for null, which tells an unset variable from an empty one.
    std::string kept = resources ? resources : "";
    ::unsetenv("BRIVANT_RESOURCES");
    std::filesystem::current_path(elsewhere.path());
    // Asked again here, since `referenceDirectory` was resolved before the folder changed.
    auto directory = testsupport::sourcePath("tests/platform/ui/reference");
    // Folder and variable are restored before anything is checked, so a failure here does not
    // upset later tests, and the temporary folder is no longer the current one when it is removed.
    std::filesystem::current_path(previous);
    if (resources) {
        ::setenv("BRIVANT_RESOURCES", kept.c_str(), 1);
    }
    EXPECT_TRUE(directory.is_absolute()) << directory;
    EXPECT_TRUE(std::filesystem::exists(directory / "small-screen.png")) << directory;
}

TEST(Rendering, DrawsWhatTheLayersSay) {
    auto screen = smallScreen();
    auto image = renderToImage(*screen, 2);
    ASSERT_TRUE(image);
    Pixel blue{0, 122, 255, 255};
    // Right of the short title, so only the bar's colour is there.
    EXPECT_EQ(at(*image, 150, 2), blue) << "the bar's background";
    EXPECT_EQ(at(*image, 60, 70), (Pixel{255, 255, 255, 255})) << "inside the card";
    // Half a point from the card's corner, which the radius of 10 cuts away.
    Pixel corner = at(*image, 12.5, 44.5);
    EXPECT_NE(corner, (Pixel{255, 255, 255, 255})) << "the rounded corner leaves the background";
    // The border is two points wide and lies inside the card, so y 44.5 is within it.
    Pixel border = at(*image, 60, 44.5);
    EXPECT_LT(border.red, 200) << "the grey border along the card's top";
    // Halfway along the first stroke, from (12, 30) to (22, 40), at (17, 35) in the card. The
    // middle of a four-point line is free of blended edge pixels.
    EXPECT_EQ(at(*image, 12 + 17, 44 + 35), (Pixel{52, 199, 89, 255})) << "on the check mark's stroke";
    // The card ends at x 112, so at 125 the veil lies over the grey screen. Half of red 255 and
    // half of grey 242 give about 248; green has only the grey's half, 121.
    Pixel veiled = at(*image, 125, 90);
    EXPECT_NEAR(veiled.red, (255 + 242) / 2, 2) << "half-transparent red over the grey background";
    EXPECT_NEAR(veiled.green, 242 / 2, 2);
    EXPECT_EQ(at(*image, 140, 60), (Pixel{0, 0, 0, 255})) << "the clipped subview inside the box";
    // (150, 78) is within the black view's own frame but below the clipping box, so black here
    // would mean that clipping failed.
    EXPECT_NE(at(*image, 150, 78), (Pixel{0, 0, 0, 255})) << "and not outside it";
    int light = 0;
    // Steps of half a point visit every pixel once at scale 2. The bar's blue has no red in it, so
    // asking for both channels counts the white letters alone.
    for (double x = 10; x < 50; x += 0.5) {
        for (double y = 8; y < 24; y += 0.5) {
            light += at(*image, x, y).blue > 250 && at(*image, x, y).red > 200;
        }
    }
    EXPECT_GT(light, 20) << "white text in the bar";
}

namespace {

// Records the rectangles it is asked to draw.
class AskedView : public View {
public:
    std::vector<Rect> asked;
    void draw(GraphicsContext&, const Rect& rect) override { asked.push_back(rect); }
};

} // namespace

// A view is asked to draw the part of it that can show: a long content view in a scrolled scroll view draws the
// screen's worth, not its whole length.
TEST(Rendering, AViewIsAskedToDrawOnlyItsVisiblePart) {
    auto scroll = ScrollView::create(Rect(0, 0, 100, 200));
    // The holder is 100 points taller than the scroll view, so without clipping the content could
    // show below it and would have more to draw.
    scroll->setClipsToBounds(true);
    auto content = std::make_shared<AskedView>();
    content->setFrame(Rect(0, 0, 100, 5000));
    scroll->addSubview(content);
    scroll->setContentSize({100, 5000});
    scroll->setContentOffset({0, 1000});
    auto whole = std::make_shared<AskedView>();
    auto holder = View::create(Rect(0, 0, 100, 300));
    holder->addSubview(scroll);
    holder->addSubview(whole);
    whole->setFrame(Rect(10, 220, 50, 50));
    ASSERT_TRUE(renderToImage(*holder));
    ASSERT_EQ(content->asked.size(), 1u);
    // The offset of 1000 is where the visible part begins, and the scroll view's 200 points are
    // its height. The other view lies wholly inside the holder and is asked for all of its bounds.
    EXPECT_EQ(content->asked[0], Rect(0, 1000, 100, 200));
    ASSERT_EQ(whole->asked.size(), 1u);
    EXPECT_EQ(whole->asked[0], Rect(0, 0, 50, 50));
}

// The mask covers the left half: the black stays at x 5, and x 15 is fully transparent. The hidden
// white layer covers the whole view, so drawing it would turn the left pixel white.
TEST(Rendering, MasksAndHiddenLayers) {
    auto view = View::create(Rect(0, 0, 20, 20));
    view->setBackgroundColor(Color::black());
    auto mask = ShapeLayer::create();
    mask->setPath(BezierPath::rect(Rect(0, 0, 10, 20)));
    view->layer()->setMask(mask);
    auto hidden = Layer::create();
    hidden->setFrame(Rect(0, 0, 20, 20));
    hidden->setBackgroundColor(Color::white());
    hidden->setHidden(true);
    view->layer()->addSublayer(hidden);
    auto image = renderToImage(*view);
    EXPECT_EQ(image->bitmap().pixel(5, 5), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(image->bitmap().pixel(15, 5), (Pixel{0, 0, 0, 0}));
}

// Each set of pixels is meant to meet one limit only. The image has 4000 pixels, so one in 200
// allows 20 of them.
TEST(Rendering, AReferenceComparisonAllowsScatteredPixelsButNoLineOfThem) {
    std::vector<std::uint8_t> white(100 * 40 * 4, 255);
    auto reference = *Bitmap::fromRGBA(100, 40, white.data(), 400);
    // Sets only the red byte to zero, which is enough to make a pixel count as different. Each
    // call starts from a fresh white copy.
    auto changed = [&](const std::vector<std::pair<int, int>>& pixels) {
        auto rgba = white;
        for (auto [x, y] : pixels) {
            rgba[(y * 100 + x) * 4] = 0;
        }
        return *Bitmap::fromRGBA(100, 40, rgba.data(), 400);
    };
    std::vector<std::pair<int, int>> scattered, across, down, tooMany, blot;
    for (int i = 0; i < 15; ++i) {
        scattered.push_back({i * 6, i % 7});
        across.push_back({20 + i, 10});
        down.push_back({50, 5 + i});
    }
    // 21 pixels, one over the budget, spread over three rows. Those sharing a row are 12 apart, so
    // none of them form a line.
    for (int i = 0; i < 21; ++i) {
        tooMany.push_back({i * 4, i % 3 * 10});
    }
    for (int i = 0; i < 16; ++i) {
        // A block of four by four from (61, 22) to (64, 25), 16 pixels in all.
        blot.push_back({61 + i % 4, 22 + i / 4});
    }
    EXPECT_TRUE(testsupport::compareImages(changed(scattered), reference).passes(reference));
    EXPECT_TRUE(testsupport::compareImages(changed(across), reference).passes(reference)) << "15 in a row";
    EXPECT_TRUE(testsupport::compareImages(changed(blot), reference).passes(reference)) << "16 in a tile";
    // One more pixel for each: the two lines reach 16, and the block gets a 17th at x 66. That
    // pixel does not touch the block, so no line grows, and all three totals stay within the 20
    // allowed overall.
    across.push_back({35, 10});
    down.push_back({50, 20});
    blot.push_back({66, 25});
    EXPECT_FALSE(testsupport::compareImages(changed(across), reference).passes(reference)) << "16 in a row";
    EXPECT_FALSE(testsupport::compareImages(changed(down), reference).passes(reference)) << "16 in a column";
    EXPECT_FALSE(testsupport::compareImages(changed(tooMany), reference).passes(reference)) << "over 1 in 200";
    EXPECT_FALSE(testsupport::compareImages(changed(blot), reference).passes(reference)) << "17 in a tile across two";
    auto small = *Bitmap::fromRGBA(100, 39, white.data(), 400);
    // An entirely white image still fails when it is one row shorter than its reference.
    EXPECT_FALSE(testsupport::compareImages(small, reference).passes(small));
}

// Marks erased from a committed reference, painted over in the colour beside them, as a screen that lost a title,
// a row's text, a sentence's period or a row's chevron would draw. However small the mark, it is far too little of
// the screen for any budget of the whole: words fill a tile with differences, the smallest marks take its ink.
TEST(Rendering, AReferenceComparisonNoticesALostWordOrMark) {
    struct Erased {
        // A case names a reference and the boxes to erase from it. The boxes are measured on the
        // committed image and have to be measured again whenever it is redrawn.
        std::filesystem::path reference;
        const char* mark;
        std::vector<Rect> boxes; // in pixels
    };
    auto ui = [](const char* name) { return referenceDirectory / (std::string(name) + ".png"); };
    const std::vector<Rect> chevrons = {Rect(283, 86, 8, 16), Rect(283, 130, 8, 16), Rect(283, 174, 8, 16),
                                        Rect(283, 264, 8, 15), Rect(283, 308, 8, 15)};
    const Erased cases[] = {
        {ui("navigation-tabs-light"), "the back button's Settings", {Rect(24, 13, 71, 20)}},
        {ui("navigation-tabs-light"), "the bar item Edit", {Rect(271, 13, 34, 17)}},
        {ui("navigation-tabs-light"), "the tab title Photos", {Rect(63, 547, 35, 12)}},
        {ui("navigation-table"), "the row's Bluetooth", {Rect(31, 129, 85, 18)}},
        {ui("navigation-table"), "the Wi-Fi row's chevron", {chevrons.front()}},
        {ui("navigation-table"), "every chevron", chevrons},
        {ui("alert-light"), "the period of the sentence under the alert", {Rect(87, 49, 3, 3)}},
        {testsupport::sourcePath("tests/Pollaris/Screens/reference/signature-light.png"),
         "the whole signature",
         {Rect(60, 216, 254, 70)}},
    };
    for (const auto& erased : cases) {
        auto reference = Image::fromFile(erased.reference);
        ASSERT_TRUE(reference) << erased.reference;
        const Bitmap& original = reference->bitmap();
        int width = original.width(), height = original.height();
        std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                auto pixel = original.pixel(x, y);
                for (const auto& box : erased.boxes) {
                    // A pixel belongs to a box when its centre does, so Rect(87, 49, 3, 3) takes
                    // exactly nine pixels.
                    if (box.contains({x + 0.5, y + 0.5})) {
                        // The colour comes from the pixel diagonally above the box's top left
                        // corner. That pixel must exist and be plain background, so a box may not
                        // touch the image's top or left edge.
                        pixel = original.pixel(int(box.minX()) - 1, int(box.minY()) - 1);
                    }
                }
                std::uint8_t* out = &rgba[(std::size_t(y) * width + x) * 4];
                out[0] = pixel.red, out[1] = pixel.green, out[2] = pixel.blue, out[3] = pixel.alpha;
            }
        }
        auto without = *Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
        auto comparison = testsupport::compareImages(without, original);
        // Guards the boxes themselves: one that missed its mark would change nothing.
        EXPECT_GT(comparison.differing, 0) << erased.mark << " was erased";
        EXPECT_FALSE(comparison.passes(without))
            << erased.mark << " lost, " << comparison.differing << " pixels differ, the most in one tile "
            << comparison.densestTile << ", the least ink kept " << comparison.leastInkKept;
        // The untouched image must pass against itself, or the failure above would prove nothing.
        EXPECT_TRUE(testsupport::compareImages(original, original).passes(original)) << erased.reference;
    }
}

// What anti-aliasing does between font renderers: the same text and marks drawn up to a pixel away, so that every
// edge pixel changes. Their ink is all still there. The sentence without its period, or without the dot beside it,
// has lost it.
TEST(Rendering, InkMovedByAPixelIsKeptAndALostPeriodOrDotIsNot) {
    // Builds the same small picture each time: two lines of text and perhaps a dot of two pixels.
    // The shift applies to everything drawn, so a moved picture has lost no ink.
    auto screen = [](Point shift, const std::string& sentence, bool dot) {
        auto view = View::create(Rect(0, 0, 200, 60));
        view->setBackgroundColor(Color::white());
        auto text = [&](const std::string& words, double size, Color color, double y) {
            auto label = Label::create(words);
            label->setFont(Font::systemFont(size));
            label->setTextColor(color);
            label->setFrame(Rect(8 + shift.x, y + shift.y, 190, size + 6));
            view->addSubview(label);
        };
        text("High water 06:12, low 00:05", 10, Color::gray(), 6);
        text(sentence, 17, Color::black(), 24);
        if (dot) {
            auto mark = View::create(Rect(180 + shift.x, 50 + shift.y, 2, 1));
            mark->setBackgroundColor(Color::black());
            view->addSubview(mark);
        }
        return renderToImage(*view);
    };
    auto original = screen({0, 0}, "Moor at the bollards.", true);
    for (Point shift : {Point{0.25, 0}, Point{0.5, 0.5}, Point{0, 1}, Point{1, -1}}) {
        auto moved = screen(shift, "Moor at the bollards.", true);
        auto comparison = testsupport::compareImages(moved->bitmap(), original->bitmap());
        EXPECT_GT(comparison.differing, 0) << shift.x << ", " << shift.y;
        // Only the ink is checked here, not the whole verdict, as moving every edge changes many
        // pixels at once.
        EXPECT_GE(comparison.leastInkKept, testsupport::ReferenceTolerance{}.inkKept) << shift.x << ", " << shift.y;
    }
    for (auto [lost, image] : {std::pair{"the period", screen({0, 0}, "Moor at the bollards", true)},
                               std::pair{"the dot", screen({0, 0}, "Moor at the bollards.", false)}}) {
        auto comparison = testsupport::compareImages(image->bitmap(), original->bitmap());
        // The marks are small enough to stay within a tile's limit, so that limit cannot explain
        // the failure checked next; the ink that is missing does.
        EXPECT_LE(comparison.densestTile, testsupport::ReferenceTolerance{}.perTile) << lost << ": too small a mark";
        EXPECT_FALSE(comparison.passes(image->bitmap())) << lost << " is gone";
    }
}

TEST(Rendering, AFailedReferenceComparisonKeepsTheRenderingAndTheDifference) {
    testsupport::TempDirectory directory;
    auto screen = smallScreen();
    auto image = renderToImage(*screen, 1);
    ASSERT_TRUE(image);
    // The macro expects exactly one non-fatal failure whose message contains the text, and keeps
    // it from failing this test. The folder is still empty, so there is nothing to compare with.
    EXPECT_NONFATAL_FAILURE(testsupport::expectMatchesReference(*image, directory.path(), "absent"),
                            "missing reference");
    std::filesystem::copy_file(referenceDirectory / "small-screen.png", directory.path() / "other.png");
    // 160 by 120 points at scale 2 match the copied reference's size, so the comparison fails over
    // pixels and has a difference to draw.
    auto blank = renderToImage(*View::create(Rect(0, 0, 160, 120)), 2);
    EXPECT_NONFATAL_FAILURE(testsupport::expectMatchesReference(*blank, directory.path(), "other"),
                            "other-difference.png");
    // Both pictures are named after the reference and go to the failure folder, not to the one the
    // reference came from.
    EXPECT_TRUE(std::filesystem::exists(testsupport::detail::failureDirectory() / "other-actual.png"));
    EXPECT_TRUE(std::filesystem::exists(testsupport::detail::failureDirectory() / "other-difference.png"));
}
