#include "ui/Image.h"

#include <gtest/gtest.h>

using ui::Image;
using ui::SymbolConfiguration;

namespace {

int inkedPixels(const Image& image) {
    int count = 0;
    for (int y = 0; y < image.bitmap().height(); ++y) {
        for (int x = 0; x < image.bitmap().width(); ++x) {
            count += image.bitmap().pixel(x, y).alpha > 0;
        }
    }
    return count;
}

} // namespace

TEST(SymbolImages, EveryCataloguedNameDrawsAShape) {
    const auto& names = Image::systemSymbolNames();
    for (const char* used :
         {"photo", "play.fill", "checkmark", "checkmark.circle.fill", "circle", "exclamationmark.circle",
          "exclamationmark.circle.fill", "ellipsis.circle", "arrow.up", "arrow.down", "arrow.up.arrow.down",
          "chevron.left", "chevron.right", "photo.on.rectangle", "xmark", "info.circle"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), used), names.end()) << used;
    }
    for (const std::string& name : names) {
        auto image = Image::systemNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isSymbolImage());
        int inked = inkedPixels(*image);
        int total = image->bitmap().width() * image->bitmap().height();
        EXPECT_GT(inked, total / 20) << name;
        EXPECT_LT(inked, total) << name; // a shape, not a filled box
        // Drawn in black, so that tinting decides the colour.
        EXPECT_EQ(image->bitmap().pixel(image->bitmap().width() / 2, image->bitmap().height() / 2).red, 0) << name;
    }
}

TEST(SymbolImages, UnknownNamesGiveNoImage) {
    EXPECT_EQ(Image::systemNamed("no.such.symbol"), nullptr);
    EXPECT_EQ(Image::systemNamed(""), nullptr);
}

TEST(SymbolImages, ConfigurationSetsSizeAndWeight) {
    auto twelve = Image::systemNamed("exclamationmark.circle", SymbolConfiguration::withPointSize(12));
    EXPECT_EQ(twelve->size().height, 12);
    auto large =
        Image::systemNamed("exclamationmark.circle",
                           SymbolConfiguration::withPointSize(12, ui::FontWeight::regular, ui::SymbolScale::large));
    EXPECT_GT(large->size().height, twelve->size().height);
    auto small = Image::systemNamed("checkmark.circle.fill", SymbolConfiguration::withScale(ui::SymbolScale::small));
    EXPECT_LT(small->size().height, Image::systemNamed("checkmark.circle.fill")->size().height);

    auto title = Image::systemNamed("photo", SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle));
    EXPECT_EQ(title->size().height, 34);
    ui::TraitCollection biggest;
    biggest.preferredContentSizeCategory = ui::ContentSizeCategory::accessibilityExtraExtraExtraLarge;
    {
        ui::ScopedTraitCollection scope(biggest);
        EXPECT_EQ(
            Image::systemNamed("photo", SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle))->size().height,
            60);
    }
    auto thin = Image::systemNamed("circle", SymbolConfiguration::withPointSize(20, ui::FontWeight::ultraLight));
    auto heavy = Image::systemNamed("circle", SymbolConfiguration::withPointSize(20, ui::FontWeight::black));
    EXPECT_GT(inkedPixels(*heavy), inkedPixels(*thin));
    auto fromFont = SymbolConfiguration::withFont(ui::Font::preferredFont(ui::TextStyle::body), ui::SymbolScale::large);
    EXPECT_EQ(fromFont.pointSize, 17);
}
