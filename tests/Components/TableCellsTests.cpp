/*
 * Tests the table rows for images, video, audio, buttons and subtitles: the heights they ask for,
 * what their buttons and image views show, and how they behave when reconfigured as reused rows.
 * For media rows the image and style are set first, then configure or setHeightConstraint applies
 * them. Button rows pass taps to a delegate they do not own. Subtitle rows are driven by view
 * data, crop photos to squares, leave symbols whole and manage a placeholder with its background.
 */
#include "Components/BVAudioTableViewCell.h"
#include "Components/BVButtonTableViewCell.h"
#include "Components/BVImageTableViewCell.h"
#include "Components/BVSubtitleTableViewCell.h"
#include "Components/BVVideoTableViewCell.h"
#include "Components/ImageHelpers.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/SymbolConfiguration.h"

#include <gtest/gtest.h>

using brivant::BVAudioTableViewCell;
using brivant::BVButtonTableViewCell;
using brivant::BVImageTableViewCell;
using brivant::BVSubtitleTableViewCell;
using brivant::BVVideoTableViewCell;

namespace {

// Counts the taps and checks that the button handed to the delegate is the cell's own.
struct TapRecorder : brivant::BVButtonTableViewCellDelegate {
    void buttonCell(BVButtonTableViewCell& cell, brivant::CustomButton& button) override {
        ++taps;
        EXPECT_EQ(&button, cell.button().get());
    }
    int taps = 0;
};

// At scale 1, so that points and pixels agree.
std::shared_ptr<ui::Image> photo(double width, double height) {
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return brivant::resized(brivant::coloredImage({width, height}, ui::Color::systemBlue()), {width, height}, false,
                            format);
}

} // namespace

TEST(ImageRows, HeightFollowsTheWidthForTheImageStyle) {
    auto cell = std::make_shared<BVImageTableViewCell>();
    // Held so that the test can check, after new constraints have been made, that the initial one
    // was switched off.
    auto first = cell->contentViewHeightConstraint();
    // The image's share of the width, between the 8-point margins above and below.
    for (auto [style, height] :
         {std::pair{brivant::ImageStyle::profile, 136.0}, std::pair{brivant::ImageStyle::fullWidth, 196.0}}) {
        // At a width of 320 the profile image is 120 high, 0.375 of the width, and the full-width
        // one 180, 0.5625 of it. The two margins add 16, giving 136 and 196. The height constraint
        // has to be rebuilt after the style changes.
        cell->setImageStyle(style);
        cell->setHeightConstraint();
        EXPECT_DOUBLE_EQ(cell->fittingHeight(320), height);
    }
    // Replaced, not added.
    EXPECT_FALSE(first->isActive());
    // An old constraint left active would compete with the new one over the same height, so
    // exactly the current one may hold.
    EXPECT_TRUE(cell->contentViewHeightConstraint()->isActive());
}

TEST(ImageRows, ConfigureShowsTheImageOrAPhotoSymbol) {
    auto cell = std::make_shared<BVImageTableViewCell>();
    // No image has been set, so the button shows a symbol in its place and the background stays
    // empty.
    cell->configure();
    ASSERT_NE(cell->button()->image(ui::ControlState::normal), nullptr);
    EXPECT_TRUE(cell->button()->image(ui::ControlState::normal)->isSymbolImage());
    EXPECT_EQ(cell->backgroundImageView()->image(), nullptr);

    auto image = photo(40, 30);
    cell->setBackgroundImage(image);
    // Setting the image is followed by configure, which shows it behind the button and removes the
    // symbol left from the first call.
    cell->configure();
    EXPECT_EQ(cell->backgroundImageView()->image(), image);
    EXPECT_EQ(cell->button()->image(ui::ControlState::normal), nullptr);
}

TEST(MediaRows, VideoAndAudioShowPlayAndAudioWithoutImageIs88High) {
    auto video = std::make_shared<BVVideoTableViewCell>();
    auto image = photo(40, 30);
    video->setBackgroundImage(image);
    video->configure();
    auto play = ui::Image::systemNamed("play.fill", ui::SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle));
    ASSERT_NE(video->button()->image(ui::ControlState::normal), nullptr);
    // Compared by size, as the cell makes its own symbol image and the two pointers need not
    // match. Unlike an image row, a video row keeps its symbol on top of the background image.
    EXPECT_EQ(video->button()->image(ui::ControlState::normal)->size(), play->size());
    EXPECT_EQ(video->backgroundImageView()->image(), image);

    auto audio = std::make_shared<BVAudioTableViewCell>();
    // With no background image there is no picture to derive a height from, so the row has a fixed
    // one.
    audio->setHeightConstraint();
    EXPECT_DOUBLE_EQ(audio->fittingHeight(320), 88);
    // Once flagged as having an image, the audio row follows the image rule: 120 + 16 = 136 for
    // the profile style, as in the image rows.
    audio->setHasBackgroundImage(true);
    audio->setImageStyle(brivant::ImageStyle::profile);
    audio->setHeightConstraint();
    EXPECT_DOUBLE_EQ(audio->fittingHeight(320), 136);
}

