/*
 * Checks the multi-line answer view and the separators of a table cell. The answer view keeps a
 * second text view behind its text as the placeholder, and the tests follow it through typing,
 * text set by code, font changes and insets. The cell tests follow separator views from their
 * first use through inset, colour and visibility changes; layout has to run before a frame is
 * read.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQAnswerTextView.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "Pollaris/Common/Views/PLQTableViewCell.h"
#include "ViewsTestSupport.h"
#include "ui/Screen.h"
#include "ui/Toolbar.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// Computed anew at every call, so the expected font moves along when a test changes the text size
// category.
ui::Font answerFont() {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2);
}

struct AnswerTextViewFixture {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 200));
    std::shared_ptr<PLQAnswerTextView> view = PLQAnswerTextView::create({10, 10, 300, 120});
    AnswerTextViewFixture() { window->addSubview(view); }
    // Requires both a visible view and some text, because a visible placeholder view with an empty
    // text shows nothing.
    bool placeholderShows() const {
        return !view->placeholderView()->isHidden() && !view->placeholderView()->text().empty();
    }
};

TEST(PLQAnswerTextView, ThePlaceholderShowsWhileTheTextIsEmpty) {
    AnswerTextViewFixture f;
    EXPECT_FALSE(f.placeholderShows()) << "nothing before setPlaceholder";
    // The first subview lies furthest back, so the placeholder stays beneath the text; with
    // interaction off, touches go to the answer view itself.
    EXPECT_EQ(f.view->subviews().front(), f.view->placeholderView());
    EXPECT_FALSE(f.view->placeholderView()->isUserInteractionEnabled());

    // Passing no text selects the localized default, whereas a given string is shown as it is.
    f.view->setPlaceholder(std::nullopt);
    EXPECT_EQ(f.view->placeholderView()->text(), PLQLocalizedString("PLACEHOLDER_LONG_TEXT"));
    // A failed lookup that returned its own key would satisfy the line above, so the key itself is
    // ruled out.
    EXPECT_NE(f.view->placeholder(), "PLACEHOLDER_LONG_TEXT");
    f.view->setPlaceholder("Tell us more");
    EXPECT_TRUE(f.placeholderShows());
    f.view->layoutIfNeeded();
    // The frame is in the answer view's own coordinates, so it starts at (0, 0) and covers the
    // full 300 by 120.
    EXPECT_EQ(f.view->placeholderView()->frame(), ui::Rect(0, 0, 300, 120));

    ASSERT_TRUE(ui::typeText(*f.view, "Hi"));
    EXPECT_FALSE(f.placeholderShows()) << "typed text";
    ui::deleteBackward(*f.view, 2);
    EXPECT_TRUE(f.placeholderShows()) << "typed away";
    // Text set by code has to update the placeholder as well, not only text that is typed.
    f.view->setText("By code");
    EXPECT_FALSE(f.placeholderShows());
    f.view->setText("");
    EXPECT_TRUE(f.placeholderShows());

    viewstest::ContentSizeRestorer restorer;
    EXPECT_EQ(f.view->font(), answerFont());
    ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::extraExtraExtraLarge);
    EXPECT_EQ(f.view->font(), answerFont());
    // The placeholder has a font of its own, which must grow with the answer's, or the two would
    // differ in size.
    EXPECT_EQ(f.view->placeholderView()->font(), answerFont());
    EXPECT_GT(answerFont().pointSize(),
              ui::preferredPointSize(ui::TextStyle::subheadline, ui::ContentSizeCategory::large) + 2);

    f.view->setTextContainerInset({3, 4, 5, 6});
    // The insets are passed on so that the placeholder starts exactly where typed text would.
    EXPECT_EQ(f.view->placeholderView()->textContainerInset(), ui::EdgeInsets(3, 4, 5, 6));
    EXPECT_EQ(PLQFormTextView::create()->font(), answerFont());
}

TEST(PLQAnswerTextView, TheDismissActionExistsOnlyWhileEditingAndDoneResigns) {
    AnswerTextViewFixture f;
    EXPECT_TRUE(f.view->accessibilityCustomActions().empty());
    ASSERT_TRUE(f.view->becomeFirstResponder());
    auto actions = f.view->accessibilityCustomActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->name(), PLQLocalizedString("AX_DISMISS_KEYBOARD_CUSTOM_ACTION"));
    // Compared by pointer: asking twice during one edit must give the same action object.
    EXPECT_EQ(f.view->accessibilityCustomActions()[0], actions[0]) << "made once, then kept";
    EXPECT_TRUE(actions[0]->perform());
    EXPECT_FALSE(f.view->isFirstResponder());
    EXPECT_TRUE(f.view->accessibilityCustomActions().empty());

    // The dismiss action ended editing above, so focus is taken again to try the second way out,
    // the Done item.
    ASSERT_TRUE(f.view->becomeFirstResponder());
    auto bar = std::dynamic_pointer_cast<ui::Toolbar>(f.view->inputAccessoryView());
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->items()[1]->systemItem(), ui::BarButtonItem::SystemItem::done);
    EXPECT_TRUE(bar->items()[1]->press());
    EXPECT_FALSE(f.view->isFirstResponder());
}

TEST(PLQAnswerTextView, RendersWithItsPlaceholderAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 100));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto view = PLQAnswerTextView::create({10, 10, 280, 80});
    view->setBackgroundColor(ui::Color::secondarySystemBackground());
    view->setPlaceholder("Describe what happened");
    window->addSubview(view);
    viewstest::expectMatchesLightAndDarkReferences(*window, "answer-text-view");
}

TEST(PLQTableViewCell, SeparatorsAreMadeOnceKeepTheirColourAndFollowTheirInsets) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 100));
    auto cell = PLQTableViewCell::create();
    cell->setFrame({0, 0, 320, 60});
    window->addSubview(cell);
    EXPECT_EQ(cell->plqSeparatorColor(), PLQTableViewCell::defaultSeparatorColor());
    EXPECT_EQ(cell->textLabel()->font(), PLQSelectionTitleLabel::create()->defaultFont());
    // No separator view exists until one is asked for.
    EXPECT_FALSE(cell->bottomSeparatorView());

    cell->setShowBottomSeparator(true);
    window->layoutIfNeeded();
    auto bottom = cell->bottomSeparatorView();
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->superview(), cell) << "on the cell, not its content view";
    // One device pixel in points: at a scale of 2 it is 0.5, which puts the bottom line at y 59.5
    // in a cell 60 high.
    double hairline = 1 / ui::Screen::main().scale();
    EXPECT_EQ(bottom->frame(), ui::Rect(0, 60 - hairline, 320, hairline));
    cell->setBottomSeparatorLeftInset(16);
    cell->setPlqSeparatorColor(ui::Color::systemRed());
    window->layoutIfNeeded();
    // The inset moves only the left end: 320 - 16 leaves a width of 304, and the line still ends
    // at 320.
    EXPECT_EQ(bottom->frame(), ui::Rect(16, 60 - hairline, 304, hairline));
    EXPECT_EQ(bottom->backgroundColor(), PLQTableViewCell::defaultSeparatorColor()) << "not recoloured";

    // Set while there is no top separator yet, so the cell has to remember the inset until the
    // view is made.
    cell->setTopSeparatorLeftInset(8);
    cell->setShowTopSeparator(true);
    auto top = cell->topSeparatorView();
    cell->setShowTopSeparator(false);
    cell->setShowTopSeparator(true);
    cell->setShowTopSeparator(false);
    // Hiding and showing again must reuse the first view, which is merely hidden in between.
    EXPECT_EQ(cell->topSeparatorView(), top);
    EXPECT_TRUE(top->isHidden());
    EXPECT_EQ(top->backgroundColor(), ui::Color::systemRed()) << "made after the colour was set";
    int separators = 0;
    for (const auto& subview : cell->subviews()) {
        // Each match adds 1. The top separator counts although it is hidden, so hiding must not
        // take it out of the cell.
        separators += subview == top || subview == bottom;
    }
    EXPECT_EQ(separators, 2);
    window->layoutIfNeeded();
    // Layout positions the hidden line too: it starts at the inset of 8 and is 320 - 8 = 312 wide.
    EXPECT_EQ(top->frame(), ui::Rect(8, 0, 312, hairline));
}

} // namespace
