/*
 * Checks how a button turns a style and a theme into colours, fonts, borders and layout, and how
 * those follow its state. The colours for a style are worked out in CustomButton::Colors, which
 * some tests build directly, while others set states on a real button and read back what it shows.
 * Tests that compare against theme colours keep their own theme and pass it to the button, so both
 * sides come from the same object. The remaining tests cover image insets, text size, wrapped
 * titles and decoding a style from JSON.
 */
#include "Components/CustomButton.h"
#include "foundation/Coding.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

using brivant::ButtonStyle;
using brivant::CustomButton;
using brivant::Theme;
using ui::Color;
using ui::ControlState;

namespace {

// A theme with distinct colours, so that each style's colours can be told apart; the primary button's fill is
// clear when asked.
std::shared_ptr<Theme> testTheme(bool clearPrimaryFill = false) {
    // Colours that the tests compare get values of their own. The gray one fills the positions no
    // test here looks at. The arguments are matched by position, so a new Theme parameter has to
    // be added at the same place in this call.
    Color tint = Color::rgba(0.1, 0.4, 0.8), text = Color::rgba(0.9, 0.9, 0.1);
    Color fill = clearPrimaryFill ? Color::clear() : Color::rgba(0.2, 0.6, 0.3);
    Color any = Color::gray();
    return std::make_shared<Theme>(tint, any, any, any, any, Color::white(), any, any, Color::black(), any, any, fill,
                                   text, Color::rgba(0.8, 0.1, 0.1), Color::white(), 2.0, 9.0, any, any, any, any, any,
                                   any);
}

// The default argument is evaluated on each call, so two calls without a theme get two separate
// Theme objects.
std::shared_ptr<CustomButton> button(ButtonStyle style, std::shared_ptr<Theme> theme = testTheme()) {
    return CustomButton::create(style, std::move(theme));
}

} // namespace

TEST(CustomButton, PrimaryColoursFadeWithTheStateAndItsBorderStaysClear) {
    auto theme = testTheme();
    auto b = button(ButtonStyle::primary, theme);
    EXPECT_EQ(b->backgroundColor(), theme->primaryButtonColor());
    EXPECT_EQ(b->currentTitleColor(), theme->primaryButtonTextColor());
    EXPECT_EQ(b->layer()->borderColor(), Color::clear());

    b->setHighlighted(true);
    // Highlighting keeps the hue and lowers the opacity to 0.7; disabling lowers it to 0.3.
    EXPECT_EQ(b->backgroundColor(), theme->primaryButtonColor().withAlphaComponent(0.7));
    EXPECT_EQ(b->currentTitleColor(), theme->primaryButtonTextColor().withAlphaComponent(0.7));
    EXPECT_EQ(b->layer()->borderColor(), Color::clear());

    // The button is still highlighted at this point, so the 0.3 values also show that disabled
    // takes precedence over highlighted.
    b->setEnabled(false);
    EXPECT_EQ(b->backgroundColor(), theme->primaryButtonColor().withAlphaComponent(0.3));
    EXPECT_EQ(b->currentTitleColor(), theme->primaryButtonTextColor().withAlphaComponent(0.3));
    EXPECT_EQ(b->layer()->borderColor(), Color::clear());
    EXPECT_DOUBLE_EQ(b->layer()->borderWidth(), 2.0);
    EXPECT_DOUBLE_EQ(b->layer()->cornerRadius(), 9.0);
}

TEST(CustomButton, OutlineBorderFollowsTheTintAndItsBackgroundStaysClear) {
    auto theme = testTheme();
    auto b = button(ButtonStyle::outline, theme);
    EXPECT_EQ(b->layer()->borderColor(), theme->primaryTintColor());
    // An outline button has its colour in the border and none in the fill, the reverse of a
    // primary one. The fade must therefore reach the border and leave the clear background alone.
    EXPECT_EQ(b->backgroundColor(), Color::clear());
    b->setHighlighted(true);
    EXPECT_EQ(b->layer()->borderColor(), theme->primaryTintColor().withAlphaComponent(0.7));
    EXPECT_EQ(b->backgroundColor(), Color::clear());
    b->setEnabled(false);
    EXPECT_EQ(b->layer()->borderColor(), theme->primaryTintColor().withAlphaComponent(0.3));
    EXPECT_EQ(b->backgroundColor(), Color::clear());
}

TEST(CustomButton, EachStyleTakesItsNormalColoursFromTheTheme) {
    auto theme = testTheme();
    struct Case {
        ButtonStyle style;
        Color tint, background, border;
    } cases[] = {
        {ButtonStyle::primary, theme->primaryButtonTextColor(), theme->primaryButtonColor(), Color::clear()},
        {ButtonStyle::danger, theme->destructiveButtonTextColor(), theme->destructiveButtonColor(), Color::clear()},
        {ButtonStyle::outline, theme->primaryTintColor(), Color::clear(), theme->primaryTintColor()},
        {ButtonStyle::textOnly, theme->primaryTintColor(), Color::clear(), Color::clear()},
    };
    for (const auto& c : cases) {
        // Adds the style's raw value to each failure message, since all four cases share the same
        // checks.
        SCOPED_TRACE(brivant::rawValue(c.style));
        CustomButton::Colors colors(c.style, *theme);
        EXPECT_EQ(colors.normalTintColor, c.tint);
        EXPECT_EQ(colors.normalBackgroundColor, c.background);
        EXPECT_EQ(colors.normalBorderColor, c.border);
    }
}

