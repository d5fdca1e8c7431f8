/*
 * Drives a numeric answer cell with simulated typing, Return presses and button touches, then
 * checks the stored answer, the shown text, the error line and the frames. A helper builds the
 * answer format, and the fixture's make() wraps it in a question step, puts the cell in a window
 * 360 points wide and lays it out, so a test starts from a finished layout. Answer changes flow
 * back through the delegate into a recorder owned by the fixture. The current locale is shared
 * state that number text depends on, so a test that switches it does so around the step whose text
 * it checks.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForNumber.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using pollaris::PLQDontKnowAnswer;
using pollaris::PLQNullAnswerValue;
using pollaris::PLQNumericAnswerFormat;
using pollaris::PLQNumericAnswerStyle;
using pollaris::PLQQuestionStep;
using NumberCell = pollaris::PLQSurveyAnswerCellForNumber;

// Keeps reported answers in order of arrival, so back() is the latest one. The two alert callbacks
// are ignored; tests read errors from the cell's label instead.
struct NumberCellRecorder : pollaris::PLQSurveyAnswerCellDelegate {
    std::vector<fnd::Id> answers;
    void answerCellAnswerDidChangeTo(pollaris::PLQSurveyAnswerCell&, const fnd::Id& answer, bool) override {
        answers.push_back(answer);
    }
    void answerCellInvalidInputAlertWithMessage(pollaris::PLQSurveyAnswerCell&, const std::string&) override {}
    void answerCellInvalidInputAlertWithTitle(pollaris::PLQSurveyAnswerCell&, const std::string&,
                                              const std::string&) override {}
};

// The range defaults to 0 to 10, and values such as 12 and 42 in the tests count as too high
// because of it. The bounds are floating numbers even for the Integer style.
std::shared_ptr<PLQNumericAnswerFormat> numberCellFormat(PLQNumericAnswerStyle style, bool dontKnow, double minimum = 0,
                                                         double maximum = 10) {
    auto format = PLQNumericAnswerFormat::create(style, std::string("kg"), fnd::Number::floating(minimum),
                                                 fnd::Number::floating(maximum));
    // Set before the format reaches make(), because the tests look for the button, or its absence,
    // as soon as the cell exists.
    format->showDontKnowButton = dontKnow;
    return format;
}

// Cells read and show numbers in the current locale; every test starts in en_US and ends in the environment's.
struct NumericAnswerCell : ::testing::Test {
    // Shared by all cells a test makes, so its list goes on growing across several make() calls.
    std::shared_ptr<NumberCellRecorder> recorder = std::make_shared<NumberCellRecorder>();
    // Replaced by each make() call, so it belongs to the newest cell only.
    std::shared_ptr<PLQQuestionStep> step;
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 360, 150});

    NumericAnswerCell() { fnd::Locale::setCurrent(fnd::Locale("en_US")); }
    // Passing no locale drops the override, so a test that ended in another locale can't change
    // how the next one reads numbers.
    ~NumericAnswerCell() override { fnd::Locale::setCurrent(std::nullopt); }

    // The default answer is a null pointer, not PLQNullAnswerValue(). With it, a default set on
    // the format can still fill the cell, as the 7.25 test shows.
    std::shared_ptr<NumberCell> make(std::shared_ptr<pollaris::PLQAnswerFormat> format, fnd::Id answer = nullptr) {
        step = PLQQuestionStep::questionStepWithIdentifier("q", "Title", "How much?", std::move(format));
        auto cell = NumberCell::create(ui::TableViewCellStyle::defaultStyle, "", step, std::move(answer), recorder);
        // The cell joins the window before it gets its frame and layout. Cells from earlier calls
        // are not taken out here, so they lie underneath the new one.
        window->addSubview(cell);
        cell->setFrame({0, 0, 360, 140});
        cell->layoutIfNeeded();
        return cell;
    }
    // Gives -1 when the answer is not a number, as with the null or don't-know answer. No test
    // types -1, so it can't be mistaken for a real reading.
    static double answered(const NumberCell& cell) {
        auto number = std::dynamic_pointer_cast<fnd::Number>(cell.answer());
        return number ? number->doubleValue() : -1;
    }
    // A label without attributed text reads as the empty string, so a cleared error and one that
    // was never shown compare alike.
    static std::string errorText(const NumberCell& cell) {
        const auto& shown = cell.errorLabel()->attributedText();
        return shown ? shown->string() : std::string();
    }
};

TEST_F(NumericAnswerCell, TypingReadsTheNumberAndAnEmptyFieldIsTheValidNullAnswer) {
    auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, false));
    auto field = cell->textField();
    EXPECT_EQ(cell->textFieldView()->textField()->managedPlaceholder(), "Tap to answer");
    EXPECT_EQ(cell->dontKnowButton(), nullptr);
    ASSERT_TRUE(ui::typeText(*field, "2.5"));
    EXPECT_EQ(answered(*cell), 2.5);
    // Compared by value, since the cell makes its own number object and the pointers would differ.
    EXPECT_TRUE(fnd::isEqual(recorder->answers.back(), fnd::Number::floating(2.5)));
    ASSERT_TRUE(ui::typeText(*field, ".7")) << "a second separator is dropped";
    EXPECT_EQ(field->text(), "2.57");
    ASSERT_TRUE(ui::deleteBackward(*field, 4));
    // This compares pointers, so the null answer has to be one shared object. Four deletions have
    // emptied "2.57".
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
    EXPECT_TRUE(cell->isAnswerValid());
    EXPECT_TRUE(cell->shouldContinue());
    EXPECT_EQ(errorText(*cell), "");
}

// The format's own message, as a form's number row shows it.
TEST_F(NumericAnswerCell, AnOutOfRangeValueBlocksReturnAndContinueWithTheFormatsMessageUntilTheNextValidEdit) {
    auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Integer, false));
    auto field = cell->textField();
    ASSERT_TRUE(ui::typeText(*field, "12"));
    EXPECT_FALSE(cell->isAnswerValid());
    ui::pressReturn(*field);
    EXPECT_TRUE(field->isFirstResponder()) << "Return is refused";
    // The error line starts with an image attachment, which takes up one placeholder character in
    // the string, followed by a space.
    const std::string symbol = ui::AttributedString::attachmentCharacter;
    EXPECT_EQ(errorText(*cell), symbol + " 12 is above the highest allowed value, 10.");
    const auto attachment = cell->errorLabel()->attributedText()->attributesAt(0).attachment;
    ASSERT_TRUE(attachment);
    // Template rendering makes the symbol take on a tint colour instead of its own pixels.
    EXPECT_EQ(attachment->image->renderingMode(), ui::Image::RenderingMode::alwaysTemplate);

    // Wiped by hand, so that the message seen next must come from shouldContinue() and can't be
    // left over from the Return press.
    cell->errorLabel()->setAttributedText(std::nullopt);
    EXPECT_FALSE(cell->shouldContinue());
    EXPECT_EQ(errorText(*cell), symbol + " 12 is above the highest allowed value, 10.");

    // Turns "12" into "1", which lies within 0 to 10, so the error must go without another Return.
    ASSERT_TRUE(ui::deleteBackward(*field));
    EXPECT_EQ(answered(*cell), 1);
    EXPECT_EQ(errorText(*cell), "") << "cleared at the first valid edit";
    EXPECT_EQ(cell->errorLabel()->text().value_or(""), "");
    ui::pressReturn(*field);
    EXPECT_FALSE(field->isFirstResponder());

    // The lower bound is checked on a second cell with a range of 2.5 to 10, where 1 is too low.
    auto low = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, false, 2.5));
    ASSERT_TRUE(ui::typeText(*low->textField(), "1"));
    EXPECT_FALSE(low->shouldContinue());
    EXPECT_EQ(errorText(*low), symbol + " 1 is below the lowest allowed value, 2.5.");

    // The first cell now holds the valid answer 1, yet the given text is still shown: this call
    // does not depend on the answer being out of range.
    cell->updateErrorLabelWithMessage(std::string("Too big: 12 is more than 10"));
    EXPECT_EQ(errorText(*cell), symbol + " Too big") << "only the part before the colon";
}

// The button and the field exclude each other as the source of the answer, so turning one on must
// clear the other.
TEST_F(NumericAnswerCell, TheDontKnowButtonClearsTheFieldAndTypingTurnsItOff) {
    auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, true));
    auto field = cell->textField();
    auto button = cell->dontKnowButton();
    ASSERT_TRUE(button);
    ASSERT_TRUE(cell->dividerView());
    ASSERT_TRUE(ui::typeText(*field, "3"));
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_TRUE(button->isDontKnowButtonActive());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isFirstResponder()) << "editing ended";
    EXPECT_EQ(cell->answer(), PLQDontKnowAnswer::answer());
    EXPECT_TRUE(cell->shouldContinue());

    // Counted before the second press, so that even a repeated report of the same answer would be
    // noticed.
    const auto reports = recorder->answers.size();
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(recorder->answers.size(), reports) << "pressing the active button does nothing";

    // Typing while active (the field was tapped into first, so both paths turn it off).
    button->setButtonActive();
    // Called directly, with no typing or focus change, to show that this handler alone turns the
    // button off.
    cell->valueFieldDidChange();
    EXPECT_FALSE(button->isDontKnowButtonActive());
    button->setButtonActive();
    ASSERT_TRUE(ui::typeText(*field, "4"));
    EXPECT_FALSE(button->isDontKnowButtonActive());
    EXPECT_EQ(answered(*cell), 4);

    // A don't-know answer passed in at creation must restore the active button without a press.
    auto built = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, true), PLQDontKnowAnswer::answer());
    EXPECT_TRUE(built->dontKnowButton()->isDontKnowButtonActive());
    EXPECT_EQ(built->answer(), PLQDontKnowAnswer::answer());
}

TEST_F(NumericAnswerCell, KeyboardsFollowTheQuestionType) {
    struct Case {
        std::shared_ptr<pollaris::PLQAnswerFormat> format;
        ui::KeyboardType keyboard;
    };
    auto currency = pollaris::PLQCurrencyAnswerFormat::create("en_US", "USD");
    // Currency shares the decimal pad with the Decimal style, while a text format given to this
    // cell gets the default keyboard.
    for (const auto& c : {Case{numberCellFormat(PLQNumericAnswerStyle::Decimal, false), ui::KeyboardType::decimalPad},
                          Case{numberCellFormat(PLQNumericAnswerStyle::Integer, false), ui::KeyboardType::numberPad},
                          Case{currency, ui::KeyboardType::decimalPad},
                          Case{pollaris::PLQTextAnswerFormat::create(), ui::KeyboardType::default_}}) {
        SCOPED_TRACE(static_cast<int>(c.keyboard));
        EXPECT_EQ(make(c.format)->textField()->keyboardType(), c.keyboard);
    }
}

TEST_F(NumericAnswerCell, AnswersAreShownThroughTheFormatterAndDefaultsAreStored) {
    // The maximum is raised to 100000 so that 12345.5 is in range and only its formatting is
    // tested.
    auto format = numberCellFormat(PLQNumericAnswerStyle::Decimal, false, 0, 100000);
    format->setDefaultNumericAnswer(fnd::Number::floating(7.25));
    auto cell = make(format);
    EXPECT_EQ(cell->textField()->text(), "7.25");
    EXPECT_EQ(answered(*cell), 7.25);
    ASSERT_FALSE(recorder->answers.empty()) << "the default is reported";

    cell->setAnswer(fnd::Number::floating(12345.5));
    EXPECT_EQ(cell->textField()->text(), "12345.5") << "no grouping";
    // A string is not a number, so it skips the formatter and appears as it is.
    cell->setAnswer(fnd::makeString("about 3"));
    EXPECT_EQ(cell->textField()->text(), "about 3") << "shown unchanged";
    // Relies on the text from the step before: "about 3" has to survive the null value.
    cell->setAnswer(PLQNullAnswerValue());
    EXPECT_EQ(cell->textField()->text(), "about 3") << "the null value leaves the text";
}

// One locale for showing, sanitising and reading: "2,5" shown in a comma locale reads back as 2.5.
TEST_F(NumericAnswerCell, ACommaDecimalLocaleShowsSanitisesAndReadsAlike) {
    // Switched before make(), so the initial 2.5 is already formatted with a comma.
    fnd::Locale::setCurrent(fnd::Locale("de_DE"));
    auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, false), fnd::Number::floating(2.5));
    auto field = cell->textField();
    EXPECT_EQ(field->text(), "2,5");
    field->setText("");
    // The second comma is dropped, as a second point is in en_US: "1,5,2" becomes "1,52" and reads
    // as 1.52.
    ASSERT_TRUE(ui::typeText(*field, "1,5,2"));
    EXPECT_EQ(field->text(), "1,52");
    EXPECT_EQ(answered(*cell), 1.52);
    EXPECT_TRUE(cell->isAnswerValid());

    fnd::Locale::setCurrent(fnd::Locale("en_US"));
    EXPECT_EQ(field->text(), "1.52") << "follows the locale change";
    // Ending the edit after the switch must not change the answer: the text now has a point and
    // has to be read in the new locale.
    field->resignFirstResponder();
    EXPECT_EQ(answered(*cell), 1.52);
}

TEST_F(NumericAnswerCell, TheHeightConstraintEndsUnderTheButtonOrTheErrorLine) {
    for (bool dontKnow : {false, true}) {
        SCOPED_TRACE(dontKnow);
        auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, dontKnow));
        // The constraint comes back inactive, so activating it is left to the caller.
        auto constraints = cell->suggestedCellHeightConstraintsForView(cell);
        ASSERT_EQ(constraints.size(), 1u);
        EXPECT_FALSE(constraints[0]->isActive());
        // The gap is 16 points under the button, or 10 under the error line when there is no
        // button.
        const double expected = dontKnow ? 16 : 10;
        // The bottom margin is taken off the gap. With a margin of 8, for instance, the constant
        // would be 2 without the button and 8 with it.
        EXPECT_DOUBLE_EQ(constraints[0]->constant(), expected - cell->layoutMargins().bottom);
        const auto field = cell->textFieldView()->frame();
        EXPECT_EQ(field.minY(), 8);
        EXPECT_EQ(field.minX(), 16);
        EXPECT_EQ(field.width(), 360 - 32);
        EXPECT_GE(field.height(), 40);
        // Holds with no message shown too, so the error line keeps its place under the field.
        EXPECT_EQ(cell->errorLabel()->frame().minY(), field.maxY() + 4);
        if (dontKnow) {
            EXPECT_NEAR(cell->dividerView()->frame().minY(), cell->errorLabel()->frame().maxY() + 10, 0.5)
                << cell->errorLabel()->frame().maxY();
            EXPECT_NEAR(cell->dontKnowButton()->frame().minY(), cell->dividerView()->frame().maxY() + 16, 0.5);
            EXPECT_DOUBLE_EQ(cell->dontKnowButton()->frame().midX(), 180);
        }
    }
}

TEST_F(NumericAnswerCell, ACellWithItsErrorLineAndButtonRendersAsTheReferences) {
    auto cell = make(numberCellFormat(PLQNumericAnswerStyle::Decimal, true));
    ui::typeText(*cell->textField(), "42");
    // Ends editing before the picture is taken, so the field is not drawn as being edited.
    cell->textField()->resignFirstResponder();
    cell->updateErrorLabelWithMessage(std::nullopt);
    window->setBackgroundColor(ui::Color::secondarySystemGroupedBackground());
    // Grows the cell from 140 to the window's 150 points, so the layout has to run again before
    // the comparison.
    cell->setFrame(window->bounds());
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "numeric-answer-cell");
}

} // namespace
