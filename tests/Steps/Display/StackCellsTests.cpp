/*
 * Lays out single text and image cells, without a table or a workflow, and checks their geometry,
 * their reuse and their look. Each test makes a cell, configures it and, where positions matter,
 * passes it to layOut before reading frames through frameInCell, which puts views from different
 * stacks into one coordinate system. The last test compares rendered cells with reference
 * pictures.
 */
#include "Components/BVImageTableViewCell.h"
#include "Components/ImageHelpers.h"
#include "Configuration/Theme.h"
#include "Steps/Display/BVStackTextTableViewCell.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <memory>

using brivant::BVImageTableViewCell;
using brivant::BVStackTextTableViewCell;
using brivant::ImageStyle;

namespace {

// Expected sizes follow from this width: a full-width picture is 320 * 0.5625 = 180 high, and a
// 120-point circle is centred at (320 - 120) / 2 = 100.
constexpr double rowWidth = 320;

// Sizes the cell to its fitting height at the row width and lays it out.
template <class Cell> void layOut(Cell& cell) {
    // The fitting height depends on the content, so the cell has to be configured before this is
    // called and laid out again after any change.
    cell.setFrame(ui::Rect(0, 0, rowWidth, cell.fittingHeight(rowWidth)));
    cell.layoutIfNeeded();
}

// A view's frame is given in its superview's coordinates, so the conversion starts from there. The
// view must be in the hierarchy, and the cell must be owned by a shared_ptr for shared_from_this
// to work.
ui::Rect frameInCell(ui::View& cell, const std::shared_ptr<ui::View>& view) {
    return view->superview()->convertTo(view->frame(), cell.shared_from_this());
}

std::shared_ptr<ui::Image> photo() {
    ui::GraphicsImageRendererFormat format;
    // One pixel to a point, so the picture is 160 by 90 pixels whatever the screen's scale, which
    // keeps the renderings comparable.
    format.scale = 1;
    return brivant::resized(brivant::coloredImage({160, 90}, ui::Color::systemTeal()), {160, 90}, false, format);
}

// Counts the taps and does nothing else, so a tap reported twice shows as 2.
class CountingImageDelegate final : public brivant::BVImageTableViewCellDelegate {
public:
    int taps = 0;
    void imageCell(BVImageTableViewCell&, ui::Button&) override { ++taps; }
};

std::filesystem::path referenceDirectory() {
    return testsupport::sourcePath("tests/Steps/reference");
}

} // namespace

// The icon is 20 wide at an inset of 16 with a gap of 8, so the title starts at 44. Without an
// icon it starts at 16 and takes 320 - 32 = 288 points.
TEST(StackTextRow, TheIconSitsLeftOfTheLabelsWhichOtherwiseStartAtTheInset) {
    auto withIcon = std::make_shared<BVStackTextTableViewCell>();
    withIcon->configure("Opening hours", "Monday to Friday, 9 to 5", "info.circle");
    layOut(*withIcon);
    auto icon = frameInCell(*withIcon, withIcon->iconImageView());
    EXPECT_EQ(icon.size, (ui::Size{20, 20}));
    EXPECT_DOUBLE_EQ(icon.origin.x, 16);
    EXPECT_DOUBLE_EQ(frameInCell(*withIcon, withIcon->titleLabel()).origin.x, 16 + 20 + 8);
    auto body = frameInCell(*withIcon, withIcon->subtitleLabel());
    EXPECT_GT(body.origin.y, frameInCell(*withIcon, withIcon->titleLabel()).origin.y);

    auto plain = std::make_shared<BVStackTextTableViewCell>();
    plain->configure("Opening hours", "Monday to Friday", std::nullopt);
    layOut(*plain);
    // The view is absent, not hidden, so it cannot hold back any space beside the labels.
    EXPECT_EQ(plain->iconImageView(), nullptr);
    auto title = frameInCell(*plain, plain->titleLabel());
    EXPECT_DOUBLE_EQ(title.origin.x, 16);
    EXPECT_DOUBLE_EQ(title.origin.y, 8);
    EXPECT_DOUBLE_EQ(title.size.width, rowWidth - 32);
}