TEST(CustomButton, AClearThemeColourStaysClearInEveryState) {
    // Passing true makes the theme's primary fill clear. If fading simply replaced an alpha of 0
    // with 0.7 or 0.3, the fill would become visible in those states.
    CustomButton::Colors colors(ButtonStyle::primary, *testTheme(true));
    EXPECT_EQ(colors.normalBackgroundColor, Color::clear());
    EXPECT_EQ(colors.highlightedBackgroundColor, Color::clear());
    EXPECT_EQ(colors.disabledBackgroundColor, Color::clear());
}

TEST(CustomButton, SelectedShowsHighlightedColoursAndDisabledWinsOverEveryOtherState) {
    auto theme = testTheme();
    CustomButton::Colors colors(ButtonStyle::danger, *theme);
    // Selected has no colour of its own and borrows the highlighted one. The three rows with
    // enabled set to false expect the disabled colour whatever the other flags are.
    struct Case {
        bool enabled, highlighted, selected;
        Color expected;
    } cases[] = {
        {true, false, false, colors.normalBackgroundColor},     {true, true, false, colors.highlightedBackgroundColor},
        {true, false, true, colors.highlightedBackgroundColor}, {false, false, false, colors.disabledBackgroundColor},
        {false, true, false, colors.disabledBackgroundColor},   {false, false, true, colors.disabledBackgroundColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.highlighted << c.selected);
        // A new button for each row keeps the flags of one row from reaching the next.
        auto b = button(ButtonStyle::danger, theme);
        b->setHighlighted(c.highlighted);
        b->setSelected(c.selected);
        b->setEnabled(c.enabled);
        EXPECT_EQ(b->backgroundColor(), c.expected);
    }
}

TEST(CustomButton, ASystemButtonIsNotConfigured) {
    auto b = std::make_shared<CustomButton>(ui::ButtonType::system);
    // Read before the configure call, so the check below can show that the call left the font
    // alone.
    auto fontBefore = b->titleLabel()->font();
    b->configureWithStyle(ButtonStyle::danger, testTheme());
    EXPECT_FALSE(b->currentStyle().has_value());
    // The theme passed in was ignored, so the button reports the shared current theme. Its colours
    // are then those of the primary style, although no style is set and no background is applied.
    EXPECT_EQ(b->currentTheme(), Theme::current());
    EXPECT_EQ(b->currentColors().normalBackgroundColor, Theme::current()->primaryButtonColor());
    EXPECT_FALSE(b->backgroundColor().has_value());
    EXPECT_EQ(b->titleLabel()->font(), fontBefore);
    EXPECT_EQ(b->tintColor(), Color::systemBlue());
}

TEST(CustomButton, AnImageWidensTheLeftContentInsetEachTime) {
    auto b = button(ButtonStyle::outline);
    auto image = ui::Image::systemNamed("checkmark");
    // Without this stop, a null image would equal the null images returned below, and the
    // comparisons could pass with nothing set.
    ASSERT_TRUE(image);
    // Configured twice on purpose. The insets build on the values already there, so repeating the
    // call with the same image is not neutral. The image moves left by as much as the content
    // inset grows, which keeps the two in balance.
    b->configureWithImage(image);
    b->configureWithImage(image);
    EXPECT_DOUBLE_EQ(b->contentEdgeInsets().left, 10);
    EXPECT_DOUBLE_EQ(b->imageEdgeInsets().left, -10);
    for (auto state :
         {ControlState::normal, ControlState::highlighted, ControlState::selected, ControlState::disabled}) {
        EXPECT_EQ(b->image(state), image);
    }
    // The image is tinted like the title.
    EXPECT_EQ(b->imageView()->tintColor(), b->currentColors().normalTintColor);
}

TEST(CustomButton, TheTitleIsBoldAndGrowsWithTheTextSize) {
    auto b = button(ButtonStyle::primary);
    // Takes the expected size from the platform's headline style for a category, so the test does
    // not depend on fixed point sizes.
    auto headline = [](ui::ContentSizeCategory category) {
        ui::TraitCollection traits;
        traits.preferredContentSizeCategory = category;
        return ui::FontDescriptor::preferred(ui::TextStyle::headline, traits).pointSize();
    };
    EXPECT_TRUE(b->titleLabel()->font().isBold());
    // The title is one point larger than the headline style, and the same extra point is expected
    // at the largest text size.
    EXPECT_DOUBLE_EQ(b->titleLabel()->font().pointSize(), headline(ui::ContentSizeCategory::large) + 1);

    // Copies the current traits and changes only the text size, so no other trait can account for
    // a new font.
    ui::TraitCollection largest = ui::TraitCollection::current();
    largest.preferredContentSizeCategory = ui::ContentSizeCategory::accessibilityExtraExtraExtraLarge;
    // The style is not configured again after this, so the button must update its title font by
    // itself when its traits change.
    b->setOverrideTraitCollection(largest);
    EXPECT_TRUE(b->titleLabel()->font().isBold());
    EXPECT_DOUBLE_EQ(b->titleLabel()->font().pointSize(),
                     headline(ui::ContentSizeCategory::accessibilityExtraExtraExtraLarge) + 1);
}

