#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewTestSupport.h"
#include "ui/StackView.h"
#include "ui/TextMeasurement.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace ui;
using Pixel = Bitmap::Pixel;

namespace {

const std::filesystem::path referenceDirectory = testsupport::sourcePath("tests/platform/ui/reference");

// Text drawn at its own measured size, the way labels draw theirs.
class TextView : public View {
public:
    TextView(std::string text, Font font, Color color) : text_(std::move(text)) {
        attributes_.font = font;
        attributes_.foregroundColor = color;
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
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
    path->moveTo({12, 30});
    path->addLineTo({22, 40});
    path->addLineTo({40, 18});
    check->setPath(path);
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

Pixel at(const Image& image, double x, double y) {
    return image.bitmap().pixel(int(x * image.scale()), int(y * image.scale()));
}

} // namespace

TEST(Rendering, ASmallScreenMatchesItsReferenceImage) {
    auto screen = smallScreen();
    testsupport::TempDirectory directory;
    auto rendered = directory.path() / "small-screen.png";
    auto reference = referenceDirectory / "small-screen.png";
    ASSERT_TRUE(renderToPNG(*screen, rendered, 2).has_value());
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        std::filesystem::copy_file(rendered, reference, std::filesystem::copy_options::overwrite_existing);
    }
    auto actual = Image::fromFile(rendered);
    auto expected = Image::fromFile(reference);
    ASSERT_TRUE(actual);
    ASSERT_TRUE(expected) << "missing " << reference;
    ASSERT_EQ(actual->bitmap().width(), 320);
    ASSERT_EQ(actual->bitmap().height(), 240);
    ASSERT_EQ(expected->bitmap().width(), 320);
    ASSERT_EQ(expected->bitmap().height(), 240);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            Pixel a = actual->bitmap().pixel(x, y), e = expected->bitmap().pixel(x, y);
            int worst = std::max({std::abs(a.red - e.red), std::abs(a.green - e.green), std::abs(a.blue - e.blue),
                                  std::abs(a.alpha - e.alpha)});
            differing += worst > 24;
        }
    }
    // Glyph edges may differ a little between font renderer versions; the layout may not.
    EXPECT_LE(differing, 320 * 240 / 200) << "the rendering differs; see " << rendered << " (kept)\n"
                                          << describeTree(*screen);
    if (differing > 320 * 240 / 200) {
        auto kept = std::filesystem::temp_directory_path() / "small-screen-actual.png";
        std::filesystem::copy_file(rendered, kept, std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(Rendering, DrawsWhatTheLayersSay) {
    auto screen = smallScreen();
    auto image = renderToImage(*screen, 2);
    ASSERT_TRUE(image);
    Pixel blue{0, 122, 255, 255};
    EXPECT_EQ(at(*image, 150, 2), blue) << "the bar's background";
    EXPECT_EQ(at(*image, 60, 70), (Pixel{255, 255, 255, 255})) << "inside the card";
    Pixel corner = at(*image, 12.5, 44.5);
    EXPECT_NE(corner, (Pixel{255, 255, 255, 255})) << "the rounded corner leaves the background";
    Pixel border = at(*image, 60, 44.5);
    EXPECT_LT(border.red, 200) << "the grey border along the card's top";
    EXPECT_EQ(at(*image, 12 + 17, 44 + 35), (Pixel{52, 199, 89, 255})) << "on the check mark's stroke";
    Pixel veiled = at(*image, 125, 90);
    EXPECT_NEAR(veiled.red, (255 + 242) / 2, 2) << "half-transparent red over the grey background";
    EXPECT_NEAR(veiled.green, 242 / 2, 2);
    EXPECT_EQ(at(*image, 140, 60), (Pixel{0, 0, 0, 255})) << "the clipped subview inside the box";
    EXPECT_NE(at(*image, 150, 78), (Pixel{0, 0, 0, 255})) << "and not outside it";
    int light = 0;
    for (double x = 10; x < 50; x += 0.5) {
        for (double y = 8; y < 24; y += 0.5) {
            light += at(*image, x, y).blue > 250 && at(*image, x, y).red > 200;
        }
    }
    EXPECT_GT(light, 20) << "white text in the bar";
}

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
