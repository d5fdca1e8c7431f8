/*
 * Checks the view that holds a single answer cell on a question page, either as a card with an
 * optional header or plain inside the margins. Each test builds a page with a one-line text cell
 * in a holder, turns the holder into a card if it needs one, and only then shows the page. After
 * that it compares frames in window coordinates, the paths and colours of the card's two layers,
 * focus after a tap, or rendered pixels. The card layers belong to the holder's container view, so
 * their paths are compared with that view's own bounds.
 */
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQCardLayers.h"
#include "Pollaris/Common/Views/PLQQuestionStepCellHolderView.h"
#include "Pollaris/Common/Views/PLQQuestionStepView.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForTextField.h"
#include "ViewsTestSupport.h"
#include "ui/TouchDelivery.h"
#include "ui/TypingSimulation.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// All the callbacks are empty and nothing is stored; the tests read the views instead.
struct HolderCellRecorder : PLQSurveyAnswerCellDelegate {
    void answerCellAnswerDidChangeTo(PLQSurveyAnswerCell&, const fnd::Id&, bool) override {}
    void answerCellInvalidInputAlertWithMessage(PLQSurveyAnswerCell&, const std::string&) override {}
    void answerCellInvalidInputAlertWithTitle(PLQSurveyAnswerCell&, const std::string&, const std::string&) override {}
};

// A question page in a window whose custom content is a holder with a one-line text cell.
struct HolderPage : viewstest::PageWindow {
    // Declared before the cell, so it is destroyed after the cell that was given it as delegate.
    std::shared_ptr<HolderCellRecorder> recorder = std::make_shared<HolderCellRecorder>();
    std::shared_ptr<PLQQuestionStep> step;
    std::shared_ptr<PLQQuestionStepView> page = PLQQuestionStepView::create();
    std::shared_ptr<PLQQuestionStepCellHolderView> holder;
    std::shared_ptr<PLQSurveyAnswerCellForTextField> cell;

    explicit HolderPage(double width = 390, double height = 844) : PageWindow(height, width) {
        // The pattern wants exactly two capitals and at least one digit: AB123 passes, ab12 does
        // not. The message is what the user is told when it fails.
        auto format = PLQTextAnswerFormat::create(*fnd::RegularExpression::create("^[A-Z]{2}[0-9]+$"),
                                                  std::string("Use two capitals and then digits: AB123"));
        step = PLQQuestionStep::questionStepWithIdentifier("plate", "Your car", "Number plate", format);
        step->tagText = "REQUIRED";
        page->setQuestionStep(step);
        holder = PLQQuestionStepCellHolderView::create();
        cell =
            PLQSurveyAnswerCellForTextField::create(ui::TableViewCellStyle::defaultStyle, "", step, nullptr, recorder);
        holder->setCell(cell);
    }
    // Call this after useCardViewWithTitle, as the tests do, so that the first layout already
    // includes the card and its header.
    void showPage() {
        page->setQuestionCustomView(holder);
        page->removeCustomContentPadding();
        show(page);
    }
    ui::Rect containerBounds() const { return holder->containerView()->bounds(); }
};

// Returns the path as a list of elements, so a comparison covers the curves and which corners are
// rounded, not just the outline's bounds.
std::vector<ui::BezierPath::Element> roundedElements(const ui::Rect& rect, unsigned corners) {
    return ui::BezierPath::roundedRect(rect, corners, {PLQCardDefaultCornerRadii, PLQCardDefaultCornerRadii})
        ->elements();
}

// Valid for a card only, since it goes through the mask layer. It yields null when the first
// sublayer is not a shape layer, which the caller asserts on.
std::shared_ptr<ui::ShapeLayer> foreLayer(const PLQQuestionStepCellHolderView& holder) {
    return std::dynamic_pointer_cast<ui::ShapeLayer>(holder.contentMaskLayer()->sublayers().at(0));
}

} // namespace

