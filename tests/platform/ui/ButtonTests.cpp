/*
 * Drives buttons through their states and checks what they show, how large they are and where
 * their parts lie. Titles, colours and images are set per state, and the enabled, highlighted and
 * selected flags decide which of them reaches the title label and the image view. Expected
 * positions are derived from the label's own measured size, so they do not depend on the font's
 * exact widths. Taps go through a test window, and one test renders a button and inspects its
 * pixels.
 */
#include "support/ViewTestSupport.h"
#include "ui/Button.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

std::shared_ptr<Image> square(double side, Color colour) {
    GraphicsImageRendererFormat format;
    // A scale of 1 makes the bitmap side equal to the side in points, whatever the default scale
    // is.
    format.scale = 1;
    return GraphicsImageRenderer({side, side}, format).image([&](GraphicsContext& c) {
        c.setFillColor(colour);
        c.fill(Rect(0, 0, side, side));
    });
}

TEST(Button, ADisabledButtonIgnoresATapAndAnEnabledOneRunsItsTargetOnce) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 200));
    auto button = Button::create(ButtonType::system);
    button->setTitle("Continue", ControlState::normal);
    button->setFrame(Rect(20, 50, 200, 44));
    window->addSubview(button);
    // The target's value is never read. It identifies the registration, and the actions query at
    // the end finds the action's name by it.
    auto target = std::make_shared<int>(0);
    int runs = 0;
    button->addTarget(target, Action("continueTapped", [&] { ++runs; }), ControlEvents::touchUpInside);

    button->setEnabled(false);
    // The point is the middle of the button, 20 + 100 and 50 + 22. The tap returns the view that
    // took it, so null means that the disabled button let it go.
    EXPECT_EQ(simulateTap(*window, {120, 72}), nullptr);
    EXPECT_EQ(runs, 0);

    button->setEnabled(true);
    EXPECT_EQ(simulateTap(*window, {120, 72}), button); // on its title label, which takes no touches itself
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button->actions(target, ControlEvents::touchUpInside), (std::vector<std::string>{"continueTapped"}));
}

TEST(Button, TitlesAndColoursFollowTheStateFallingBackToNormal) {
    auto button = Button::create();
    button->setTitle("Save", ControlState::normal);
    button->setTitle("Saving", ControlState::highlighted);
    button->setTitleColor(Color::black(), ControlState::normal);
    button->setTitleColor(Color::systemRed(), ControlState::disabled);

    struct Case {
        bool enabled, highlighted, selected;
        const char* title;
        Color colour;
    };
    // Each row sets all three flags, so nothing carries over from the row before. Highlighted has
    // a title but no colour and disabled has a colour but no title, so each of them takes the
    // other half from normal. Selected has neither.
    const Case cases[] = {
        {true, false, false, "Save", Color::black()},
        {true, true, false, "Saving", Color::black()},
        {false, false, false, "Save", Color::systemRed()},
        {true, false, true, "Save", Color::black()},
    };
    for (const Case& c : cases) {
        button->setEnabled(c.enabled);
        button->setHighlighted(c.highlighted);
        button->setSelected(c.selected);
        SCOPED_TRACE(std::string(c.title) + (c.enabled ? "" : " disabled") + (c.selected ? " selected" : ""));
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->currentTitleColor(), c.colour);
        // The label is read without a layout pass, so a state change has to reach it at once.
        EXPECT_EQ(button->titleLabel()->text(), c.title);
        EXPECT_EQ(button->titleLabel()->textColor(), c.colour);
    }
    EXPECT_EQ(button->title(ControlState::selected), "Save");
    EXPECT_EQ(button->titleColor(ControlState::focused), Color::black());

    TextAttributes bold;
    bold.font = Font::boldSystemFont(15);
    button->setAttributedTitle(AttributedString("Bold", bold), ControlState::normal);
    // The last row left the button selected, so it is put back to normal before the attributed
    // title is checked.
    button->setSelected(false);
    button->setEnabled(true);
    EXPECT_EQ(button->currentTitle(), "Bold"); // the attributed title wins
    EXPECT_EQ(button->titleLabel()->attributedText()->attributesAt(0).font, Font::boldSystemFont(15));
}

TEST(Button, SystemButtonsDrawInTheTintDimmedWhenHighlightedGreyWhenDisabled) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 100, 100));
    window->setTintColor(Color::systemGreen());
    auto system = Button::create(ButtonType::system);
    system->setTitle("OK", ControlState::normal);
    window->addSubview(system);
    EXPECT_EQ(system->currentTitleColor(), Color::systemGreen());
    system->setHighlighted(true);
    // The components are compared instead of the colour objects, because the dimmed colour is
    // derived from the tint with an alpha of 0.2.
    EXPECT_EQ(system->currentTitleColor().getRGBA(), Color::systemGreen().withAlphaComponent(0.2).getRGBA());
    system->setEnabled(false);
    EXPECT_EQ(system->currentTitleColor(), Color::tertiaryLabel());
    system->setEnabled(true);
    window->setTintColor(Color::systemOrange());
    // The new tint reaches the label without a layout pass. It is also undimmed although
    // setHighlighted(false) was never called, so the highlight has not outlasted the time the
    // button was disabled.
    EXPECT_EQ(system->titleLabel()->textColor(), Color::systemOrange());

    EXPECT_EQ(Button::create()->currentTitleColor(), Color::white());
}

