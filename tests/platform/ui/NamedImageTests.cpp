/*
 * Writes small single-colour images into a temporary directory, opens it as a bundle and looks
 * images up by name. The colour of the first pixel tells which file was chosen.
 */
#include "foundation/Bundle.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"

#include "support/TempDirectory.h"

#include <fstream>
#include <gtest/gtest.h>

using ui::Image;

namespace {

// At scale 1 a point is a pixel, so the file has exactly the requested pixel size whatever the
// screen's scale.
void writeImage(const std::filesystem::path& path, int pixels, ui::Color color) {
    auto image = ui::GraphicsImageRenderer({static_cast<double>(pixels), static_cast<double>(pixels)}, {.scale = 1})
                     .image([&](ui::GraphicsContext& context) {
                         context.setFillColor(color);
                         context.fill(ui::Rect(0, 0, pixels, pixels));
                     });
    auto png = image->pngData();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a bundle reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

ui::TraitCollection traits(double scale, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::phone) {
    ui::TraitCollection t;
    t.displayScale = scale;
    t.userInterfaceIdiom = idiom;
    return t;
}

} // namespace

TEST(NamedImages, PicksTheScaleAndIdiomVariantOfTheBundle) {
    testsupport::TempDirectory dir;
    writeImage(dir.path() / "icon.png", 10, ui::Color::rgba(1, 0, 0));
    writeImage(dir.path() / "icon@2x.png", 20, ui::Color::rgba(0, 1, 0));
    writeImage(dir.path() / "icon@2x~pad.png", 20, ui::Color::rgba(0, 0, 1));
    auto bundle = fnd::Bundle::create(dir.path());
    ASSERT_TRUE(bundle);

    struct Case {
        double scale;
        ui::UserInterfaceIdiom idiom;
        double expectedScale;
        ui::Bitmap::Pixel pixel;
    };
    // Scale 3 falls back to the 2x file and reports 2, not the scale asked for. The size is 10
    // points in each row: 10 / 1 or 20 / 2.
    for (Case c : {Case{1, ui::UserInterfaceIdiom::phone, 1, {255, 0, 0, 255}},
                   Case{2, ui::UserInterfaceIdiom::phone, 2, {0, 255, 0, 255}},
                   Case{3, ui::UserInterfaceIdiom::phone, 2, {0, 255, 0, 255}}, // no @3x: the next best
                   Case{2, ui::UserInterfaceIdiom::pad, 2, {0, 0, 255, 255}}}) {
        auto image = Image::named("icon", bundle, traits(c.scale, c.idiom));
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(image->scale(), c.expectedScale);
        EXPECT_EQ(image->size(), (ui::Size{10, 10}));
        EXPECT_EQ(image->bitmap().pixel(0, 0), c.pixel);
    }
    // Repeated lookups with equal traits give the same image object.
    EXPECT_EQ(Image::named("icon", bundle, traits(2)), Image::named("icon", bundle, traits(2)));
    // A name may include its extension.
    EXPECT_EQ(Image::named("icon.png", bundle, traits(1))->scale(), 1);
}

TEST(NamedImages, MissingOrEscapingNamesGiveNoImage) {
    testsupport::TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "inner");
    writeImage(dir.path() / "outside.png", 4, ui::Color::black());
    auto bundle = fnd::Bundle::create(dir.path() / "inner");
    EXPECT_EQ(Image::named("missing", bundle, traits(2)), nullptr);
    // The file does exist next to the bundle's directory, so the null result means that the lookup
    // refuses to leave the bundle.
    EXPECT_EQ(Image::named("../outside", bundle, traits(1)), nullptr);
    EXPECT_EQ(Image::named("", bundle, traits(1)), nullptr);
}