// The header fills the top of the holder and the container begins where it ends. The card face
// therefore keeps square top corners, so that the two meet without a notch.
TEST(PLQQuestionStepCellHolderView, ACardWithATitleHasItsHeaderOnTopAndRoundsOnlyItsBottom) {
    HolderPage f;
    f.holder->useCardViewWithTitle("Number plate", "As on the registration", nullptr, std::nullopt, "REQUIRED", false);
    f.showPage();
    auto header = f.holder->cardHeaderView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), "Number plate");
    ASSERT_TRUE(header->tagLabel());
    EXPECT_EQ(header->tagLabel()->text(), "REQUIRED");
    EXPECT_DOUBLE_EQ(f.inWindow(header).minY(), f.inWindow(f.holder).minY());
    EXPECT_DOUBLE_EQ(f.inWindow(f.holder->containerView()).minY(), f.inWindow(header).maxY());
    ASSERT_TRUE(f.holder->contentMaskLayer());
    EXPECT_EQ(f.holder->contentMaskLayer()->superlayer(), f.holder->containerView()->layer());
    // The front of the sublayer list is drawn first. Anywhere later, the filled card face could
    // cover the cell.
    EXPECT_EQ(f.holder->containerView()->layer()->sublayers().front(), f.holder->contentMaskLayer())
        << "beneath the cell";
    EXPECT_EQ(f.holder->contentMaskLayer()->path()->elements(),
              roundedElements(f.containerBounds(), ui::RectCorner::bottomLeft | ui::RectCorner::bottomRight));
    EXPECT_EQ(f.holder->contentMaskLayer()->sublayers().size(), 2u);
}

// The title alone decides on a header: the detail and tag passed here do not create one. The
// holder is still a card, and with nothing above it all four corners are rounded.
TEST(PLQQuestionStepCellHolderView, ACardWithoutATitleStartsAtTheTopAndRoundsAllCorners) {
    HolderPage f;
    f.holder->useCardViewWithTitle(std::nullopt, "Detail", nullptr, std::nullopt, "REQUIRED", false);
    f.showPage();
    EXPECT_FALSE(f.holder->cardHeaderView());
    EXPECT_TRUE(f.holder->isCardView());
    EXPECT_DOUBLE_EQ(f.inWindow(f.holder->containerView()).minY(), f.inWindow(f.holder).minY());
    ASSERT_TRUE(f.holder->contentMaskLayer());
    EXPECT_EQ(f.holder->contentMaskLayer()->path()->elements(),
              roundedElements(f.containerBounds(), ui::RectCorner::allCorners));
}

TEST(PLQQuestionStepCellHolderView, WithoutACardThereIsNoLayerAndTheCellKeepsInsideTheMargins) {
    HolderPage f;
    f.showPage();
    EXPECT_FALSE(f.holder->contentMaskLayer());
    EXPECT_FALSE(f.holder->cardHeaderView());
    double margin = PLQCardLeftRightMarginForWindow(f.window);
    // Pins the margin to a real number; if it were 0, the two inset checks below would pass for a
    // cell with no inset at all.
    EXPECT_EQ(margin, 20);
    auto cellFrame = f.inWindow(f.cell);
    auto holderFrame = f.inWindow(f.holder);
    EXPECT_DOUBLE_EQ(cellFrame.minX(), holderFrame.minX() + margin);
    EXPECT_DOUBLE_EQ(cellFrame.maxX(), holderFrame.maxX() - margin);
    EXPECT_GT(cellFrame.height(), 0);
}

// The mask layer is filled with the separator colour and the fore layer with the card colour on
// top, so the border is whatever the fore layer leaves uncovered. For a border of 2, a 300 by 60
// container gives a fore rectangle of {2, 0, 296, 58}: a rim at the left, right and bottom, none
// at the top, where the header sits.
TEST(PLQQuestionStepCellHolderView, TheForeLayerCoversTheRimUnlessTheBorderHasAWidth) {
    struct Case {
        double border;
        ui::Rect expected(const ui::Rect& bounds) const {
            return {border, 0, bounds.width() - 2 * border, bounds.height() - border};
        }
    };
    const double saved = PLQCardDefaultBorderWidth;
    for (Case c : {Case{0}, Case{2}}) {
        SCOPED_TRACE(c.border);
        // The width is a global shared with the other tests, so it is set before the page is
        // built, and the saved value is put back after the loop.
        PLQCardDefaultBorderWidth = c.border;
        HolderPage f;
        f.holder->useCardViewWithTitle("Number plate", std::nullopt, nullptr, std::nullopt, std::nullopt, false);
        f.showPage();
        auto fore = foreLayer(*f.holder);
        ASSERT_TRUE(fore);
        EXPECT_EQ(fore->fillColor(), ui::Color::secondarySystemGroupedBackground());
        EXPECT_EQ(f.holder->contentMaskLayer()->fillColor(), ui::Color::separator());
        EXPECT_EQ(fore->path()->bounds(), c.expected(f.containerBounds()));
        // With no border the two paths must match corner for corner, otherwise the separator
        // colour would show at the rounded corners.
        if (c.border == 0) {
            EXPECT_EQ(fore->path()->elements(), f.holder->contentMaskLayer()->path()->elements());
        }
    }
    PLQCardDefaultBorderWidth = saved;
}

