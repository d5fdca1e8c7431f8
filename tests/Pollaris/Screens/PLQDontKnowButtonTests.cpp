/*
 * Exercises a toggle button with an inactive and an active look: its texts, accessibility label,
 * size, taps and rendering. The fixture pins a new button to a window by its top and leading edges
 * only, so its size comes from its content. setButtonActive and setButtonInactive change both the
 * look and the state, whereas setIsDontKnowButtonActive changes only the state. Applying a look
 * replaces the content view, so the tests fetch the label and symbol again afterwards.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "ui/StackView.h"

#include <gtest/gtest.h>

namespace {

using DontKnow = pollaris::PLQDontKnowButton;
using pollaris::PLQLocalizedString;

std::filesystem::path dontKnowReferenceDirectory() {
    return testsupport::sourcePath("tests/Pollaris/Screens/reference");
}

// Every label (and image view) inside the button, at any depth.
template <class T> std::size_t countInside(const ui::View& view) {
    std::size_t count = 0;
    for (const auto& sub : view.subviews()) {
        // The cast adds one for a match, and the search goes on below a match too. The view passed
        // in is not counted itself, only what lies under it.
        count += (std::dynamic_pointer_cast<T>(sub) != nullptr) + countInside<T>(*sub);
    }
    return count;
}

struct DontKnowButtonTest : ::testing::Test {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 100));
    std::shared_ptr<DontKnow> button = DontKnow::create();

    DontKnowButtonTest() {
        window->addSubview(button);
        // Without this, constraints derived from the initial frame would compete with the ones
        // activated below.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate({button->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
                                        button->topAnchor().constraintEqualTo(window->topAnchor(), 10)});
    }

    ui::Size laidOut() {
        // Frames are stale until layout has run, so sizes are read through this method after each
        // change of look.
        window->layoutIfNeeded();
        return button->frame().size;
    }
};

using PLQDontKnowButton = DontKnowButtonTest;

TEST_F(PLQDontKnowButton, ANewButtonIsInactiveWithTheDefaultTextAndItsStateWord) {
    const std::string text = PLQLocalizedString("SLIDER_I_DONT_KNOW");
    // If the lookup merely echoed the key, the comparisons below would still agree with each
    // other, so that case is ruled out first.
    EXPECT_NE(text, "SLIDER_I_DONT_KNOW");
    EXPECT_FALSE(button->isDontKnowButtonActive());
    EXPECT_EQ(button->dontKnowButtonTextLabel()->text(), text);
    EXPECT_FALSE(button->dontKnowButtonSymbolView());
    EXPECT_TRUE(button->isAccessibilityElement());
    EXPECT_EQ(button->accessibilityLabel(), PLQLocalizedString("AX_UNSELECTED") + " " + text);
    EXPECT_EQ(button->layer()->cornerRadius(), 10);
    EXPECT_TRUE(button->clipsToBounds());

    button->setButtonActive();
    EXPECT_TRUE(button->isDontKnowButtonActive());
    EXPECT_EQ(button->accessibilityLabel(),
              PLQLocalizedString("AX_SELECTED") + " " + text + ", " + PLQLocalizedString("AX_BUTTON"));
    EXPECT_EQ(button->dontKnowButtonCustomView()->backgroundColor(), ui::Color::systemBlue());
}

TEST_F(PLQDontKnowButton, CustomTextsKeepTheLookAndOnlyTheLooksChangeIt) {
    button->setButtonActive();
    button->setCustomDontKnowButtonText("Not sure");
    EXPECT_TRUE(button->isDontKnowButtonActive());
    EXPECT_TRUE(button->dontKnowButtonSymbolView());
    EXPECT_EQ(button->dontKnowButtonTextLabel()->text(), "Not sure");
    // Passing nullopt brings the default text back.
    button->setCustomDontKnowButtonText(std::nullopt);
    EXPECT_EQ(button->dontKnowButtonTextLabel()->text(), PLQLocalizedString("SLIDER_I_DONT_KNOW"));

    button->setButtonInactive();
    // Kept so that a pointer comparison can tell whether the next call rebuilds the content.
    auto content = button->dontKnowButtonCustomView();
    button->setIsDontKnowButtonActive(true);
    EXPECT_TRUE(button->isDontKnowButtonActive()) << "what owners read";
    EXPECT_EQ(button->dontKnowButtonCustomView(), content) << "the look is not rebuilt";
    EXPECT_FALSE(button->dontKnowButtonSymbolView());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the spoken state follows the look, not the flag.
    EXPECT_EQ(button->accessibilityLabel()->rfind(PLQLocalizedString("AX_UNSELECTED") + " ", 0), 0u);
}

TEST_F(PLQDontKnowButton, EachLookAppliedTwiceLeavesOneLabelAndOneSymbol) {
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        // The second pass is the one that would reveal a leftover label, symbol or content view
        // from the first.
        for (int i = 0; i < 2; ++i) {
            active ? button->setButtonActive() : button->setButtonInactive();
        }
        EXPECT_EQ(countInside<ui::Label>(*button->dontKnowButtonCustomView()), 1u);
        EXPECT_EQ(countInside<ui::ImageView>(*button->dontKnowButtonCustomView()), active ? 1u : 0u);
        std::size_t contentViews = 0;
        for (const auto& sub : button->subviews()) {
            // Counts the direct subviews with a label somewhere below them. An old content view
            // left in place would make the total 2.
            contentViews += countInside<ui::Label>(*sub) > 0;
        }
        EXPECT_EQ(contentViews, 1u) << "the earlier content view is gone";
        laidOut();
    }
}

TEST_F(PLQDontKnowButton, SizesFollowTheLabel) {
    ui::Size inactive = laidOut();
    ui::Size label = button->dontKnowButtonTextLabel()->frame().size;
    ASSERT_GT(label.width, 0);
    // The margins add 20 to the width and 8 to the height: a label of 100 by 18 gives a button of
    // 120 by 26.
    EXPECT_DOUBLE_EQ(inactive.width, label.width + 20);
    EXPECT_DOUBLE_EQ(inactive.height, label.height + 8);

    button->setButtonActive();
    ui::Size active = laidOut();
    // Read again because the active look has its own label.
    label = button->dontKnowButtonTextLabel()->frame().size;
    // With the same 100 by 18 label the active button is 100 + 18 + 22 = 140 wide, and its symbol
    // is 18 by 20.
    EXPECT_DOUBLE_EQ(active.width, label.width + label.height + 22);
    EXPECT_DOUBLE_EQ(active.height, label.height + 8);
    EXPECT_EQ(button->dontKnowButtonSymbolView()->frame().size, (ui::Size{label.height, label.height + 2}));
}

TEST_F(PLQDontKnowButton, ATapOnAnActiveButtonLeavesItActive) {
    int answered = 0;
    // The button holds this action, so a strong capture would form a cycle and keep the button
    // alive.
    std::weak_ptr<DontKnow> weak = button;
    button->addAction(ui::Action("dontKnowPressed",
                                 [weak, &answered] {
                                     auto pressed = weak.lock();
                                     // The first tap finds the button inactive, activates it and
                                     // counts 1. The second finds it active and does nothing, so
                                     // the count stays at 1.
                                     if (pressed && !pressed->isDontKnowButtonActive()) {
                                         pressed->setButtonActive();
                                         ++answered;
                                     }
                                 }),
                      ui::ControlEvents::touchUpInside);
    button->sendActions(ui::ControlEvents::touchUpInside);
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_TRUE(button->isDontKnowButtonActive());
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(button->dontKnowButtonCustomView()->isUserInteractionEnabled()) << "taps reach the button";
}

TEST_F(PLQDontKnowButton, BothLooksRenderAsTheReferences) {
    // The fixture has placed the button near the window's corner; it is taken out so that the
    // stack can arrange it.
    button->removeFromSuperview();
    window->setBackgroundColor(ui::Color::systemBackground());
    auto active = DontKnow::create();
    active->setButtonActive();
    // One button of each look goes into the stack, so a single picture covers both.
    auto stack = ui::StackView::create({button, active});
    stack->setAxis(ui::LayoutAxis::vertical);
    stack->setAlignment(ui::StackView::Alignment::leading);
    stack->setSpacing(12);
    window->addSubview(stack);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 16),
                                    stack->topAnchor().constraintEqualTo(window->topAnchor(), 16)});
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "dont-know-button", dontKnowReferenceDirectory());
}

} // namespace