TEST(Button, SizesToItsImageAndTitleAndPlacesThemByAlignmentAndInsets) {
    auto button = Button::create();
    button->setTitle("Next", ControlState::normal);
    button->setImage(square(20, Color::black()), ControlState::normal);
    button->setContentEdgeInsets({5, 6, 5, 6});
    Size title = button->titleLabel()->intrinsicContentSize();
    // Image and title stand side by side: their widths add up and the taller one sets the height.
    // The insets run top, left, bottom, right, adding 6 + 6 to the width and 5 + 5 to the height.
    EXPECT_EQ(button->intrinsicContentSize(), (Size{20 + title.width + 12, std::max(20.0, title.height) + 10}));

    button->setFrame(Rect(0, 0, 200, 60));
    button->layoutIfNeeded();
    // The content insets are equal on both sides, so they cancel out when centring. The image's
    // top is (60 - 20) / 2 = 20 for the same reason.
    double contentLeft = (200 - 20 - title.width) / 2;
    EXPECT_EQ(button->imageView()->frame(), Rect(contentLeft, 20, 20, 20));
    EXPECT_EQ(button->titleLabel()->frame().minX(), contentLeft + 20);

    button->setContentHorizontalAlignment(ControlContentHorizontalAlignment::left);
    // The right inset of -8 offsets the left one of 8, so the title moves by 8 without losing
    // width. With left alignment it starts at the content inset 6, plus the image's 20, plus 8.
    button->setTitleEdgeInsets({0, 8, 0, -8});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().minX(), 6);
    EXPECT_EQ(button->titleLabel()->frame().minX(), 6 + 20 + 8);
}

// Insets move the image and the title, never resize them: by the inset on the side they are aligned to, or by half
// the difference of both sides when centred.
TEST(Button, ImageAndTitleInsetsMoveThePartsAndKeepTheirSize) {
    using H = ControlContentHorizontalAlignment;
    struct Case {
        const char* name;
        H alignment;
        EdgeInsets imageInsets, titleInsets;
        Point imageShift, titleShift;
    };
    // When centred, a left inset of -10 gives (-10 - 0) / 2 = -5, the pair -4 and 4 gives (-4 - 4)
    // / 2 = -4, and a top inset of 6 gives 3. Aligned left, the whole -10 counts, and aligned
    // right, a right inset of 8 moves the image 8 to the left. Equal insets on opposite sides move
    // nothing.
    const Case cases[] = {
        {"centred, image pulled left", H::center, {0, -10, 0, 0}, {}, {-5, 0}, {0, 0}},
        {"centred, a gap taken from both", H::center, {0, -4, 0, 4}, {0, 4, 0, -4}, {-4, 0}, {4, 0}},
        {"centred, image lowered", H::center, {6, 0, 0, 0}, {}, {0, 3}, {0, 0}},
        {"left, image pulled left", H::left, {0, -10, 0, 0}, {}, {-10, 0}, {0, 0}},
        {"right, image's right inset", H::right, {0, 0, 0, 8}, {}, {-8, 0}, {0, 0}},
        {"centred, title padded on every side", H::center, {}, {5, 8, 5, 8}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = Button::create();
        button->setTitle("Share", ControlState::normal);
        button->setImage(square(20, Color::black()), ControlState::normal);
        button->setContentHorizontalAlignment(c.alignment);
        button->setFrame(Rect(0, 0, 200, 60));
        button->layoutIfNeeded();
        // The frames without insets are the baseline, so each row tests just the shift and the
        // unchanged size.
        const Rect image = button->imageView()->frame(), title = button->titleLabel()->frame();
        button->setImageEdgeInsets(c.imageInsets);
        button->setTitleEdgeInsets(c.titleInsets);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), image.offsetBy(c.imageShift.x, c.imageShift.y));
        EXPECT_EQ(button->titleLabel()->frame(), title.offsetBy(c.titleShift.x, c.titleShift.y));
    }
}

TEST(Button, AnEmptyButtonHasNoSubviewsUntilItShowsSomething) {
    auto button = Button::create(ButtonType::system);
    EXPECT_TRUE(button->subviews().empty());
    EXPECT_EQ(button->intrinsicContentSize(), (Size{0, 0}));
    // An image for a state that is not current must not create the image view. It appears with the
    // highlight and afterwards stays as a hidden subview, so code that walks the subviews has to
    // expect it.
    button->setImage(square(10, Color::black()), ControlState::highlighted);
    EXPECT_TRUE(button->subviews().empty()); // nothing for the normal state
    button->setHighlighted(true);
    ASSERT_EQ(button->subviews().size(), 1u);
    EXPECT_EQ(button->subviews()[0], button->imageView());
    button->setHighlighted(false);
    EXPECT_TRUE(button->imageView()->isHidden());
}

TEST(Button, RendersItsImageAndTitle) {
    auto button = Button::create();
    button->setBackgroundColor(Color::white());
    button->setTitleColor(Color::rgba(1, 0, 0), ControlState::normal);
    button->setTitle("MMM", ControlState::normal);
    button->setImage(square(16, Color::rgba(0, 0, 1)), ControlState::normal);
    button->setFrame(Rect(0, 0, 120, 40));
    auto image = renderToImage(*button);
    Rect icon = button->imageView()->frame();
    EXPECT_EQ(image->bitmap().pixel(int(icon.midX()), int(icon.midY())), (Bitmap::Pixel{0, 0, 255, 255}));
    int red = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = int(button->titleLabel()->frame().minX()); x < 120; ++x) {
            Bitmap::Pixel p = image->bitmap().pixel(x, y);
            // Smoothed glyph edges blend red with the white background and white itself has high
            // green and blue, so just the solid parts of the letters count. The test asks for a
            // minimum instead of an exact number, which would depend on the font.
            red += p.red > 200 && p.green < 60 && p.blue < 60;
        }
    }
    EXPECT_GT(red, 30);
}

} // namespace