// The tap lands in the middle of the header, outside the cell, and must still start editing. The
// field is first checked to be unfocused, so the focus can only come from the tap.
TEST(PLQQuestionStepCellHolderView, ATapOutsideTheInputFocusesIt) {
    HolderPage f;
    f.holder->useCardViewWithTitle("Number plate", std::nullopt, nullptr, std::nullopt, "REQUIRED", false);
    f.showPage();
    ASSERT_FALSE(f.cell->textField()->isFirstResponder());
    auto header = f.inWindow(f.holder->cardHeaderView());
    ui::TouchDelivery touches(f.window);
    touches.tap({header.midX(), header.midY()});
    EXPECT_TRUE(f.cell->textField()->isFirstResponder());
    // The header adds no accessibility elements of its own to the holder's list.
    EXPECT_EQ(f.holder->accessibilityElements(), f.cell->accessibilityElements());
}

// Size alone does not make a tablet: the 844-point-wide landscape phone is wider than the
// 500-point tablet window, yet gets zero margins. Top and bottom are zero in every case.
TEST(PLQQuestionStepCellHolderView, TakesTheStandardMarginsOnlyOnATablet) {
    struct Case {
        double width, height;
        bool tablet;
    };
    // A tablet window narrowed to 500 points is the one whose standard margin is not zero.
    for (Case c : {Case{390, 844, false}, Case{1366, 1024, true}, Case{500, 1024, true}, Case{844, 390, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        HolderPage f(c.width, c.height);
        f.showPage();
        auto margins = f.holder->layoutMargins();
        double expected = c.tablet ? PLQStandardHorizontalMarginForView(f.holder) : 0;
        // Makes sure that at least one case has a margin to find; otherwise the test could pass by
        // comparing zeros.
        if (c.width == 500) {
            ASSERT_GT(expected, 0);
        }
        EXPECT_EQ(margins, (ui::EdgeInsets{0, expected, 0, expected}));
    }
}

TEST(PLQQuestionStepCellHolderView, ACardWithAnErrorLineRendersAsTheReference) {
    viewstest::ContentSizeRestorer restore;
    HolderPage f(390, 420);
    f.holder->useCardViewWithTitle("Number plate", "As on the registration", nullptr, std::nullopt, "REQUIRED", false);
    f.showPage();
    // Lower-case letters can be typed, as the pattern does not block input. The answer is refused
    // at shouldContinue, which brings up the error line.
    ASSERT_TRUE(ui::typeText(*f.cell->textField(), "ab12"));
    EXPECT_FALSE(f.cell->shouldContinue());
    // Focus is given up and the page settled before the picture is taken, so that no editing state
    // or unfinished change ends up in it.
    ASSERT_TRUE(f.cell->textField()->resignFirstResponder());
    f.settle();
    viewstest::expectMatchesLightAndDarkReferences(*f.window, "cell-holder");
}

// Samples one pixel within the cell to show that the cell lets the card colour through, and that
// this colour follows a switch between light and dark on a page already shown.
TEST(PLQQuestionStepCellHolderView, AHeldCellShowsTheCardFaceInBothAppearances) {
    HolderPage f(390, 420);
    f.holder->useCardViewWithTitle("Number plate", std::nullopt, nullptr, std::nullopt, std::nullopt, false);
    f.showPage();
    // Beside the field, near the cell's right end, where the cell draws nothing of its own.
    const ui::Rect cell = f.inWindow(f.cell);
    const ui::Point spot{cell.maxX() - 6, cell.midY()};
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == ui::UserInterfaceStyle::dark ? "dark" : "light");
        auto traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        // The appearance is set both as the current traits and on the window, so colours resolved
        // either way agree. The scoped one ends with each pass of the loop.
        ui::ScopedTraitCollection scoped(traits);
        f.window->setOverrideTraitCollection(traits);
        // At scale 1 a point is a pixel, so the spot's window coordinates can index the bitmap
        // directly.
        auto image = ui::renderToImage(*f.window, 1);
        ASSERT_TRUE(image);
        const auto shown = image->bitmap().pixel(int(spot.x), int(spot.y));
        const auto face = *ui::Color::secondarySystemGroupedBackground().resolved(traits).getRGBA();
        // Colour components run from 0 to 1 and bitmap values from 0 to 255; the tolerance of 2
        // leaves room for rounding.
        EXPECT_NEAR(shown.red, face.red * 255, 2);
        EXPECT_NEAR(shown.green, face.green * 255, 2);
        EXPECT_NEAR(shown.blue, face.blue * 255, 2);
    }
    f.window->setOverrideTraitCollection(std::nullopt);
}