// Goes through the calls a table makes when it hands a cell on: configure, prepareForReuse,
// configure. The second row lacks the title and icon the first one had.
TEST(StackTextRow, ReuseLeavesNoLabelOrIconOfTheEarlierRow) {
    auto cell = std::make_shared<BVStackTextTableViewCell>();
    cell->configure("Old title", "Old body", "star");
    cell->prepareForReuse();
    cell->configure(std::nullopt, "New body", std::nullopt);
    layOut(*cell);
    ASSERT_EQ(cell->VStack()->arrangedSubviews().size(), 1u);
    EXPECT_EQ(cell->VStack()->arrangedSubviews()[0], cell->subtitleLabel());
    EXPECT_EQ(cell->subtitleLabel()->text(), "New body");
    // The old title must be out of the view tree, not merely emptied, or it would go on taking
    // part in the layout.
    EXPECT_EQ(cell->titleLabel()->superview(), nullptr);
    // An icon left from the earlier row would make this 2.
    EXPECT_EQ(cell->HStack()->arrangedSubviews().size(), 1u);
    // The body takes the place at the top margin, where the title would have stood.
    EXPECT_DOUBLE_EQ(frameInCell(*cell, cell->subtitleLabel()).origin.y, 8);
}

// One cell goes through both styles in turn, so the second case also shows that nothing of the
// circle is left behind.
TEST(StackImageRow, ProfileIsACentredCircleAndFullWidthSpansTheRow) {
    struct Case {
        ImageStyle style;
        ui::Size image;
        double imageX;
        double cornerRadius;
    };
    // The circle's corner radius is half its side, 120 / 2 = 60; the full-width picture has square
    // corners.
    const Case cases[] = {
        {ImageStyle::profile, {120, 120}, (rowWidth - 120) / 2, 60},
        {ImageStyle::fullWidth, {rowWidth, 180}, 0, 0},
    };
    auto cell = std::make_shared<BVImageTableViewCell>();
    for (const auto& c : cases) {
        SCOPED_TRACE(brivant::rawValue(c.style));
        cell->prepareForReuse();
        // Both cases ask for scaleAspectFit. The full-width style keeps it, while profile
        // overrides it with scaleAspectFill, as checked below.
        cell->configure("Our guide", ui::ContentMode::scaleAspectFit, c.style);
        layOut(*cell);
        auto image = frameInCell(*cell, cell->backgroundImageView());
        EXPECT_EQ(image.size, c.image);
        EXPECT_DOUBLE_EQ(image.origin.x, c.imageX);
        EXPECT_DOUBLE_EQ(cell->backgroundImageView()->layer()->cornerRadius(), c.cornerRadius);
        // The button covers the image exactly.
        EXPECT_EQ(frameInCell(*cell, cell->button()), image);
        auto title = frameInCell(*cell, cell->titleLabel());
        EXPECT_LT(title.origin.y + title.size.height, image.origin.y);
        bool profile = c.style == ImageStyle::profile;
        EXPECT_EQ(cell->backgroundImageView()->contentMode(),
                  profile ? ui::ContentMode::scaleAspectFill : ui::ContentMode::scaleAspectFit);
        // The profile title is centred over the circle, so its middle is compared; the other
        // starts at the left inset, so its edge is.
        if (profile) {
            EXPECT_NEAR(title.origin.x + title.size.width / 2, rowWidth / 2, 0.5);
        } else {
            EXPECT_DOUBLE_EQ(title.origin.x, 16);
        }
        // Only profile keeps a square constraint.
        EXPECT_EQ(cell->variableConstraints().size(), profile ? 5u : 4u);
    }
}

