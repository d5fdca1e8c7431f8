/*
 * Covers the creation paths of the learn-more view, the alignment of its button, its layout and
 * its route to the delegate. An item with text yields a custom button that works as a link, an
 * item without text the system's disclosure button; a view made from a step alone has no button.
 * Whatever the look, a press hands the stored step to the delegate, which the recorder collects.
 */
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "ViewsTestSupport.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pollaris;

namespace {

// Keeps the step pointers themselves, so a test can check both how many presses arrived and that
// the very same step came with them.
struct LearnMoreRecorder : PLQLearnMoreViewDelegate {
    std::vector<std::shared_ptr<PLQLearnMoreInstructionStep>> steps;
    void learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override {
        steps.push_back(step);
    }
};

std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreStep() {
    return PLQLearnMoreInstructionStep::create("more");
}

} // namespace

TEST(PLQLearnMoreView, AnItemWithTextGivesALinkAndOneWithoutGivesTheDisclosureButton) {
    auto step = learnMoreStep();
    auto link = PLQLearnMoreView::learnMoreViewWithItem(PLQLearnMoreItem::learnMoreItemWithText("Why we ask", step));
    ASSERT_TRUE(link->learnMoreButton());
    EXPECT_TRUE(link->isTextLink());
    EXPECT_EQ(link->learnMoreButton()->currentTitle(), "Why we ask");
    EXPECT_EQ(link->learnMoreButton()->buttonType(), ui::ButtonType::custom);
    EXPECT_EQ(link->learnMoreInstructionStep(), step);
    // For a double, min() is the smallest positive normal value, about 2.2e-308, not the most
    // negative one. The inset is therefore different from zero but takes no visible room.
    EXPECT_EQ(link->learnMoreButton()->contentEdgeInsets().left, std::numeric_limits<double>::min());
    // Zero lines means no limit, which a long link needs in order to wrap.
    EXPECT_EQ(link->learnMoreButton()->titleLabel()->numberOfLines(), 0);

    auto disclosure = PLQLearnMoreView::learnMoreViewWithItem(PLQLearnMoreItem::learnMoreItemWithText({}, step));
    ASSERT_TRUE(disclosure->learnMoreButton());
    EXPECT_FALSE(disclosure->isTextLink());
    EXPECT_EQ(disclosure->learnMoreButton()->buttonType(), ui::ButtonType::detailDisclosure);
    EXPECT_EQ(disclosure->learnMoreInstructionStep(), step);

    auto bare = PLQLearnMoreView::initWithLearnMoreStep(step);
    EXPECT_FALSE(bare->learnMoreButton());
    EXPECT_FALSE(bare->isTextLink());
}

TEST(PLQLearnMoreView, LeftAlignmentAlignsTheButtonContentAndOthersTheLabel) {
    auto view = PLQLearnMoreView::learnMoreCustomButtonViewWithText("Learn more", learnMoreStep());
    auto label = view->learnMoreButton()->titleLabel();
    // Read before the call, because the point is that left alignment leaves the label's own
    // setting as it was.
    auto before = label->textAlignment();
    view->setLearnMoreButtonTextAlignment(ui::TextAlignment::left);
    EXPECT_EQ(view->learnMoreButton()->contentHorizontalAlignment(), ui::ControlContentHorizontalAlignment::left);
    EXPECT_EQ(label->textAlignment(), before);

    auto centred = PLQLearnMoreView::learnMoreCustomButtonViewWithText("Learn more", learnMoreStep());
    centred->setLearnMoreButtonTextAlignment(ui::TextAlignment::center);
    // Here the label carries the alignment, while the content is expected at centre.
    EXPECT_EQ(centred->learnMoreButton()->titleLabel()->textAlignment(), ui::TextAlignment::center);
    EXPECT_EQ(centred->learnMoreButton()->contentHorizontalAlignment(), ui::ControlContentHorizontalAlignment::center);
}

TEST(PLQLearnMoreView, APressReachesTheDelegateWithItsStepAndNothingWithoutOne) {
    auto step = learnMoreStep();
    auto view = PLQLearnMoreView::learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(step);
    // A press without a delegate has to pass quietly. It is not kept for later either: after the
    // delegate is set, one press gives exactly one step.
    view->learnMoreButton()->sendActions(ui::ControlEvents::touchUpInside);

    auto recorder = std::make_shared<LearnMoreRecorder>();
    view->setDelegate(recorder);
    view->learnMoreButton()->sendActions(ui::ControlEvents::touchUpInside);
    ASSERT_EQ(recorder->steps.size(), 1u);
    EXPECT_EQ(recorder->steps[0], step);
}

TEST(PLQLearnMoreView, TheViewHugsItsButtonAndALongLinkWraps) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 400));
    auto view = PLQLearnMoreView::learnMoreCustomButtonViewWithText(
        "Read more about why this question is asked and how the answer is used", learnMoreStep());
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    // The width is fixed at 200 and the height left open, so the height has to come from the
    // wrapped title through the button.
    ui::LayoutConstraint::activate({view->topAnchor().constraintEqualTo(window->topAnchor(), 10),
                                    view->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 20),
                                    view->widthAnchor().constraintEqualToConstant(200)});
    window->layoutIfNeeded();
    auto button = view->learnMoreButton();
    EXPECT_EQ(button->frame(), ui::Rect(0, 0, 200, view->frame().height()));
    double line = button->titleLabel()->font().lineHeight();
    EXPECT_GT(view->frame().height(), 2 * line) << "wrapped over several lines";
    // Half a point of tolerance allows for rounding in the layout of the text.
    EXPECT_LE(button->titleLabel()->frame().maxY(), view->frame().height() + 0.5);
    // The missing step does not matter here: the button is made all the same. Required priority
    // keeps a layout from squeezing the icon below its own width.
    auto disclosure = PLQLearnMoreView::learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(nullptr);
    EXPECT_EQ(disclosure->learnMoreButton()->contentCompressionResistancePriority(ui::LayoutAxis::horizontal),
              ui::LayoutPriority::required);
}

TEST(PLQLearnMoreView, UnavailableCreationPathsRaise) {
    // Caught by hand because name and reason are checked too, while EXPECT_THROW looks at the type
    // alone.
    try {
        PLQLearnMoreButton::buttonWithType(ui::ButtonType::system);
        FAIL() << "no exception";
    } catch (const fnd::Exception& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(e.reason(), "method unavailable");
    }
    EXPECT_THROW(PLQLearnMoreView::create(), fnd::Exception);
}