TEST(ButtonRow, TapsReachAWeaklyHeldDelegate) {
    auto cell = std::make_shared<BVButtonTableViewCell>();
    cell->setFrame({0, 0, 320, 68});
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->fittingHeight(320), 68); // 12 + 44 + 12
    EXPECT_DOUBLE_EQ(cell->button()->frame().origin.y, 12);

    auto delegate = std::make_shared<TapRecorder>();
    cell->setDelegate(delegate);
    // Sends the control event directly, without a touch or a window.
    cell->button()->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(delegate->taps, 1);
    std::weak_ptr<TapRecorder> gone = delegate;
    delegate.reset();
    EXPECT_TRUE(gone.expired()); // the cell does not keep its delegate alive
    // Nobody is listening any more. The tap has to pass without effect, and the test succeeds by
    // getting through this line.
    cell->button()->sendActions(ui::ControlEvents::touchUpInside);
}

TEST(ButtonRow, ConfiguringWithAnImageSetsItOffAndWithoutKeepsIt) {
    auto cell = std::make_shared<BVButtonTableViewCell>();
    auto image = photo(20, 20);
    // Read before configuring, so that the expected values are relative to the button's own insets
    // and not tied to fixed numbers.
    const auto insets = cell->button()->contentEdgeInsets();
    cell->configureButton("Go", brivant::ButtonStyle::primary, image, nullptr);
    EXPECT_EQ(cell->button()->title(ui::ControlState::normal), "Go");
    // The image shows up for the disabled state as well as the normal one. To set it off from the
    // title, the left content inset grows by 5 and the image moves 10 to the left.
    EXPECT_EQ(cell->button()->image(ui::ControlState::disabled), image);
    EXPECT_DOUBLE_EQ(cell->button()->contentEdgeInsets().left, insets.left + 5);
    EXPECT_EQ(cell->button()->imageEdgeInsets(), (ui::EdgeInsets{0, -10, 0, 0}));

    // A null image leaves the earlier image and insets in place, while a missing title clears the
    // old one. The left inset is still 5 more than at the start, so the offset is not added a
    // second time.
    cell->configureButton(std::nullopt, brivant::ButtonStyle::outline, nullptr, nullptr);
    EXPECT_EQ(cell->button()->title(ui::ControlState::normal), std::nullopt);
    EXPECT_EQ(cell->button()->image(ui::ControlState::normal), image);
    EXPECT_DOUBLE_EQ(cell->button()->contentEdgeInsets().left, insets.left + 5);
    EXPECT_EQ(cell->button()->currentStyle(), brivant::ButtonStyle::outline);
}

TEST(SubtitleRow, ConfiguresLabelsImageAndAccessory) {
    auto cell = std::make_shared<BVSubtitleTableViewCell>();
    EXPECT_EQ(cell->style(), ui::TableViewCellStyle::subtitle);
    // An empty subtitle hides its label just as a missing one does. The 300 by 200 photo is
    // cropped to a square on its shorter side, 200 by 200. With both flags false the row has a
    // disclosure indicator and a line count of 0.
    cell->setViewData(BVSubtitleTableViewCell::ViewData{"Title", "", photo(300, 200), false, false});
    EXPECT_FALSE(cell->textLabel()->isHidden());
    EXPECT_TRUE(cell->detailTextLabel()->isHidden());
    ASSERT_NE(cell->imageView()->image(), nullptr);
    EXPECT_EQ(cell->imageView()->image()->size(), (ui::Size{200, 200}));
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);
    EXPECT_EQ(cell->textLabel()->numberOfLines(), 0);

    auto symbol = ui::Image::systemNamed("photo");
    // The same cell again with both flags true: the indicator goes and both labels are held to one
    // line. The label hidden before must come back, and the other one must hide.
    cell->setViewData(BVSubtitleTableViewCell::ViewData{std::nullopt, "Sub", symbol, true, true});
    EXPECT_TRUE(cell->textLabel()->isHidden());
    EXPECT_FALSE(cell->detailTextLabel()->isHidden());
    EXPECT_EQ(cell->imageView()->image(), symbol); // symbols are not cropped
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::none);
    EXPECT_EQ(cell->textLabel()->numberOfLines(), 1);
    EXPECT_EQ(cell->detailTextLabel()->numberOfLines(), 1);

    // Empty view data leaves the row as it was, so the subtitle from the previous call is still
    // there.
    cell->setViewData(std::nullopt);
    EXPECT_EQ(cell->detailTextLabel()->text(), "Sub");
}

