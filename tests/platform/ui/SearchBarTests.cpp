/*
 * Renders a search bar to an image and reads single pixels to check that a bar tint paints the bar
 * and that taking the tint away leaves it clear again.
 */
#include "ui/SearchBar.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using ui::Bitmap;

TEST(SearchBar, BarTintFillsTheBarAroundItsField) {
    auto bar = ui::SearchBar::create();
    bar->setFrame(ui::Rect(0, 0, 200, 56));
    bar->layoutIfNeeded();
    EXPECT_EQ(ui::renderToImage(*bar)->bitmap().pixel(2, 2).alpha, 0) << "no fill before a tint";

    bar->setBarTintColor(ui::Color::rgba(1, 0, 0));
    auto image = ui::renderToImage(*bar);
    EXPECT_EQ(image->bitmap().pixel(2, 2), (Bitmap::Pixel{255, 0, 0, 255}));
    // The last pixel of the 200 by 56 bar, so the fill reaches the far corner.
    EXPECT_EQ(image->bitmap().pixel(199, 55), (Bitmap::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(bar->barTintColor(), ui::Color::rgba(1, 0, 0));

    bar->setBarTintColor(std::nullopt);
    EXPECT_EQ(ui::renderToImage(*bar)->bitmap().pixel(2, 2).alpha, 0);
}