// A title label of several lines wraps beside the image within the content insets, the button as high as its lines;
// the image and the title sit together on the content's aligned side, the lines aligned the same way.
TEST(CustomButton, AWrappingTitleTakesTheRoomItsLinesNeedOnTheAlignedSide) {
    using H = ui::ControlContentHorizontalAlignment;
    struct Case {
        H alignment;
        ui::TextAlignment lines;
    };
    for (const Case& c : {Case{H::left, ui::TextAlignment::left}, Case{H::center, ui::TextAlignment::center},
                          Case{H::right, ui::TextAlignment::right}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        auto b = button(ButtonStyle::danger);
        // Zero means no limit on the number of lines.
        b->titleLabel()->setNumberOfLines(0);
        b->titleLabel()->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
        // Top and bottom add 20 to the height, the figure used in the checks below. Left and right
        // take 24, leaving 176 of the 200 points for the image and the title together.
        b->setContentEdgeInsets({10, 12, 10, 12});
        b->setContentHorizontalAlignment(c.alignment);
        b->setImage(ui::Image::systemNamed("phone"), ControlState::normal);
        b->setTitle("Call the harbour master about a berth for the night", ControlState::normal);
        const double lineHeight = b->titleLabel()->font().lineHeight();
        auto size = b->intrinsicContentSizeAtWidth(200);
        // The size is optional, so an empty one ends the test before it is dereferenced.
        ASSERT_TRUE(size);
        EXPECT_LE(size->width, 200);
        // More than two lines plus the insets means the title really wrapped. With a title that
        // fits on one line, the alignment checks would prove little.
        EXPECT_GT(size->height, 2 * lineHeight + 20);

        b->setFrame({0, 0, 200, size->height});
        // Frames are assigned during layout, so this has to run after setFrame and before the
        // title and image frames are read.
        b->layoutIfNeeded();
        const ui::Rect area = b->bounds().inset(b->contentEdgeInsets());
        const ui::Rect title = b->titleLabel()->frame(), image = b->imageView()->frame();
        // Asks the label how high it needs to be at the width it was given. A smaller frame would
        // cut off lines.
        EXPECT_DOUBLE_EQ(title.height(), b->titleLabel()->sizeThatFits({title.width(), 0}).height) << "every line";
        EXPECT_DOUBLE_EQ(title.height() + 20, size->height);
        // The image ends exactly where the title begins, so the two can be treated as one group
        // below.
        EXPECT_NEAR(image.maxX(), title.minX(), 1e-9);
        EXPECT_GE(image.minX(), area.minX());
        EXPECT_LE(title.maxX(), area.maxX());
        EXPECT_GE(title.minY(), area.minY());
        EXPECT_LE(title.maxY(), area.maxY());
        // Measures how far the image and title together are from where they belong, so that zero
        // is right for all three alignments. Left takes the gap before the image, right the gap
        // after the title, and center the distance between the middle of the group and the middle
        // of the content area.
        const double group = c.alignment == H::left    ? image.minX() - area.minX()
                             : c.alignment == H::right ? area.maxX() - title.maxX()
                                                       : (image.minX() + title.maxX()) / 2 - area.midX();
        EXPECT_NEAR(group, 0, 0.01);
        EXPECT_EQ(b->titleLabel()->textAlignment(), c.lines);
    }
}

TEST(ButtonStyle, DecodesOnlyTheExactRawValues) {
    fnd::JSONDecoder decoder;
    for (auto [text, style] :
         {std::pair{"primary", ButtonStyle::primary}, std::pair{"danger", ButtonStyle::danger},
          std::pair{"outline", ButtonStyle::outline}, std::pair{"textOnly", ButtonStyle::textOnly}}) {
        auto decoded = decoder.decodeFromJson<ButtonStyle>(fnd::Json(text));
        // Ends the test when decoding fails, because the next line dereferences the result.
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(*decoded, style);
        EXPECT_EQ(brivant::rawValue(style), text);
    }
    // Each of these must be refused on both routes, the JSON decoder and the direct lookup, so
    // neither may ignore letter case or fall back to a default style.
    for (const char* text : {"Primary", "TEXTONLY", "textonly", ""}) {
        EXPECT_FALSE(decoder.decodeFromJson<ButtonStyle>(fnd::Json(text)).has_value()) << text;
        EXPECT_FALSE(brivant::fromRawValue(std::type_identity<ButtonStyle>{}, text).has_value()) << text;
    }
}