TEST(StackImageRow, WithoutATitleTheImageFollowsTheTopMargin) {
    auto cell = std::make_shared<BVImageTableViewCell>();
    cell->configure(std::nullopt, std::nullopt, std::nullopt);
    layOut(*cell);
    // A hidden stack takes no room, so the picture moves up to the margin of 8. The height is then
    // 8 + 180 + 8 = 196.
    EXPECT_TRUE(cell->titleVStack()->isHidden());
    EXPECT_DOUBLE_EQ(frameInCell(*cell, cell->backgroundImageView()).origin.y, 8);
    EXPECT_DOUBLE_EQ(cell->bounds().size.height, 8 + rowWidth * 0.5625 + 8);
}

// The placeholder is made of two parts: a background colour on the image view, present from the
// start, and a symbol on the button.
TEST(StackImageRow, ThePlaceholderShowsUntilAnImageIsSetAndReturnsWhenItIsCleared) {
    auto cell = std::make_shared<BVImageTableViewCell>();
    const auto& theme = *brivant::Theme::current();
    EXPECT_EQ(cell->backgroundImageView()->backgroundColor(), theme.imagePlaceholderBackgroundColor());
    // Looks at the button, because the placeholder symbol is set there while the image view itself
    // stays empty.
    auto photoSymbol = [&] {
        auto shown = cell->button()->image(ui::ControlState::normal);
        return shown && shown->isSymbolImage();
    };
    cell->setBackgroundImage(nullptr);
    EXPECT_TRUE(photoSymbol());
    EXPECT_EQ(cell->backgroundImageView()->image(), nullptr);

    auto image = photo();
    cell->setBackgroundImage(image);
    EXPECT_FALSE(photoSymbol());
    EXPECT_EQ(cell->backgroundImageView()->image(), image);

    // Clearing has to undo both halves of the change: the symbol comes back and the earlier
    // picture goes.
    cell->setBackgroundImage(nullptr);
    EXPECT_TRUE(photoSymbol());
    EXPECT_EQ(cell->backgroundImageView()->image(), nullptr);
}

// Taps near the far corner of the picture, which reaches the button only if it covers the whole
// picture.
TEST(StackImageRow, ATapOnTheImageReachesTheDelegateOnce) {
    auto cell = std::make_shared<BVImageTableViewCell>();
    cell->configure(std::nullopt, std::nullopt, ImageStyle::fullWidth);
    layOut(*cell);
    // Without a delegate the tap goes nowhere.
    cell->button()->handleTap({10, 10});

    auto delegate = std::make_shared<CountingImageDelegate>();
    cell->setDelegate(delegate);
    auto image = frameInCell(*cell, cell->backgroundImageView());
    // One point inside the lower right corner, since the edge itself no longer belongs to the
    // rectangle. For a picture of 320 by 180 that is 319, 179 in the button's own coordinates.
    auto corner = cell->convertTo(
        ui::Point{image.origin.x + image.size.width - 1, image.origin.y + image.size.height - 1}, cell->button());
    cell->button()->handleTap(corner);
    // One, not two: the tap made before the delegate was set is not delivered afterwards.
    EXPECT_EQ(delegate->taps, 1);
}

TEST(StackRowsLook, TextRowWithIconAndImageRowInBothStyles) {
    auto text = std::make_shared<BVStackTextTableViewCell>();
    text->configure("Opening hours", "Monday to Friday, 9 to 5. Closed on public holidays.", "info.circle");
    layOut(*text);
    testsupport::expectMatchesReference(*text, referenceDirectory(), "display-text-row-icon");

    // A new cell for each style keeps the renderings independent of reuse. The reference's name
    // ends in the style's raw value, so a further style would need its own picture.
    for (auto style : {ImageStyle::profile, ImageStyle::fullWidth}) {
        auto image = std::make_shared<BVImageTableViewCell>();
        image->configure("Our guide", std::nullopt, style);
        image->setBackgroundImage(photo());
        layOut(*image);
        testsupport::expectMatchesReference(*image, referenceDirectory(),
                                            "display-image-row-" + brivant::rawValue(style));
    }
}
