/*
 * Drives the multi-line text, single-line text field and currency answer cells of a survey through
 * simulated typing, pasting, Return and taps, then checks what they show and report. A harness
 * wraps an answer format in a question step, puts the cell made from it into a window 390 points
 * wide and connects a recording delegate. Input goes to the cell's own text control, and its
 * effect is read in several places: the control's text, the cell's answer, its count and error
 * labels, and the answers and alerts recorded. Format options are set before the cell is made,
 * because a default text is already reported when creation returns.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForCurrency.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForText.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForTextField.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "Session/Session.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pollaris::PLQNullAnswerValue;
using pollaris::PLQQuestionStep;
using pollaris::PLQTextAnswerFormat;

// Both alert callbacks feed one list and the title is dropped, so a test can count alerts without
// knowing which callback the cell chose. Answers are kept in the order reported, so back() is the
// latest and front() the one sent first.
struct TextCellRecorder : pollaris::PLQSurveyAnswerCellDelegate {
    std::vector<fnd::Id> answers;
    std::vector<std::string> alerts;
    void answerCellAnswerDidChangeTo(pollaris::PLQSurveyAnswerCell&, const fnd::Id& answer, bool) override {
        answers.push_back(answer);
    }
    void answerCellInvalidInputAlertWithMessage(pollaris::PLQSurveyAnswerCell&, const std::string& message) override {
        alerts.push_back(message);
    }
    void answerCellInvalidInputAlertWithTitle(pollaris::PLQSurveyAnswerCell&, const std::string&,
                                              const std::string& message) override {
        alerts.push_back(message);
    }
};

// Gives "" for a missing answer, for an answer that is not a string and for an empty string alike.
// Where that difference matters the tests use isNullAnswer or check the pointer itself.
std::string textOf(const fnd::Id& answer) {
    auto text = std::dynamic_pointer_cast<fnd::String>(answer);
    return text ? text->value() : std::string();
}

// A cell that has no answer yet holds a null pointer, which is not the null answer. The first
// check keeps the two apart, so an untouched cell cannot pass for a cleared one.
bool isNullAnswer(const fnd::Id& answer) {
    return answer && answer == PLQNullAnswerValue();
}

// The error line's text after its symbol.
std::string shownError(const std::shared_ptr<ui::Label>& label) {
    const auto& shown = label->attributedText();
    if (!shown) {
        return {};
    }
    std::string text = shown->string();
    const std::string symbol = ui::AttributedString::attachmentCharacter;
    // A text without the leading symbol comes back marked, so a comparison with the bare message
    // fails instead of hiding the lost symbol. The space after the symbol is kept, which is why
    // expected messages begin with one: symbol plus " Letters only" gives " Letters only".
    return text.starts_with(symbol) ? text.substr(symbol.size()) : "(no symbol)" + text;
}

// The one value in the session makes "{user.name}" resolve to "Ann"; the provider table is empty.
std::shared_ptr<brivant::Session> textCellSession() {
    auto session = std::make_shared<brivant::Session>(brivant::Session::ProviderTable{},
                                                      fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
                                                      brivant::URLFormatter(), std::nullopt, std::nullopt);
    session->appendSessionValues({{"user", fnd::Any::Map{{"name", "Ann"}}}});
    return session;
}

// A cell in a window, with the delegate that records what it reports.
struct TextCellHarness {
    std::shared_ptr<TextCellRecorder> recorder = std::make_shared<TextCellRecorder>();
    std::shared_ptr<PLQQuestionStep> step;
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 390, 400});

    // Leaving out the session gives the step a null one, which is how the tests check a cell that
    // has nothing to resolve placeholders with.
    explicit TextCellHarness(std::shared_ptr<pollaris::PLQAnswerFormat> format,
                             std::shared_ptr<brivant::Session> session = nullptr) {
        step = PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Your answer?", std::move(format));
        step->bvSession = std::move(session);
    }
    // Passing no answer stands for a question not answered yet. Only top, left and width are
    // pinned, so the height comes from the cell's own constraints and the layout tests can measure
    // it. Layout has run before the cell is returned, so its frames can be read at once; after a
    // later change the test must lay the window out again.
    template <class Cell> std::shared_ptr<Cell> make(fnd::Id answer = nullptr) {
        auto cell = Cell::create(ui::TableViewCellStyle::defaultStyle, "", step, std::move(answer), recorder);
        cell->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(cell);
        ui::LayoutConstraint::activate({cell->topAnchor().constraintEqualTo(window->topAnchor()),
                                        cell->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                        cell->widthAnchor().constraintEqualToConstant(390)});
        window->layoutIfNeeded();
        return cell;
    }
};

// The tests pass a maximum of 0 where no limit is wanted: such a cell has no count label at all
// and accepts the text typed into it. Hiding the count of a limited cell is different, as the
// label then exists but is hidden.
std::shared_ptr<PLQTextAnswerFormat> multiLineFormat(std::int64_t maximum, bool hideCount = false,
                                                     bool hideClear = false) {
    auto format = PLQTextAnswerFormat::create(maximum);
    format->multipleLines = true;
    format->hideCharacterCountLabel = hideCount;
    format->hideClearButton = hideClear;
    return format;
}

// The pattern is anchored at both ends and needs at least one letter, so digits, capitals, spaces
// and an empty text all fail it. The message contains a colon on purpose of the checks below: the
// error line shows just the part before it, "Letters only".
std::shared_ptr<PLQTextAnswerFormat> letterFormat() {
    auto format =
        PLQTextAnswerFormat::create(*fnd::RegularExpression::create("^[a-z]+$"), std::string("Letters only: a to z"));
    format->multipleLines = false;
    return format;
}

} // namespace

// Eleven letters meet a limit of ten, so the "k" is refused in both blocks and the first ten stay.
// What differs is how the refusal is told: with the count visible the delegate gets an alert, and
// with the count hidden the cell shows its error line and sends no alert.
TEST(PLQSurveyAnswerCellForText, TheMaximumLengthRefusesTheNextCharacterWithAnAlertOrAnErrorLine) {
    {
        TextCellHarness h(multiLineFormat(10));
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        auto view = cell->textView();
        ASSERT_TRUE(cell->countLabel());
        EXPECT_EQ(cell->countLabel()->text(), "0/10");
        // The result is true although the last character is refused, so it does not tell whether
        // everything was accepted. The text has to be compared as well.
        ASSERT_TRUE(ui::typeText(*view, "abcdefghijk"));
        EXPECT_EQ(view->text(), "abcdefghij");
        EXPECT_EQ(textOf(cell->answer()), "abcdefghij");
        EXPECT_EQ(cell->countLabel()->text(), "10/10");
        ASSERT_EQ(h.recorder->alerts.size(), 1u);
        EXPECT_EQ(h.recorder->alerts[0], "The text must not be longer than 10 characters.");
        EXPECT_EQ(shownError(cell->errorLabel()), "") << "the count is shown, so no error line";
        ASSERT_TRUE(ui::deleteBackward(*view));
        EXPECT_EQ(view->text(), "abcdefghi");
        EXPECT_EQ(cell->countLabel()->text(), "9/10");
    }
    {
        TextCellHarness h(multiLineFormat(10, true));
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        ASSERT_TRUE(cell->countLabel());
        EXPECT_TRUE(cell->countLabel()->isHidden());
        ASSERT_TRUE(ui::typeText(*cell->textView(), "abcdefghijk"));
        EXPECT_EQ(cell->textView()->text(), "abcdefghij");
        EXPECT_TRUE(h.recorder->alerts.empty());
        // The expected text is cut from the localized string at its first colon, so the check does
        // not depend on the wording. If there were no colon, find would return npos and substr
        // would keep the whole string.
        EXPECT_EQ(shownError(cell->errorLabel()),
                  " " + pollaris::PLQLocalizedString("MAX_WORD_COUNT_ERROR")
                            .substr(0, pollaris::PLQLocalizedString("MAX_WORD_COUNT_ERROR").find(':')))
            << "after the symbol";
        // One character has to go first: at ten of ten the "z" would be refused like the "k". From
        // nine it fits, and an accepted character is what must clear the error.
        ASSERT_TRUE(ui::deleteBackward(*cell->textView()));
        ASSERT_TRUE(ui::typeText(*cell->textView(), "z"));
        EXPECT_EQ(cell->textView()->text(), "abcdefghiz");
        EXPECT_EQ(shownError(cell->errorLabel()), "") << "typing within bounds clears the error";
    }
}

// The view holds "ab\ncd", five characters, but the count says 4 because the line break is left
// out. A paste of seven would give 4 + 7 = 11 and is refused as a whole, not cut to fit; a paste
// of six gives exactly 10 and goes in.
TEST(PLQSurveyAnswerCellForText, LineBreaksDoNotCountAndAPastePastTheLimitIsRefusedWhole) {
    TextCellHarness h(multiLineFormat(10));
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
    auto view = cell->textView();
    ASSERT_TRUE(ui::typeText(*view, "ab"));
    ASSERT_TRUE(ui::pressReturn(*view));
    ASSERT_TRUE(ui::typeText(*view, "cd"));
    EXPECT_EQ(view->text(), "ab\ncd");
    EXPECT_EQ(cell->countLabel()->text(), "4/10");
    ASSERT_TRUE(ui::paste(*view, "efghijk"));
    EXPECT_EQ(view->text(), "ab\ncd") << "seven more would make eleven";
    EXPECT_EQ(h.recorder->alerts.size(), 1u);
    ASSERT_TRUE(ui::paste(*view, "efghij"));
    EXPECT_EQ(view->text(), "ab\ncdefghij");
    EXPECT_EQ(cell->countLabel()->text(), "10/10");
}

// With a session the placeholder is replaced, and without one the braces stay in the text as
// written. Either way the default becomes the answer and is reported without any typing.
TEST(PLQSurveyAnswerCellForText, ADefaultTextIsResolvedThroughTheSessionAndReported) {
    struct Case {
        const char* name;
        std::optional<std::string> defaultText;
        bool session;
        // Empty means that the cell must report nothing, which is stricter than reporting an empty
        // text.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"placeholder with a session", "Hello {user.name}", true, "Hello Ann"},
        {"placeholder without a session", "Hello {user.name}", false, "Hello {user.name}"},
        {"no default, with a session", std::nullopt, true, std::nullopt},
        {"no default, without a session", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto format = multiLineFormat(0);
        format->defaultTextAnswer = c.defaultText;
        // The default has to be on the format by now, since the cell picks it up while it is being
        // made and no input follows.
        TextCellHarness h(format, c.session ? textCellSession() : nullptr);
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        if (c.expected) {
            ASSERT_FALSE(h.recorder->answers.empty());
            EXPECT_EQ(textOf(h.recorder->answers.back()), *c.expected);
            EXPECT_EQ(textOf(cell->answer()), *c.expected);
            EXPECT_EQ(cell->textView()->text(), *c.expected);
        } else {
            EXPECT_TRUE(h.recorder->answers.empty());
            // With no default the answer stays a null pointer; the null answer appears once the
            // user has cleared something.
            EXPECT_FALSE(cell->answer());
            EXPECT_EQ(cell->textView()->text(), "");
        }
    }
}

// The cell starts with "note", so the count begins at 4/10 and the clear button has something to
// remove. The report must be the null answer itself, because an empty string or a null pointer
// would look the same through textOf.
TEST(PLQSurveyAnswerCellForText, ClearingReportsTheNullAnswerAndResetsTheCount) {
    TextCellHarness h(multiLineFormat(10));
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>(fnd::makeString("note"));
    EXPECT_EQ(cell->textView()->text(), "note");
    EXPECT_EQ(cell->countLabel()->text(), "4/10");
    ASSERT_TRUE(cell->clearButton());
    EXPECT_EQ(cell->clearButton()->title(ui::ControlState::normal), pollaris::PLQLocalizedString("BUTTON_CLEAR"));
    cell->clearButton()->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(cell->textView()->text(), "");
    EXPECT_TRUE(isNullAnswer(h.recorder->answers.back()));
    EXPECT_EQ(cell->countLabel()->text(), "0/10");
}

// Typing "12a" breaks the digits-only pattern, yet the text stays in the view and it is
// shouldContinue that returns false. There is one alert in total after typing and continuing.
// Deleting the "a" leaves "12", which matches, so the same call then lets the user go on.
TEST(PLQSurveyAnswerCellForText, ContinuingWithAnInvalidTextAsksForAnAlert) {
    auto format = multiLineFormat(0);
    format->validationRegularExpression = *fnd::RegularExpression::create("^[0-9]+$");
    format->invalidMessage = "Digits only";
    TextCellHarness h(format);
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
    ASSERT_TRUE(ui::typeText(*cell->textView(), "12a"));
    EXPECT_FALSE(cell->shouldContinue());
    ASSERT_EQ(h.recorder->alerts.size(), 1u);
    EXPECT_EQ(h.recorder->alerts[0], "Digits only");
    ASSERT_TRUE(ui::deleteBackward(*cell->textView()));
    EXPECT_TRUE(cell->shouldContinue());
}

// Goes through three arrangements of the lowest part of the cell: neither count nor clear button,
// a count that exists but is hidden, and both shown. The text view or the row below it must not
// touch the cell's bottom edge.
TEST(PLQSurveyAnswerCellForText, LeavesRoomUnderItsBottomView) {
    {
        TextCellHarness h(multiLineFormat(0, false, true));
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        // The count was not asked to be hidden here; it is absent because the maximum is 0.
        EXPECT_FALSE(cell->countLabel());
        EXPECT_FALSE(cell->clearButton());
        EXPECT_GE(cell->frame().height() - cell->textView()->frame().maxY(), 5);
        EXPECT_GE(cell->textView()->frame().height(), 140);
        EXPECT_EQ(cell->textView()->frame().minY(), 8);
    }
    {
        TextCellHarness h(multiLineFormat(10, true, true));
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        EXPECT_DOUBLE_EQ(cell->bottomSeparator()->frame().minY(), cell->textView()->frame().maxY() + 8);
        // The tolerance takes up floating-point rounding in the sums of frame edges.
        EXPECT_NEAR(cell->frame().height() - cell->bottomSeparator()->frame().maxY(), 41, 1e-9);
    }
    {
        TextCellHarness h(multiLineFormat(10));
        auto cell = h.make<pollaris::PLQSurveyAnswerCellForText>();
        double separatorBottom = cell->bottomSeparator()->frame().maxY();
        EXPECT_DOUBLE_EQ(cell->countLabel()->frame().minY(), separatorBottom + 16);
        EXPECT_DOUBLE_EQ(cell->clearButton()->frame().minY(), separatorBottom + 16);
        EXPECT_DOUBLE_EQ(cell->clearButton()->frame().maxX(), cell->textView()->frame().maxX());
        EXPECT_GE(cell->frame().height() - cell->clearButton()->frame().maxY(), 5);
    }
}

TEST(PLQSurveyAnswerCellForText, RendersWithItsCountAsTheReference) {
    viewstest::ContentSizeRestorer restore;
    viewstest::PageWindow page(260, 390);
    TextCellHarness h(multiLineFormat(100));
    h.step->placeholder = "Tell us more";
    // The cell is made by hand because make() would put it into the harness's own window. Here it
    // belongs in the page window, 20 points in from the top and sides, and the harness supplies
    // just the step and the recorder.
    auto cell = pollaris::PLQSurveyAnswerCellForText::create(ui::TableViewCellStyle::defaultStyle, "", h.step,
                                                             fnd::makeString("The queue was short and the staff\n"
                                                                             "were friendly."),
                                                             h.recorder);
    cell->setTranslatesAutoresizingMaskIntoConstraints(false);
    page.window->addSubview(cell);
    ui::LayoutConstraint::activate({cell->topAnchor().constraintEqualTo(page.window->topAnchor(), 20),
                                    cell->leftAnchor().constraintEqualTo(page.window->leftAnchor(), 20),
                                    cell->rightAnchor().constraintEqualTo(page.window->rightAnchor(), -20)});
    page.settle();
    viewstest::expectMatchesLightAndDarkReferences(*page.window, "text-answer-cell");
}

// The answer follows each keystroke but the error waits. "ab1" fails the letter pattern, so the
// answer is already the null answer while typing, and the message appears when the field gives up
// first responder.
TEST(PLQSurveyAnswerCellForTextField, AnInvalidTextLeavesTheAnswerEmptyUntilEditingEnds) {
    TextCellHarness h(letterFormat());
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForTextField>();
    auto field = cell->textField();
    EXPECT_EQ(field->placeholder(), pollaris::PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"));
    ASSERT_TRUE(ui::typeText(*field, "ab1"));
    EXPECT_TRUE(isNullAnswer(cell->answer()));
    EXPECT_EQ(shownError(cell->errorLabel()), "") << "no error while typing";
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(shownError(cell->errorLabel()), " Letters only") << "the message up to its colon";
    EXPECT_TRUE(isNullAnswer(cell->answer()));

    // One correction is enough: "ab" matches again, so the answer returns and the error goes
    // without editing having to end a second time.
    ASSERT_TRUE(ui::deleteBackward(*field));
    EXPECT_EQ(textOf(cell->answer()), "ab");
    EXPECT_EQ(shownError(cell->errorLabel()), "");
}

// The order matters: "  abc  " fails the pattern because of its spaces, while the trimmed "abc"
// passes. Checking before trimming would leave an error and the null answer for a text that is
// fine.
TEST(PLQSurveyAnswerCellForTextField, EndingEditingTrimsTheTextBeforeCheckingIt) {
    TextCellHarness h(letterFormat());
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForTextField>();
    auto field = cell->textField();
    ASSERT_TRUE(ui::typeText(*field, "  abc  "));
    EXPECT_TRUE(isNullAnswer(cell->answer())) << "spaces do not match";
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(textOf(cell->answer()), "abc");
    EXPECT_EQ(shownError(cell->errorLabel()), "");
}

TEST(PLQSurveyAnswerCellForTextField, ContinuingWithAnInvalidTextShowsTheErrorLineAndNoAlert) {
    TextCellHarness h(letterFormat());
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForTextField>();
    ASSERT_TRUE(ui::typeText(*cell->textField(), "A1"));
    // Taken before the error appears, so that the growth of the label can be measured afterwards.
    double before = cell->errorLabel()->frame().height();
    EXPECT_FALSE(cell->shouldContinue());
    EXPECT_EQ(shownError(cell->errorLabel()), " Letters only");
    EXPECT_TRUE(h.recorder->alerts.empty());
    // The error text changes the label's height, and the new frames can be relied on after a
    // layout pass.
    h.window->layoutIfNeeded();
    EXPECT_GT(cell->errorLabel()->frame().height(), before);
    EXPECT_DOUBLE_EQ(cell->frame().height(), cell->errorLabel()->frame().maxY() + 10);
    // The error label starts 4 points above the field's bottom edge, so the two frames overlap
    // slightly.
    EXPECT_DOUBLE_EQ(cell->errorLabel()->frame().minY(), cell->textField()->frame().maxY() - 4);
}

// Unlike the multi-line cell, this one shows and reports the braces as written even though the
// session knows the name. The text does not match the letter pattern either, and is still reported
// as the answer.
TEST(PLQSurveyAnswerCellForTextField, ADefaultWithAPlaceholderShowsUnresolved) {
    auto format = letterFormat();
    format->defaultTextAnswer = "{user.name}";
    format->placeholder = "Your name";
    TextCellHarness h(format, textCellSession());
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForTextField>();
    EXPECT_EQ(cell->textField()->text(), "{user.name}");
    ASSERT_FALSE(h.recorder->answers.empty());
    EXPECT_EQ(textOf(h.recorder->answers.back()), "{user.name}");
    EXPECT_EQ(cell->textField()->placeholder(), "Your name");
}

TEST(PLQSurveyAnswerCellForTextField, TheMaximumLengthRefusesLongerTextWithTheFormatsMessage) {
    auto format = PLQTextAnswerFormat::create(3);
    TextCellHarness h(format);
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForTextField>();
    ASSERT_TRUE(ui::typeText(*cell->textField(), "abcd"));
    EXPECT_EQ(cell->textField()->text(), "abc");
    EXPECT_EQ(textOf(cell->answer()), "abc");
    // The message has no colon, so the error line shows it in full. The limit of 3 in it comes
    // from the format.
    EXPECT_EQ(shownError(cell->errorLabel()), " The text must not be longer than 3 characters.");
}

namespace {

// Currency cells read their amounts in the format's own locale; the process locale is pinned for the numeric base.
struct CurrencyCellLocale {
    CurrencyCellLocale() { fnd::Locale::setCurrent(fnd::Locale("en_US")); }
    // Runs also when a failed ASSERT leaves the test early, so the pinned locale does not reach
    // later tests. Declare the guard before the harness, so that the format and cell are made
    // under it.
    ~CurrencyCellLocale() { fnd::Locale::setCurrent(std::nullopt); }
};

} // namespace

// The cell reports a zero as soon as it is made, so the question counts as answered before any
// typing.
TEST(PLQSurveyAnswerCellForCurrency, IsAnsweredWithZeroAtOnceAndReadsTypedAmounts) {
    CurrencyCellLocale locale;
    TextCellHarness h(pollaris::PLQCurrencyAnswerFormat::create("en_US", "USD"));
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForCurrency>();
    ASSERT_FALSE(h.recorder->answers.empty());
    auto zero = std::dynamic_pointer_cast<fnd::Number>(h.recorder->answers.front());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->doubleValue(), 0);
    EXPECT_EQ(cell->textField()->text(), "$0.00");
    EXPECT_EQ(cell->textField()->delegate(), cell->currencyTextFieldDelegate());

    // The last two digits typed are the cents: 1234 reads as $12.34, not as $1,234.00.
    ASSERT_TRUE(ui::typeText(*cell->textField(), "1234"));
    EXPECT_EQ(cell->textField()->text(), "$12.34") << "formatted as typed";
    // Next reads the answer while the field may still be editing: it follows every keystroke.
    auto typing = std::dynamic_pointer_cast<fnd::Number>(cell->answer());
    ASSERT_TRUE(typing);
    EXPECT_DOUBLE_EQ(typing->doubleValue(), 12.34);
    EXPECT_TRUE(fnd::isEqual(h.recorder->answers.back(), cell->answer())) << "and the screen is told";
    // Ending editing reads the text again, and the amount must come out the same as during typing.
    ASSERT_TRUE(cell->textField()->resignFirstResponder());
    auto typed = std::dynamic_pointer_cast<fnd::Number>(cell->answer());
    ASSERT_TRUE(typed);
    EXPECT_DOUBLE_EQ(typed->doubleValue(), 12.34);
}

TEST(PLQSurveyAnswerCellForCurrency, AnEmptyOrUnreadableTextIsTheNullAnswer) {
    CurrencyCellLocale locale;
    TextCellHarness h(pollaris::PLQCurrencyAnswerFormat::create("en_US", "USD"));
    auto cell = h.make<pollaris::PLQSurveyAnswerCellForCurrency>(fnd::Number::floating(5));
    EXPECT_EQ(cell->textField()->text(), "$5.00");
    // Setting the text from code does not stand in for a keystroke, so the test sends
    // editingChanged itself to make the cell read the field.
    cell->textField()->setText("");
    cell->textField()->sendActions(ui::ControlEvents::editingChanged);
    EXPECT_TRUE(isNullAnswer(cell->answer()));

    cell->textField()->setText("lots");
    // The placeholder is wiped so that finding it again below shows that the field was set up
    // anew.
    cell->textField()->setPlaceholder(std::nullopt);
    cell->textField()->sendActions(ui::ControlEvents::editingChanged);
    EXPECT_TRUE(isNullAnswer(cell->answer()));
    EXPECT_TRUE(isNullAnswer(h.recorder->answers.back()));
    EXPECT_EQ(cell->textFieldView()->textField()->managedPlaceholder(),
              pollaris::PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"))
        << "the field is drawn again from the answer";
}
