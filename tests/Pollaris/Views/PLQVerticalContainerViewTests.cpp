/*
 * Exercises a scrolling step page and the instruction step view built for it: header and container
 * sizes, the keyboard's effect on scroll offset and insets, touches that end editing, and the
 * text, image area and flags derived from a step model. The page tests share a fixture that puts
 * the page in a window run by a manual clock. Constraints and posted keyboard events take effect
 * in later layout passes, so a test changes something, settles, and then reads frames. The
 * instruction tests give a step to a view and read its state directly, adding a window where sizes
 * or rendering matter.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQVerticalContainerView.h"
#include "ViewsTestSupport.h"
#include "foundation/StringFormat.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TextField.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// A page filling a window, with a step view of a fixed height below a header held at a minimum height.
struct VerticalPageFixture : viewstest::PageWindow {
    // The base class has built the window before these members are made, so the constructor body
    // can show the page at once. The step view stays outside the page until addStepView.
    std::shared_ptr<PLQVerticalContainerView> page = PLQVerticalContainerView::create();
    std::shared_ptr<ui::View> stepView = ui::View::create();

    // The keyboard helper has 844 and 390 written into its frames, so a test that posts keyboard
    // events has to keep these defaults.
    explicit VerticalPageFixture(double height = 844, double width = 390) : PageWindow(height, width) {
        show(page);
    }
    // Meant for one call per fixture: a second call would put another constant height on the same
    // step view, and two different heights cannot both hold.
    void addStepView(double headerHeight, double stepHeight) {
        page->setMinimumStepHeaderHeight(headerHeight);
        page->setStepView(stepView);
        stepView->heightAnchor().constraintEqualToConstant(stepHeight)->setActive(true);
        settle();
    }
    // The result is in the page's own scrolled coordinates, so it stays the same when the content
    // offset changes. Subtract the offset to get the position on screen.
    double containerBottom() {
        settle();
        return page->container()->convertTo(page->container()->bounds(), page).maxY();
    }
    // The frame starts just below the window and ends with its top at 844 - height, so 336 gives a
    // top at 508. A hide event gets these same frames, which means that the event's name has to
    // tell the page to go back.
    void keyboard(const std::string& name, double height) {
        ui::KeyboardNotifications::post(name, {0, 844, 390, height}, {0, 844 - height, 390, height});
        settle();
    }
};

// Width and height should be whole numbers: they are cut to int for the bitmap but multiplied as
// doubles for the pixel count, and the two have to agree.
std::shared_ptr<ui::Image> wideImage(double width, double height) {
    return viewstest::imageFromPixels(int(width), int(height),
                                      std::vector<ui::Bitmap::Pixel>(std::size_t(width * height), {60, 120, 200, 255}));
}

} // namespace

TEST(PLQVerticalContainerView, AnEmptyPageKeepsAZeroStepViewContainerAndAlwaysScrollsUnlessToldNot) {
    VerticalPageFixture f;
    f.page->setMinimumStepHeaderHeight(120);
    f.settle();
    // The container exists without a step view and takes no room.
    EXPECT_EQ(f.page->stepViewContainer()->frame().size, ui::Size(0, 0));
    EXPECT_GE(f.page->headerView()->frame().height(), 120);
    EXPECT_DOUBLE_EQ(f.page->contentSize().height, 844.3) << "0.3 points taller than the page";
    EXPECT_DOUBLE_EQ(f.page->contentSize().width, 390);

    // Switching the flag off takes away the extra 0.3 points, so the content is exactly as high as
    // the page and has nothing to scroll.
    f.page->setScrollContainerShouldCollapseNavbar(false);
    f.settle();
    EXPECT_DOUBLE_EQ(f.page->contentSize().height, 844);
    f.page->setScrollContainerShouldCollapseNavbar(true);
    f.settle();
    EXPECT_DOUBLE_EQ(f.page->contentSize().height, 844) << "turning it back on has no effect";
    EXPECT_FALSE(f.page->scrollContainerShouldCollapseNavbar());

    // The margin is asked from the page instead of written as a number, because it depends on the
    // view. The header is inset by it on both sides, hence twice in the width.
    double margin = PLQStandardHorizontalMarginForView(f.page);
    EXPECT_EQ(f.page->container()->layoutMargins(), ui::EdgeInsets(0, margin, 0, margin));
    EXPECT_DOUBLE_EQ(f.page->headerView()->frame().minX(), margin);
    EXPECT_DOUBLE_EQ(f.page->headerView()->frame().width(), 390 - 2 * margin);
}

// With a 336 point keyboard 508 points stay visible. Header and step view of the first case need
// at least 700, so the page must scroll, and the 300 point step view still fits. In the second
// case 600 points do not fit in 508, so aligning the bottom would push the step view's top out of
// sight, and the top wins.
TEST(PLQVerticalContainerView, TheKeyboardScrollsTheContainersBottomOrTheStepViewsTopIntoSight) {
    struct Case {
        const char* name;
        double headerHeight, stepHeight, keyboardHeight;
        bool stepViewTop; // else the container's bottom just above the keyboard, or no move at all
        bool moves;
    };
    const Case cases[] = {
        {"the container's bottom just above the keyboard", 400, 300, 336, false, true},
        {"a step view taller than what stays visible: its top", 100, 600, 336, true, true},
        {"half a point is not worth a move", 400, 300, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalPageFixture f;
        f.addStepView(c.headerHeight, c.stepHeight);
        // Measured before the keyboard appears, because the last case derives its height from it.
        // A table height of 0 marks that case: if the bottom were at 700, the keyboard would be
        // 844 - 699.5 = 144.5 points high.
        double maxY = f.containerBottom();
        // The last case: a keyboard whose top lies half a point above the container's bottom.
        double keyboardHeight = c.keyboardHeight > 0 ? c.keyboardHeight : 844 - (maxY - 0.5);
        f.keyboard(ui::KeyboardNotifications::willShow, keyboardHeight);
        EXPECT_TRUE(f.page->isKeyboardUp());
        // The page reaches the window's bottom edge, so the keyboard covers it by its full height.
        EXPECT_DOUBLE_EQ(f.page->keyboardOverlap(), keyboardHeight);
        double offset = f.page->contentOffset().y;
        // Taken in the page's scrolled coordinates, so minY is itself the offset that puts the
        // step view's top at the page's top edge.
        auto step = f.stepView->convertTo(f.stepView->bounds(), f.page);
        if (!c.moves) {
            EXPECT_DOUBLE_EQ(offset, 0);
        } else if (c.stepViewTop) {
            EXPECT_DOUBLE_EQ(offset, step.minY());
        } else {
            // The left side is where the container's bottom appears on screen, the right side is
            // the keyboard's top edge.
            EXPECT_DOUBLE_EQ(maxY - offset, 844 - keyboardHeight);
        }
        double contentHeight = f.page->contentSize().height;
        // The inset adds just enough scroll range to lift the container's bottom to the keyboard.
        // With maxY 700, a content height of 844 and a keyboard of 336 it is 700 - 508 = 192,
        // which is also the offset needed. Where the content is already long enough the difference
        // is negative and the inset stays 0.
        EXPECT_DOUBLE_EQ(f.page->contentInset().bottom, std::max(maxY - (contentHeight - keyboardHeight), 0.0));

        f.keyboard(ui::KeyboardNotifications::willHide, keyboardHeight);
        EXPECT_FALSE(f.page->isKeyboardUp());
        EXPECT_DOUBLE_EQ(f.page->contentInset().bottom, 0);
        EXPECT_DOUBLE_EQ(f.page->verticalScrollIndicatorInsets().bottom, 0);
    }
}

TEST(PLQVerticalContainerView, KeyboardEventsAreHeardOnlyWhileInAWindow) {
    VerticalPageFixture f;
    f.addStepView(400, 300);
    f.page->removeFromSuperview();
    // Posted while the page has no window. The frames equal those the fixture's helper builds for
    // 336 points, so the missing window is what keeps the page from reacting.
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {0, 844, 390, 336}, {0, 508, 390, 336});
    EXPECT_FALSE(f.page->isKeyboardUp());
    f.show(f.page);
    // A frame change counts as the keyboard coming up even without a willShow before it.
    f.keyboard(ui::KeyboardNotifications::willChangeFrame, 336);
    EXPECT_TRUE(f.page->isKeyboardUp());
    // Header and step view take at least 700 points and 508 remain, so some scrolling is certain.
    EXPECT_GT(f.page->contentOffset().y, 0);
}

TEST(PLQVerticalContainerView, ATapOnTheFocusedFieldKeepsTheKeyboardAndATapElsewhereOrASwipeDownEndsEditing) {
    enum class Gesture { tapOnField, tapElsewhere, swipeDown };
    for (auto gesture : {Gesture::tapOnField, Gesture::tapElsewhere, Gesture::swipeDown}) {
        SCOPED_TRACE(int(gesture));
        VerticalPageFixture f;
        f.addStepView(200, 300);
        auto field = ui::TextField::create();
        // Without this the field's initial frame would be turned into constraints that compete
        // with the four below.
        field->setTranslatesAutoresizingMaskIntoConstraints(false);
        f.stepView->addSubview(field);
        ui::LayoutConstraint::activate({field->topAnchor().constraintEqualTo(f.stepView->topAnchor(), 20),
                                        field->leftAnchor().constraintEqualTo(f.stepView->leftAnchor(), 20),
                                        field->widthAnchor().constraintEqualToConstant(200),
                                        field->heightAnchor().constraintEqualToConstant(40)});
        f.settle();
        // Has to hold before the gesture: a field that never had focus would let the two cases
        // that end editing pass without testing anything.
        ASSERT_TRUE(field->becomeFirstResponder());
        // Converting to a null view gives window coordinates, the space in which the touches are
        // delivered.
        auto onField = field->convertTo(field->bounds(), nullptr);
        ui::TouchDelivery touches(f.window);
        switch (gesture) {
        case Gesture::tapOnField:
            touches.tap({onField.midX(), onField.midY()});
            break;
        case Gesture::tapElsewhere:
            touches.tap({300, 700});
            break;
        case Gesture::swipeDown: {
            // The manual clock stands still unless advanced, so the steps between the moves give
            // the swipe its speed: 120 points down in 0.1 seconds.
            auto touch = touches.touchDown({200, 600});
            f.clock.advance(dispatch::Seconds(0.05));
            touches.touchMove(touch, {200, 650});
            f.clock.advance(dispatch::Seconds(0.05));
            touches.touchMove(touch, {200, 720});
            touches.touchUp(touch);
            break;
        }
        }
        f.settle();
        EXPECT_EQ(field->isFirstResponder(), gesture == Gesture::tapOnField);
    }
}

// The 600 by 300 image is twice as wide as high, so its natural height in the container is half
// the container's width. The two window sizes check the cap against different windows.
TEST(PLQInstructionStepView, AWideImageGetsAContainerAtMostHalfAsHighAsWideAndCappedByTheWindow) {
    for (auto [height, width] : {std::pair{844.0, 390.0}, std::pair{568.0, 320.0}}) {
        SCOPED_TRACE(height);
        viewstest::PageWindow window(height, width);
        auto view = PLQInstructionStepView::create();
        auto step = PLQInstructionStep::create("intro");
        step->title = "Your card";
        step->text = "Place it on a dark surface.";
        step->image = wideImage(600, 300);
        view->setInstructionStep(step);
        window.show(view);
        window.settle();
        EXPECT_TRUE(view->stepViewFillsAvailableSpace());
        EXPECT_FALSE(view->continueHugsContent());
        EXPECT_FALSE(view->verticalCenteringEnabled());
        auto container = view->imageContainerView()->frame();
        // The cap depends on the window's size, so it is computed from the window under test.
        double cap = PLQGetMetricForWindow(18, window.window);
        // The small tolerance absorbs rounding in the layout. The exact check two lines further
        // down says which of the two limits decides.
        EXPECT_LE(container.height(), container.width() / 2 + 1e-9);
        EXPECT_LE(container.height(), cap);
        EXPECT_DOUBLE_EQ(container.height(), std::min(container.width() / 2, cap));
        EXPECT_EQ(view->stepView(), view->imageContainerView());
        EXPECT_TRUE(view->instructionImageView()->isAccessibilityElement());
        EXPECT_EQ(view->instructionImageView()->accessibilityLabel(),
                  fnd::formatString(PLQLocalizedString("AX_IMAGE_ILLUSTRATION"), {"Your card"}));
        // Guards the label check above: if the lookup gave back the key itself, both sides there
        // could agree without a real text.
        EXPECT_NE(PLQLocalizedString("AX_IMAGE_ILLUSTRATION"), "AX_IMAGE_ILLUSTRATION");
    }
}

// One view takes three steps in turn, so the test also shows that flags set by an earlier step are
// worked out anew for the next.
TEST(PLQInstructionStepView, ACompletionStepWithAnImageDoesNotFillAndAStepWithoutOneHugsItsContent) {
    auto view = PLQInstructionStepView::create();
    auto done = PLQCompletionStep::create("done");
    done->image = wideImage(60, 30);
    view->setInstructionStep(done);
    EXPECT_TRUE(view->isCompletionStep());
    EXPECT_FALSE(view->stepViewFillsAvailableSpace());
    EXPECT_FALSE(view->continueHugsContent());

    auto plain = PLQInstructionStep::create("plain");
    plain->text = "Nothing to show.";
    view->setInstructionStep(plain);
    EXPECT_FALSE(view->isCompletionStep());
    EXPECT_FALSE(view->stepViewFillsAvailableSpace());
    EXPECT_TRUE(view->continueHugsContent());
    // The image view had an image from the step before, and has to leave the accessibility tree
    // once the new step has none.
    EXPECT_FALSE(view->instructionImageView()->isAccessibilityElement());

    // A footnote is enough to make the step view fill the space, even with no image.
    auto withFootnote = PLQInstructionStep::create("footnote");
    withFootnote->footnote = "Terms apply.";
    view->setInstructionStep(withFootnote);
    EXPECT_TRUE(view->stepViewFillsAvailableSpace());
}

TEST(PLQInstructionStepView, TheHeaderShowsTheTextAndDetailTextButNotTheTitle) {
    auto view = PLQInstructionStepView::create();
    // The expected spacing is derived from the label's own font, so the test does not depend on a
    // particular text size.
    auto lineHeight = view->headerView()->instructionLabel()->font().lineHeight();
    ui::AttributedString attributed("Bold detail");
    struct Case {
        const char* name;
        std::optional<std::string> text, detail;
        bool attributedDetail;
        std::string shown;
        double spacingBeforeDetail; // negative: no paragraph style on the last character
    };
    // Where both kinds of detail are set, the attributed one is shown and the plain one ignored.
    // Spacing is expected just for plain detail that follows a text. An empty string counts as
    // absent, so no stray newline appears before or after the remaining part.
    const Case cases[] = {
        {"text and attributed detail", "Text", "Detail", true, "Text\nBold detail", -1},
        {"text and detail", "Text", "Detail", false, "Text\nDetail", lineHeight / 2},
        {"attributed detail alone", std::nullopt, "Detail", true, "Bold detail", -1},
        {"detail alone", "", "Detail", false, "Detail", -1},
        {"text alone", "Text", "", false, "Text", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = PLQInstructionStep::create("intro");
        step->title = "Title";
        step->text = c.text;
        step->detailText = c.detail;
        if (c.attributedDetail) {
            step->attributedDetailText = attributed;
        }
        view->setInstructionStep(step);
        auto shown = view->headerView()->instructionLabel()->attributedText();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->string(), c.shown);
        // The last character belongs to the detail whenever there is one, so its attributes show
        // the detail paragraph's style.
        auto style = shown->attributesAt(shown->length() - 1).paragraphStyle;
        if (c.spacingBeforeDetail >= 0) {
            ASSERT_TRUE(style);
            EXPECT_DOUBLE_EQ(style->paragraphSpacingBefore, c.spacingBeforeDetail);
            EXPECT_EQ(style->alignment, ui::TextAlignment::natural);
        } else {
            // A style may be present here as long as it adds no space before the paragraph.
            EXPECT_FALSE(style && style->paragraphSpacingBefore > 0);
        }
        EXPECT_FALSE(view->headerView()->captionLabel()->text().value_or("") == "Title");
    }
    auto empty = PLQInstructionStep::create("empty");
    view->setInstructionStep(empty);
    auto shown = view->headerView()->instructionLabel()->attributedText();
    // Both a missing text and an empty one are accepted for a step with nothing to say.
    EXPECT_TRUE(!shown || shown->length() == 0);
}

TEST(PLQInstructionStepView, RendersAsTheReference) {
    // The height comes first here, unlike in ui::Rect, where the width comes before the height.
    viewstest::PageWindow window(600, 390);
    auto view = PLQInstructionStepView::create();
    auto step = PLQInstructionStep::create("intro");
    step->title = "Your card";
    step->text = "Place your card on a dark surface.";
    step->detailText = "Make sure all four corners are inside the frame and nothing covers the text.";
    step->iconImage = wideImage(40, 40);
    step->image = wideImage(600, 300);
    view->setInstructionStep(step);
    window.show(view);
    // Compares two pictures, one per appearance, whose names are this one with -light and -dark
    // added. Showing the view has already settled the layout.
    viewstest::expectMatchesLightAndDarkReferences(*window.window, "instruction-step-view");
}
