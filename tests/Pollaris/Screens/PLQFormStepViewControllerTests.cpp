/*
 * Drives a form screen as a user would and checks its sections, answers, buttons, results,
 * keyboard focus and rendering. Most tests start a fixture workflow, type, press return or tap
 * rows, and call settle so that queued work, the clock and layout catch up. They then read the
 * saved answers, the focused cell or the step's result. Two tests instead build the screen
 * directly from a step and a restored result. The locale and time zone are process-wide settings,
 * which the fixture sets before each test and clears after it.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Screens/PLQFormStepViewController.h"
#include "Pollaris/Common/Views/PLQFormItemNumericCell.h"
#include "Pollaris/Common/Views/PLQFormItemPickerCell.h"
#include "Pollaris/Common/Views/PLQFormItemTextFieldCell.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "foundation/Number.h"
#include "foundation/TimeZone.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TypingSimulation.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using FormScreen = pollaris::PLQFormStepViewController;

// The "form" workflow of the fixtures running in the harness, read in en_US and GMT.
struct FormScreenTest : ::testing::Test {
    screenstest::StepScreenHarness h;

    FormScreenTest() {
        // Fixed so that numbers and dates read the same on every machine, whatever its own
        // settings are.
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    }
    ~FormScreenTest() override {
        // Also clears a zone that a test has set itself; left in place, it would leak into the
        // tests that follow in the same process.
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
    }

    // Runs the main queue and the clock on, then lays the window out (which shows the rows).
    void settle() {
        // Layout has to come second, so that it picks up what the queued work has changed.
        h.settle();
        h.window->layoutIfNeeded();
    }
    std::shared_ptr<FormScreen> start() {
        EXPECT_TRUE(h.startFixture("form"));
        h.window->layoutIfNeeded();
        auto screen = h.top<FormScreen>();
        // A function that returns a value cannot use the ASSERT macros, so a failure is recorded
        // and null returned. Callers have to stop on null themselves.
        EXPECT_TRUE(screen) << "the form step shows the form screen";
        return screen;
    }
    template <class Cell = ui::TableViewCell>
    std::shared_ptr<Cell> cell(const std::shared_ptr<FormScreen>& screen, long row, long section = 0) {
        // Gives null both for a row without a cell and for a cell of another class, so a call with
        // a class named doubles as a check of the row's kind.
        return std::dynamic_pointer_cast<Cell>(screen->tableView()->cellForRow(ui::IndexPath::forRow(row, section)));
    }
    std::shared_ptr<ui::TextField> field(const std::shared_ptr<FormScreen>& screen, long row, long section = 0) {
        auto row_ = cell<pollaris::PLQFormItemTextFieldBasedCell>(screen, row, section);
        // Null for a row that is not based on a text field, so tests assert the result before
        // using it where the row may not be there.
        return row_ ? std::static_pointer_cast<ui::TextField>(row_->textField()) : nullptr;
    }
    bool continueEnabled(const std::shared_ptr<FormScreen>& screen) {
        return screen->navigationFooterView()->continueButton()->isEnabled();
    }
    // An answer without text becomes a visible marker, so a comparison fails with a readable
    // message.
    static std::string textOf(const fnd::Id& answer) { return pollaris::PLQTextOf(answer).value_or("<none>"); }
};

using PLQFormStepViewController = FormScreenTest;

TEST_F(PLQFormStepViewController, ItemsMakeSectionsOfRowsAndTitles) {
    auto screen = start();
    ASSERT_TRUE(screen);
    const auto& sections = screen->sections();
    ASSERT_EQ(sections.size(), 2u);
    // The items that come before any title share one untitled section.
    EXPECT_FALSE(sections[0]->title());
    ASSERT_EQ(sections[0]->items().size(), 2u);
    EXPECT_EQ(sections[0]->items()[1]->formItem()->identifier(), "last");
    EXPECT_EQ(sections[1]->title(), "Do you keep a pet?");
    ASSERT_EQ(sections[1]->items().size(), 3u) << "the two choice rows, then the number row";
    EXPECT_TRUE(sections[1]->hasChoiceRows());
    EXPECT_EQ(sections[1]->items()[1]->choice()->text(), "A dog");
    EXPECT_EQ(sections[1]->items()[2]->formItem()->identifier(), "weight");

    EXPECT_TRUE(cell<pollaris::PLQFormItemTextFieldCell>(screen, 0));
    EXPECT_TRUE(cell<pollaris::PLQChoiceViewCell>(screen, 0, 1));
    // Choice rows take up rows of their own: the two pet choices are rows 0 and 1, so the number
    // item is row 2.
    EXPECT_TRUE(cell<pollaris::PLQFormItemNumericCell>(screen, 2, 1));
    EXPECT_TRUE(std::dynamic_pointer_cast<pollaris::PLQSurveyCardHeaderView>(screen->tableView()->headerView(1)));
    // A section without a title gets no header view.
    EXPECT_FALSE(screen->tableView()->headerView(0));
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->titleForFooter(table, 0), std::nullopt);
    EXPECT_EQ(screen->titleForFooter(table, 1), "We keep this to ourselves.") << "only under the last section";
    EXPECT_EQ(screen->heightForFooter(table, 0), 10);
}

TEST_F(PLQFormStepViewController, TitleItemsOpenSectionsAndChoiceItemsTakeTheirOwn) {
    auto screen = start();
    ASSERT_TRUE(screen);
    // Both name fields are required, so they have to be filled before the continue button can lead
    // to the second form.
    ASSERT_TRUE(h.typeText(*field(screen, 0), "Ada"));
    ui::pressReturn(*field(screen, 0));
    ASSERT_TRUE(h.typeText(*field(screen, 1), "Lovelace"));
    ui::pressReturn(*field(screen, 1));
    ASSERT_TRUE(h.tapContinue());
    settle();
    auto more = h.top<FormScreen>();
    ASSERT_TRUE(more);
    // Both forms use the same screen class, so only a different object proves that the workflow
    // has moved on.
    ASSERT_NE(more, screen);
    const auto& sections = more->sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_FALSE(sections[0]->title());
    EXPECT_EQ(sections[1]->title(), "Vegan?");
    EXPECT_EQ(sections[1]->items().size(), 2u);
    EXPECT_EQ(sections[2]->title(), "Where you live");
    ASSERT_EQ(sections[2]->items().size(), 1u);
    EXPECT_EQ(sections[2]->items()[0]->formItem()->identifier(), "city");

    // A yes/no item answered through its rows stores the value of the row.
    ASSERT_TRUE(h.tapRow(0, 1));
    // Row 0 of this section is the yes row, so a Boolean number holding true is expected.
    auto stored = std::dynamic_pointer_cast<fnd::Number>(more->savedAnswers()->objectForKey("vegan"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->boolValue());
    auto result = more->result();
    std::shared_ptr<pollaris::PLQBooleanQuestionResult> vegan;
    for (const auto& child : result->results()) {
        // Looked up by identifier, so the test does not depend on the order of the results.
        if (child->identifier == "vegan") {
            vegan = std::dynamic_pointer_cast<pollaris::PLQBooleanQuestionResult>(child);
        }
    }
    ASSERT_TRUE(vegan) << "a Boolean result";
    EXPECT_TRUE(fnd::isEqual(vegan->answer(), stored));
    EXPECT_EQ(result->results().size(), 3u) << "one per answerable item, none for the title item";
}

TEST_F(PLQFormStepViewController, ContinueNeedsEveryRequiredAnswerAndMovesTheClearedDate) {
    auto screen = start();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(continueEnabled(screen));
    EXPECT_TRUE(screen->skipButtonEnabled()) << "a form step is optional unless it says otherwise";
    ASSERT_TRUE(h.typeText(*field(screen, 0), "Ada"));
    EXPECT_FALSE(continueEnabled(screen)) << "one of two required items";
    ui::pressReturn(*field(screen, 0));
    ASSERT_TRUE(h.typeText(*field(screen, 1), "L"));
    EXPECT_TRUE(continueEnabled(screen));
    // This is a copy, not a reference into the map, so it keeps the old date when the entry is
    // replaced below.
    const auto answeredAt = screen->savedAnswerDates().at("last");

    // The clock has to move, because the strict comparison below would fail if typing and clearing
    // had the same date.
    h.clock.advance(dispatch::Seconds(5));
    // The field holds a single character, so one deletion empties it.
    ASSERT_TRUE(ui::deleteBackward(*field(screen, 1)));
    EXPECT_FALSE(continueEnabled(screen));
    // Clearing stores the shared null value and keeps the key. An item that was never answered has
    // no entry at all.
    EXPECT_EQ(screen->savedAnswers()->objectForKey("last"), pollaris::PLQNullAnswerValue());
    EXPECT_GT(screen->savedAnswerDates().at("last"), answeredAt) << "the date of clearing";

    ASSERT_TRUE(ui::typeText(*field(screen, 1), "L"));
    ui::pressReturn(*field(screen, 1));
    EXPECT_TRUE(continueEnabled(screen));
    // Text is no valid answer for a number item. It is set directly instead of being typed, so the
    // buttons are brought up to date by the call that follows.
    screen->setAnswer(fnd::makeString("heavy"), std::string("weight"));
    screen->updateButtonStates();
    EXPECT_FALSE(continueEnabled(screen)) << "an invalid optional answer blocks";
}

TEST_F(PLQFormStepViewController, SkippingAnswersEveryItemWithTheNullValueUntilTheNextAnswer) {
    auto screen = start();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.typeText(*field(screen, 0), "Ada"));
    screen->skipForward();
    EXPECT_TRUE(screen->skipped());
    auto result = screen->result();
    // Four items give four results: two names, the pet choice and the weight. The name typed
    // before skipping does not survive as an answer.
    ASSERT_EQ(result->results().size(), 4u);
    for (const auto& child : result->results()) {
        auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionResult>(child);
        ASSERT_TRUE(question);
        EXPECT_EQ(question->answer(), nullptr) << "the null answer is no answer";
        // Skipping gives each question the end date of the whole step as both its start and its
        // end.
        EXPECT_EQ(question->startDate, result->endDate);
        EXPECT_EQ(question->endDate, result->endDate);
    }
}

TEST_F(PLQFormStepViewController, ResultsKeepTheSavedZoneAndTheFormatsUnit) {
    auto step = h.step("form-dated");
    ASSERT_TRUE(step);
    auto restored = pollaris::PLQStepResult::create(step->identifier(), {});
    // A restored result without an answer. It has to turn into the null value in the saved
    // answers, not into a missing entry.
    auto missing = pollaris::PLQTextQuestionResult::create("name");
    restored->setResults({missing});
    auto screen = pollaris::PLQStepViewController::make<FormScreen>(step, restored);
    EXPECT_EQ(screen->savedAnswers()->objectForKey("name"), pollaris::PLQNullAnswerValue());
    EXPECT_FALSE(screen->continueButtonEnabled()) << "the null value is unanswered";
    ASSERT_TRUE(screen->originalAnswers());

    // The system zone is Tokyo while the answers are set and New York when the result is built.
    // Finding Tokyo in the result shows that the zone is kept from the moment of answering.
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier("Asia/Tokyo"));
    screen->setAnswer(fnd::Boxed<fnd::Date>::make(fnd::Date(5000000)), std::string("day"));
    screen->setAnswer(fnd::Number::floating(3), std::string("count"));
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier("America/New_York"));
    auto result = screen->result();
    for (const auto& child : result->results()) {
        if (auto dated = std::dynamic_pointer_cast<pollaris::PLQDateQuestionResult>(child)) {
            auto zone = std::dynamic_pointer_cast<fnd::Boxed<fnd::TimeZone>>(dated->timeZone);
            ASSERT_TRUE(zone);
            EXPECT_EQ(zone->value().identifier(), "Asia/Tokyo");
        }
        if (auto numeric = std::dynamic_pointer_cast<pollaris::PLQNumericQuestionResult>(child)) {
            // The answer was a bare number, so the unit can only have come from the item's format.
            EXPECT_EQ(numeric->unit, "cups");
        }
    }
}

// --- Keyboard flow

TEST_F(PLQFormStepViewController, ReturnMovesTheFocusToTheNextKeyboardRowAndScrollsItUpLater) {
    auto screen = start();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.typeText(*field(screen, 0), "Ada"));
    EXPECT_EQ(screen->currentFirstResponderCell(), cell(screen, 0));
    ui::pressReturn(*field(screen, 0));
    settle();
    EXPECT_TRUE(field(screen, 1)->isFirstResponder()) << "the focus moved on";
    EXPECT_EQ(screen->currentFirstResponderCell(), cell(screen, 1));
    // The scroll follows the change of focus after a delay, so the clock is run on by 0.3 seconds
    // before the offsets are compared. An unchanged offset passes too, since the row may already
    // be in view.
    const double before = screen->tableView()->contentOffset().y;
    h.clock.advance(dispatch::Seconds(0.3));
    settle();
    EXPECT_GE(screen->tableView()->contentOffset().y, before);

    // The next section opens with choice rows, which take no keyboard, so there is no field to
    // hand the focus to.
    ui::pressReturn(*field(screen, 1));
    settle();
    EXPECT_FALSE(field(screen, 1)->isFirstResponder()) << "a choice row follows: the keyboard goes";
    EXPECT_FALSE(screen->currentFirstResponderCell());
}

TEST_F(PLQFormStepViewController, TheKeyboardPadsTheTableUntilItHides) {
    auto screen = start();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.typeText(*field(screen, 2, 1), "1"));
    const double height = screen->view()->frame().height();
    // The keyboard rises from the bottom edge: its frame starts with no height at y = height and
    // ends 700 points tall.
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::didShow, {0, height, 390, 0},
                                    {0, height - 700, 390, 700});
    settle();
    // The inset is the 700 points of the keyboard and 30 more.
    EXPECT_EQ(screen->tableView()->contentInset().bottom, 730);
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willHide, {0, height - 700, 390, 700},
                                    {0, height, 390, 0});
    settle();
    EXPECT_EQ(screen->tableView()->contentInset(), ui::EdgeInsets{});
}

TEST_F(PLQFormStepViewController, ASingleChoiceInAnUnansweredSectionMovesOnAndLaterOnesDoNot) {
    auto screen = start();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.tapRow(1, 1));
    EXPECT_TRUE(FormScreen::isChoiceSelected(fnd::makeString("dog"), 1, screen->savedAnswers()->objectForKey("pet")));
    // The first tap marks the section as answered, and that is why the second tap, on the other
    // row, no longer moves the focus.
    EXPECT_TRUE(screen->answeredSections().contains(1));
    ASSERT_TRUE(h.tapRow(0, 1));
    EXPECT_FALSE(screen->currentFirstResponderCell()) << "nothing moves once the section was answered";
}

TEST_F(PLQFormStepViewController, RotationGivesEveryRowMadeSoFarTheNewWidth) {
    auto screen = start();
    ASSERT_TRUE(screen);
    // With no cells the loop at the end would pass without checking anything.
    ASSERT_FALSE(screen->formItemCells().empty());
    // Runs both blocks at once instead of animating, so the cells have their new width by the time
    // viewWillTransition returns. Either block may be empty, and calling an empty std::function
    // throws, hence the two tests.
    struct Coordinator : ui::TransitionCoordinator {
        bool isAnimated() const override { return false; }
        double transitionDuration() const override { return 0; }
        void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) override {
            if (animation) {
                animation();
            }
            if (completion) {
                completion();
            }
        }
    } coordinator;
    screen->viewWillTransition({700, 390}, coordinator);
    for (const auto& row : screen->formItemCells()) {
        EXPECT_EQ(row->expectedLayoutWidth(), 700);
    }
}

// The "form-flow" fixture: [call sign] / Crew [master, arrived] / Cargo [tonnage, hazards] / Notes [remarks].
TEST_F(PLQFormStepViewController, TheLastTextRowOfASectionHandsTheFocusToATextRowOpeningTheNext) {
    ASSERT_TRUE(h.startFixture("form-flow"));
    settle();
    auto screen = h.top<FormScreen>();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->sections().size(), 4u);
    ASSERT_TRUE(h.typeText(*field(screen, 0), "PBXQ"));
    // The call sign is the only row of its section, so return has to look for the next field in
    // the section after it.
    ui::pressReturn(*field(screen, 0));
    settle();
    ASSERT_TRUE(field(screen, 0, 1));
    EXPECT_TRUE(field(screen, 0, 1)->isFirstResponder()) << "the master row of the next section";
    EXPECT_EQ(screen->currentFirstResponderCell(), cell(screen, 0, 1));

    // The next row is a date: no keyboard item, so return dismisses.
    ASSERT_TRUE(h.typeText(*field(screen, 0, 1), "Ahab"));
    ui::pressReturn(*field(screen, 0, 1));
    settle();
    EXPECT_FALSE(field(screen, 0, 1)->isFirstResponder());
    EXPECT_FALSE(screen->currentFirstResponderCell());
}

// Moving on is the return key's: a tap on another field (before or after, in this section or another) gives that
// field the focus, and what is typed next lands there, also when the edited row's return would have led elsewhere.
TEST_F(PLQFormStepViewController, ATapOnAnotherFieldTakesTheFocusAndWhatIsTypedNext) {
    ASSERT_TRUE(h.startFixture("form-flow"));
    settle();
    auto screen = h.top<FormScreen>();
    ASSERT_TRUE(screen);
    // The row edited first, the row then tapped, the text typed after the tap and the item whose
    // answer should receive that text.
    struct Case {
        ui::IndexPath edited;
        ui::IndexPath tapped;
        const char* typed;
        const char* identifier;
    };
    // Tonnage's return leads to hazards; hazards' (the last of its section) to the remarks of the next section.
    for (const auto& c : {Case{ui::IndexPath::forRow(0, 2), ui::IndexPath::forRow(0, 0), "PBXQ", "callsign"},
                          Case{ui::IndexPath::forRow(1, 2), ui::IndexPath::forRow(0, 2), "4", "tonnage"}}) {
        // The order of the cases matters: the first leaves 1 in tonnage, and the second types 4
        // after it, which gives the 14 checked at the end.
        SCOPED_TRACE(c.identifier);
        // Each row is scrolled into view before use, because a row without a cell has no field to
        // type into or touch.
        screen->tableView()->scrollToRow(c.edited, ui::TableViewScrollPosition::middle, false);
        settle();
        ASSERT_TRUE(h.typeText(*field(screen, c.edited.row, c.edited.section), "1"));
        screen->tableView()->scrollToRow(c.tapped, ui::TableViewScrollPosition::middle, false);
        settle();
        auto target = field(screen, c.tapped.row, c.tapped.section);
        ASSERT_TRUE(target);
        EXPECT_TRUE(h.touch(*target));
        settle();
        EXPECT_TRUE(target->isFirstResponder()) << "the tapped field has the focus";
        EXPECT_EQ(screen->currentFirstResponderCell(), cell(screen, c.tapped.row, c.tapped.section));
        ASSERT_TRUE(h.typeText(*target, c.typed));
        // Gives delayed work time to run; it must not take the focus away from the tapped field.
        h.clock.advance(dispatch::Seconds(0.3));
        settle();
        EXPECT_TRUE(target->isFirstResponder());
    }
    EXPECT_EQ(textOf(screen->savedAnswers()->objectForKey("callsign")), "PBXQ");
    EXPECT_EQ(textOf(screen->savedAnswers()->objectForKey("hazards")), "1");
    // Return on hazards would have led here. No entry at all shows that nothing typed went astray.
    EXPECT_EQ(screen->savedAnswers()->objectForKey("remarks"), nullptr);
    auto tonnage = std::dynamic_pointer_cast<fnd::Number>(screen->savedAnswers()->objectForKey("tonnage"));
    ASSERT_TRUE(tonnage);
    EXPECT_EQ(tonnage->doubleValue(), 14) << "typed after the 1 it held";
}

TEST_F(PLQFormStepViewController, TheLastTextRowOfTheLastUnansweredSectionBringsTheFooterIntoView) {
    ASSERT_TRUE(h.startFixture("form-flow"));
    settle();
    auto screen = h.top<FormScreen>();
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    // With four sections this is 3. The size is converted because index paths use signed numbers.
    const long last = long(screen->sections().size()) - 1;
    table->scrollToRow(ui::IndexPath::forRow(0, last), ui::TableViewScrollPosition::top, false);
    settle();
    auto remarks = field(screen, 0, last);
    ASSERT_TRUE(remarks);
    // The field gets the focus without any typing, so its section still counts as unanswered, as
    // the assertion below confirms.
    ASSERT_TRUE(remarks->becomeFirstResponder());
    settle();
    ASSERT_FALSE(screen->answeredSections().contains(last));
    // Back to the top, so that the earlier scroll to the last row cannot be what brings the footer
    // into view.
    table->setContentOffset({0, 0});
    ui::pressReturn(*remarks);
    settle();
    const auto& button = screen->navigationFooterView()->continueButton();
    const auto buttons = button->convertTo(button->bounds(), table);
    // Offset plus height is the lowest visible point of the content. At offset 500 with a height
    // of 600 that is 1100, so a button ending at 1101 still passes: one point is allowed for
    // rounding.
    EXPECT_GE(table->contentOffset().y + table->bounds().height(), buttons.maxY() - 1) << "the footer's buttons show";
}

TEST_F(PLQFormStepViewController, ARestoredAnswerShowsInItsRow) {
    auto step = h.step("form-dated");
    ASSERT_TRUE(step);
    auto restored = pollaris::PLQStepResult::create(step->identifier(), {});
    auto name = pollaris::PLQTextQuestionResult::create("name");
    name->textAnswer = fnd::makeString("Ada");
    restored->setResults({name});
    auto screen = pollaris::PLQStepViewController::make<FormScreen>(step, restored);
    // The rows are only made once the screen is in a window and laid out, so it is shown before
    // its field is read.
    h.showRoot(screen);
    settle();
    ASSERT_TRUE(field(screen, 0));
    EXPECT_EQ(field(screen, 0)->text(), "Ada");
    EXPECT_TRUE(fnd::isEqual(screen->originalAnswers()->objectForKey("name"), fnd::makeString("Ada")));
}

// --- Looks

TEST_F(PLQFormStepViewController, AFilledCardFormRendersAsTheReferencesAndStacksAtTheLargestSizes) {
    // The test changes the text size for the whole application further down, so the former size
    // has to come back when it ends.
    viewstest::ContentSizeRestorer restore;
    auto screen = start();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.typeText(*field(screen, 0), "Ada"));
    ui::pressReturn(*field(screen, 0));
    ASSERT_TRUE(h.typeText(*field(screen, 1), "Lovelace"));
    ui::pressReturn(*field(screen, 1));
    ASSERT_TRUE(h.tapRow(0, 1));
    settle();
    // Moving the focus scrolled into the footer's slack; with the keyboard gone the header shows whole again.
    EXPECT_EQ(screen->tableView()->contentOffset().y, 0);
    h.expectMatchesLightAndDarkReferences("form");

    ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::accessibilityLarge);
    // The rows are made anew for the larger text. The first cell is therefore fetched only after
    // this and the layout that follows.
    screen->tableView()->reloadData();
    settle();
    auto first = cell<pollaris::PLQFormItemTextFieldCell>(screen, 0);
    ASSERT_TRUE(first);
    // Stacked means that the field starts at or below the bottom edge of its label instead of
    // beside it.
    EXPECT_GE(first->textFieldView()->frame().minY(), first->labelLabel()->frame().maxY()) << "stacked";
    h.expectMatchesLightAndDarkReferences("form-accessibility-size");
}

// A card's choice rows and its other rows are one grey, in the light and in the dark.
TEST_F(PLQFormStepViewController, ChoiceRowsAndTheOtherRowsOfACardShareItsGrey) {
    auto screen = start();
    ASSERT_TRUE(screen);
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == ui::UserInterfaceStyle::light ? "light" : "dark");
        auto traits = h.window->traitCollection();
        traits.userInterfaceStyle = style;
        // At scale 1 a point is a pixel, so positions in the window can be used directly as bitmap
        // coordinates.
        traits.displayScale = 1;
        h.window->setTraitCollection(traits);
        settle();
        auto image = ui::renderToImage(*h.window, 1);
        ASSERT_TRUE(image);
        // Just inside the card's left edge, clear of every text, halfway down each row of the pet's card.
        auto fill = [&](long row) {
            auto shown = cell(screen, row, 1);
            EXPECT_TRUE(shown) << row;
            // A missing cell is reported above and then read as an empty rectangle, because this
            // lambda returns a colour and cannot stop the test itself.
            const ui::Rect frame = shown ? shown->convertTo(shown->bounds(), nullptr) : ui::Rect();
            // Samples 6 points inside the card's margin: a margin of 20 would give column 26.
            return image->bitmap().pixel(int(pollaris::PLQCardLeftRightMarginForWindow(h.window) + 6),
                                         int(frame.midY()));
        };
        // The number row sets the expected colour, and both choice rows are compared with it. No
        // fixed colour is named, so the check holds in either style.
        const auto weight = fill(2);
        EXPECT_EQ(fill(0), weight) << "a chosen choice row";
        EXPECT_EQ(fill(1), weight) << "a choice row";
    }
}

} // namespace