TEST(SubtitleRow, PlaceholderIsOneGreySquareKeptForTheCellWhoseBackgroundGoesWithIt) {
    auto cell = std::make_shared<BVSubtitleTableViewCell>();
    const auto& placeholder = cell->placeholderImage();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->size(), (ui::Size{100, 100}));
    // Pointer equality: asking twice returns the same image, so scrolling does not draw a new one
    // for each request.
    EXPECT_EQ(cell->placeholderImage(), placeholder);
    cell->updatePlaceholderImage(*brivant::Theme::current());
    EXPECT_EQ(cell->imageView()->image(), placeholder);
    EXPECT_EQ(cell->imageView()->backgroundColor(), brivant::Theme::current()->imagePlaceholderBackgroundColor());

    // The cell reused for a row with a symbol, and for one with a picture that has loaded.
    auto symbol = ui::Image::systemNamed("flame");
    // View data with a symbol takes away the placeholder's background too; otherwise its grey
    // would show through around the symbol.
    cell->setViewData(BVSubtitleTableViewCell::ViewData{"Fuel", std::nullopt, symbol, false, false});
    EXPECT_EQ(cell->imageView()->image(), symbol);
    EXPECT_FALSE(cell->imageView()->backgroundColor().has_value());
    // Puts the placeholder and its background back, so that the next call starts from a row still
    // waiting for its picture.
    cell->updatePlaceholderImage(*brivant::Theme::current());
    cell->updateImage(photo(40, 40));
    EXPECT_FALSE(cell->imageView()->backgroundColor().has_value());
}

TEST(SubtitleRow, APhotoSitsTwoPointsInsideTheStandardImagePlaceButASymbolDoesNot) {
    // Gives both cells the same title, size and image, and returns where the image lands. Asking
    // for layout explicitly matters, because a repeated call with the same frame and image might
    // otherwise not lay out again.
    auto imageFrame = [](ui::TableViewCell& cell, const std::shared_ptr<ui::Image>& image) {
        cell.imageView()->setImage(image);
        cell.textLabel()->setText("Title");
        cell.setFrame({0, 0, 320, 80});
        cell.setNeedsLayout();
        cell.layoutIfNeeded();
        return cell.imageView()->frame();
    };
    auto image = photo(40, 40);
    auto symbol = ui::Image::systemNamed("photo");
    auto cell = std::make_shared<BVSubtitleTableViewCell>();
    // The plain row given the framework row's square slot, which a symbol fills the width of.
    auto plain = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::subtitle, "plain");
    // Takes the slot's side from the cell under test, using a symbol because symbols are not
    // inset. The plain row then supplies the reference frame for the photo.
    plain->setImageSlotSide(imageFrame(*cell, symbol).width());
    const auto standard = imageFrame(*plain, image);
    // The inset takes 4 off each dimension, so a slot no wider than that would leave nothing to
    // compare.
    ASSERT_GT(standard.width(), 4);

    const auto inset = imageFrame(*cell, image);
    // Two points on each side: the origin moves by 2 in both directions, and width and height
    // shrink by 4.
    EXPECT_DOUBLE_EQ(inset.origin.x, standard.origin.x + 2);
    EXPECT_DOUBLE_EQ(inset.origin.y, standard.origin.y + 2);
    EXPECT_DOUBLE_EQ(inset.width(), standard.width() - 4);
    EXPECT_DOUBLE_EQ(inset.height(), standard.height() - 4);
    EXPECT_EQ(imageFrame(*cell, image), inset); // laying out again does not inset twice

    // For a symbol both rows agree exactly, which also shows that the inset from the photo before
    // it has not stuck to the reused cell.
    EXPECT_EQ(imageFrame(*cell, symbol), imageFrame(*plain, symbol));
}
