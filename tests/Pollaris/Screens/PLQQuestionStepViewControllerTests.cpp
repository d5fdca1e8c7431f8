/*
 * Runs survey question steps in a test window and checks what the question screen does with
 * answers: what it starts with, which footer button it offers, what result it hands on, how it
 * restores saved state and how its cards look. Many tests start a small workflow from JSON
 * fixtures, act on rows, fields and buttons, let the layout settle and then read the screen;
 * others make the screen straight from one step. Later tests put the screens on a small phone, in
 * a tablet column and in a tab, and touch don't-know buttons and learn-more links.
 */
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Common/Screens/PLQFormStepViewController.h"
#include "Pollaris/Common/Screens/PLQInstructionStepViewController.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForLocation.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForPicker.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForCurrency.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForTextField.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/DateComponents.h"
#include "foundation/Locale.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/TimeZone.h"
#include "ui/DatePicker.h"
#include "ui/Device.h"
#include "ui/KeyboardNotifications.h"
#include "ui/NavigationController.h"
#include "ui/StateRestorationCoder.h"
#include "ui/TabBarController.h"
#include "ui/TouchDelivery.h"
#include "ui/TypingSimulation.h"

#include "ui/PickerView.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

using QuestionScreen = pollaris::PLQQuestionStepViewController;

// Question steps of the fixtures running in the harness as workflows, read in en_US and GMT.
struct QuestionScreenTest : ::testing::Test {
    screenstest::StepScreenHarness h;

    // Locale and zone are process-wide, so they are set before a test body starts its workflow.
    // The destructor clears them even when a failed ASSERT has ended the body early.
    QuestionScreenTest() {
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    }
    ~QuestionScreenTest() override {
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
    }

    // A workflow of the step fixtures, in order.
    std::shared_ptr<QuestionScreen> start(std::initializer_list<std::string> fixtures) {
        // Wraps the fixtures in a workflow and returns its first screen already laid out, so rows
        // and frames can be read at once. The checks are EXPECT because ASSERT cannot stand in a
        // function that returns a value; the result may therefore be null, and callers assert it
        // before use. A second call in one test starts a new workflow in the same harness.
        fnd::Json workflow = {{"id", "61"}, {"identifier", "questions"}, {"name", "Questions"}};
        workflow["steps"] = fnd::Json::array();
        for (const auto& name : fixtures) {
            workflow["steps"].push_back(screenstest::readFixture(name));
        }
        EXPECT_TRUE(h.start(workflow.dump()));
        h.window->layoutIfNeeded();
        auto screen = h.top<QuestionScreen>();
        EXPECT_TRUE(screen) << "a question step shows the question screen";
        return screen;
    }
    // The inner braces choose the list overload; without them this function would call itself
    // without end.
    std::shared_ptr<QuestionScreen> start(const std::string& fixture) { return start({fixture}); }
    // Layout runs last, so that changes made while the harness settles are laid out too before a
    // test reads frames.
    void settle() {
        h.settle();
        h.window->layoutIfNeeded();
    }
    // Reads the button in the footer and not the screen's own flag, so a check also proves that
    // the state reached the button.
    static bool continueEnabled(const std::shared_ptr<QuestionScreen>& screen) {
        return screen->navigationFooterView()->continueButton()->isEnabled();
    }
    // Null when the screen has no answer cell. Callers dereference the result at once, so they use
    // it on text questions.
    static std::shared_ptr<ui::TextField> field(const std::shared_ptr<QuestionScreen>& screen) {
        return screen->answerCell() ? screen->answerCell()->textField() : nullptr;
    }
};

using PLQQuestionStepViewController = QuestionScreenTest;

// Two kinds of choice question start unanswered in different ways. Multiple choice holds an empty
// array, which still yields one question result without choices; single choice holds null, which
// yields no question results. hasAnswer() has to count the empty array as no answer, or continue
// would be enabled with nothing chosen.
TEST_F(PLQQuestionStepViewController, NewChoiceQuestionsStartWithoutAnswer) {
    auto checks = start("question-multiple-choice");
    ASSERT_TRUE(checks);
    ASSERT_TRUE(checks->tableView()) << "choice rows";
    auto array = std::dynamic_pointer_cast<fnd::Array>(checks->answer());
    ASSERT_TRUE(array) << "an empty array stands for no choice";
    EXPECT_EQ(array->count(), 0u);
    EXPECT_FALSE(checks->hasAnswer());
    EXPECT_FALSE(continueEnabled(checks));
    auto result = checks->result();
    ASSERT_EQ(result->results().size(), 1u);
    auto choice = std::dynamic_pointer_cast<pollaris::PLQChoiceQuestionResult>(result->results()[0]);
    ASSERT_TRUE(choice);
    auto choices = std::dynamic_pointer_cast<fnd::Array>(choice->choiceAnswers);
    EXPECT_TRUE(!choices || choices->count() == 0u);

    auto berth = pollaris::PLQStepViewController::make<QuestionScreen>(h.step("question-single-choice"));
    EXPECT_FALSE(berth->answer());
    EXPECT_TRUE(berth->result()->results().empty());
}

// An earlier question result without an answer is kept apart from having no earlier result: the
// screen then holds the null value, not a null pointer, and continue stays disabled. With a text
// in the earlier result, that text is the answer and continue is enabled from the start.
TEST_F(PLQQuestionStepViewController, AnEarlierResultWithoutAnswerGivesTheNullValue) {
    auto step = h.step("question-text-field");
    ASSERT_TRUE(step);
    auto earlier = pollaris::PLQStepResult::create(step->identifier(), {});
    earlier->setResults({pollaris::PLQTextQuestionResult::create("vessel")});
    auto screen = pollaris::PLQStepViewController::make<QuestionScreen>(step, earlier);
    EXPECT_EQ(screen->answer(), pollaris::PLQNullAnswerValue());
    EXPECT_EQ(screen->originalAnswer(), pollaris::PLQNullAnswerValue());
    EXPECT_FALSE(screen->continueButtonEnabled());

    auto answered = pollaris::PLQTextQuestionResult::create("vessel");
    answered->textAnswer = fnd::makeString("PBXQ");
    earlier->setResults({answered});
    auto again = pollaris::PLQStepViewController::make<QuestionScreen>(step, earlier);
    EXPECT_TRUE(fnd::isEqual(again->answer(), fnd::makeString("PBXQ")));
    EXPECT_TRUE(again->continueButtonEnabled());
}

// The last step already carries the Done item on arrival, before any text. Deleting the typed text
// swaps in the ordinary continue item and disables it, and typing again brings Done back. The
// first question is there to show that a step with another one after it keeps the continue item.
TEST_F(PLQQuestionStepViewController, ARequiredLastQuestionShowsDoneOnlyWhileAnswered) {
    auto screen = start({"question-text", "question-text-field"});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->continueButtonItem(), screen->internalContinueButtonItem()) << "not the last step";
    ASSERT_TRUE(h.tapSkip());
    auto last = h.top<QuestionScreen>();
    ASSERT_TRUE(last);
    ASSERT_NE(last, screen);
    EXPECT_EQ(last->continueButtonItem(), last->internalDoneButtonItem());
    ASSERT_TRUE(h.typeText(*field(last), "PBXQ"));
    EXPECT_EQ(last->continueButtonItem(), last->internalDoneButtonItem());
    EXPECT_TRUE(continueEnabled(last));
    // Four deletions match the four letters of PBXQ, so the field ends up empty and the question
    // unanswered.
    ASSERT_TRUE(ui::deleteBackward(*field(last), 4));
    settle();
    EXPECT_EQ(last->continueButtonItem(), last->internalContinueButtonItem()) << "cleared: Next";
    EXPECT_FALSE(continueEnabled(last));
    ASSERT_TRUE(h.typeText(*field(last), "PBXQ"));
    EXPECT_EQ(last->continueButtonItem(), last->internalDoneButtonItem());
    EXPECT_TRUE(last->hasChangedAnswer());
}

// While a skip item exists, continue waits for an answer. Once the skip item is taken away,
// continue is the way past an unanswered optional question, so it has to be enabled.
TEST_F(PLQQuestionStepViewController, AnOptionalQuestionSkipsWithTheNullAnswer) {
    auto screen = start({"question-text", "question-number"});
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->navigationFooterView()->skipButton()->isEnabled());
    EXPECT_FALSE(continueEnabled(screen)) << "a skip item is there";
    screen->setSkipButtonItem(nullptr);
    EXPECT_TRUE(continueEnabled(screen)) << "without a skip item continue goes on unanswered";
    // The skip item must be back before tapSkip below, which needs its button.
    screen->setSkipButtonItem(screen->internalSkipButtonItem());

    ASSERT_TRUE(h.tapSkip());
    ASSERT_NE(h.top<QuestionScreen>(), screen) << "skipped forward";
    EXPECT_EQ(screen->answer(), pollaris::PLQNullAnswerValue());
    // The test still holds the screen after the workflow has moved on. Skipping leaves one
    // question result without an answer, unlike an untouched single-choice question, whose result
    // list is empty.
    auto result = screen->result();
    ASSERT_EQ(result->results().size(), 1u);
    auto text = std::dynamic_pointer_cast<pollaris::PLQTextQuestionResult>(result->results()[0]);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->answer()) << "the null answer value is no answer";
}

TEST_F(PLQQuestionStepViewController, OnlyTheFirstSingleChoiceTapScrollsTheFooterButtonsIntoView) {
    // A page that fits already shows its buttons: the tap leaves the header where it is, clear of the bar.
    auto short_ = start("question-single-choice");
    ASSERT_TRUE(short_);
    ASSERT_TRUE(short_->tableView()->tableFooterView()) << "the footer scrolls after the rows";
    ASSERT_TRUE(h.tapRow(1));
    EXPECT_EQ(short_->tableView()->contentOffset().y, 0) << "nothing to bring into view";
    EXPECT_TRUE(fnd::isEqual(short_->answer(), fnd::Array::of({fnd::makeString("south")})));

    // Sixteen more rows push the footer, which scrolls with the table, below the visible part, so
    // the first tap has something to bring into view.
    fnd::Json many = screenstest::readFixture("question-single-choice");
    for (int i = 0; i < 16; ++i) {
        many["answerFormat"]["textChoices"].push_back(
            {{"_class", "PLQTextChoice"}, {"text", "Quay " + std::to_string(i)}, {"value", i}});
    }
    fnd::Json workflow = {{"id", "61"}, {"identifier", "questions"}, {"name", "Questions"}};
    workflow["steps"] = {many};
    ASSERT_TRUE(h.start(workflow.dump()));
    h.window->layoutIfNeeded();
    auto screen = h.top<QuestionScreen>();
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    // The reuse identifier ends in the row number, such as PLQQuestionStepViewController0 for the
    // first row, so a cell set aside by one row is not handed to another.
    for (long row = 0; row < 3; ++row) {
        auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), "PLQQuestionStepViewController" + std::to_string(row));
    }
    auto continueButton = screen->navigationFooterView()->continueButton();
    // Gives the button's lower edge in the table's content coordinates, which scrolling does not
    // change. The edge is in view while it is no greater than the offset plus the table's height:
    // with an offset of 200 and a height of 700, up to 900.
    auto buttonBottom = [&] { return continueButton->convertTo(continueButton->bounds(), table).maxY(); };
    ASSERT_GT(buttonBottom(), table->bounds().height()) << "below the visible part at first";
    ASSERT_TRUE(h.tapRow(1));
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_LE(buttonBottom(), table->contentOffset().y + table->bounds().height()) << "the buttons came into view";
    EXPECT_TRUE(fnd::isEqual(screen->answer(), fnd::Array::of({fnd::makeString("south")})));
    EXPECT_TRUE(screen->hasChangedAnswer());
    EXPECT_TRUE(continueEnabled(screen));

    // Back at the top, an offset of 0 after the next tap means that this tap did not scroll. An
    // answer exists by now, so the page has to stay put while the user changes it.
    table->setContentOffset({0, 0});
    ASSERT_TRUE(h.tapRow(0));
    EXPECT_EQ(table->contentOffset().y, 0) << "answered: no scroll";
    EXPECT_TRUE(fnd::isEqual(screen->answer(), fnd::Array::of({fnd::makeString("north")})));
}

// The zone belongs to the moment of saving: the answer is saved in Tokyo and its result is read in
// New York, yet the result must still name Tokyo. A result that looked up the system zone when
// asked would name New York. The fixture's destructor removes the last override.
TEST_F(PLQQuestionStepViewController, ResultsCarryTheFormatsCalendarTheSavedZoneAndUnit) {
    auto arrived = start("question-date");
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForPicker>(arrived->answerCell()));
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier("Asia/Tokyo"));
    arrived->saveAnswer(fnd::Boxed<fnd::Date>::make(fnd::Date(5000000)));
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier("America/New_York"));
    auto dated = std::dynamic_pointer_cast<pollaris::PLQDateQuestionResult>(arrived->result()->results().at(0));
    ASSERT_TRUE(dated);
    auto zone = std::dynamic_pointer_cast<fnd::Boxed<fnd::TimeZone>>(dated->timeZone);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->value().identifier(), "Asia/Tokyo") << "the zone of the moment of answering";
    auto calendar = std::dynamic_pointer_cast<fnd::Boxed<fnd::Calendar>>(dated->calendar);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->value().identifier(), "gregorian");

    // The number is saved without a unit, and the result adds "m" from the step. No workflow is
    // needed for this, so the screen is made from the step alone.
    auto step = h.step("question-number");
    auto draught = pollaris::PLQStepViewController::make<QuestionScreen>(step);
    draught->saveAnswer(fnd::Number::floating(4.5));
    auto numeric = std::dynamic_pointer_cast<pollaris::PLQNumericQuestionResult>(draught->result()->results().at(0));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->unit, "m");
}

// Unlike the choice questions, a currency question counts as answered as soon as it is shown: zero
// is stored as a changed answer and continue is enabled, with no tap or typing.
TEST_F(PLQQuestionStepViewController, ACurrencyQuestionIsAnsweredWithZeroAtOnce) {
    auto fee = start("question-currency");
    ASSERT_TRUE(fee);
    ASSERT_TRUE(std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForCurrency>(fee->answerCell()));
    auto zero = std::dynamic_pointer_cast<fnd::Number>(fee->answer());
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->doubleValue(), 0);
    EXPECT_TRUE(fee->hasChangedAnswer());
    EXPECT_TRUE(continueEnabled(fee));
}

// One text question takes all eight kinds of answer in turn, although it asks for text, among them
// the null value and don't know. Each is written to bytes and read back through a second coder, as
// it would be after a restart of the app.
TEST_F(PLQQuestionStepViewController, RestorationBringsEveryKindOfAnswerBack) {
    fnd::DateComponents components;
    components.hour = 7;
    components.minute = 30;
    const fnd::Id answers[] = {
        fnd::Number::floating(2.5),
        fnd::makeString("PBXQ"),
        fnd::Boxed<fnd::Date>::make(fnd::Date(5000000)),
        fnd::Boxed<fnd::DateComponents>::make(components),
        fnd::Array::of({fnd::makeString("north")}),
        pollaris::PLQLocation::create({52.1, 4.3}, std::nullopt, std::string("Quay 3"), std::nullopt),
        pollaris::PLQNullAnswerValue(),
        pollaris::PLQDontKnowAnswer::answer(),
    };
    auto screen = start("question-text-field");
    ASSERT_TRUE(screen);
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer->description());
        screen->setAnswer(answer);
        screen->setOriginalAnswer(answer);
        screen->setHasChangedAnswer(true);
        ui::StateRestorationCoder coder;
        screen->encodeRestorableState(coder);
        auto data = coder.data();
        ASSERT_TRUE(data.has_value());
        auto read = ui::StateRestorationCoder::fromData(*data);
        ASSERT_TRUE(read.has_value());

        // All three values are wiped between writing and reading. Otherwise the old ones would
        // still be there, and a decode that did nothing would pass.
        screen->setAnswer(nullptr);
        screen->setOriginalAnswer(nullptr);
        screen->setHasChangedAnswer(false);
        screen->decodeRestorableState(*read);
        EXPECT_TRUE(fnd::isEqual(screen->answer(), answer));
        EXPECT_TRUE(fnd::isEqual(screen->originalAnswer(), answer));
        EXPECT_TRUE(screen->hasChangedAnswer());
        EXPECT_TRUE(fnd::isEqual(screen->answerCell()->answer(), answer)) << "pushed into the cell";
    }
    // The same coder is read right after writing, without the detour through bytes. This time the
    // check looks at the text in the field itself, beyond the answer the cell holds.
    screen->setAnswer(fnd::makeString("PBXQ"));
    ui::StateRestorationCoder coder;
    screen->encodeRestorableState(coder);
    screen->decodeRestorableState(coder);
    EXPECT_EQ(field(screen)->text(), "PBXQ");
}

// The place's name is inset as the texts of other cards (a text answer's field), not on the card's edge.
TEST_F(PLQQuestionStepViewController, ALocationAnswerIsInsetAsOtherCardsTexts) {
    auto screen = start("question-location");
    ASSERT_TRUE(screen);
    auto cell = std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForLocation>(screen->answerCell());
    ASSERT_TRUE(cell);
    // The place comes with a region and a postal address as well, and the field must still show
    // its name.
    cell->setAnswer(pollaris::PLQLocation::create({52.1, 4.3}, fnd::CircularRegion{{52.1, 4.3}, 50, ""}, "North quay",
                                                  fnd::PostalAddress{.city = "Den Helder", .country = "Netherlands"}));
    settle();
    const auto& text = cell->selectionView()->textField();
    EXPECT_EQ(text->text(), "North quay");
    // In the cell's own coordinates the field's left edge is its inset, so it can be compared with
    // the standard margin for this window.
    const auto frame = text->convertTo(text->bounds(), cell);
    EXPECT_DOUBLE_EQ(frame.minX(), pollaris::PLQStandardLeftMarginForTableViewCell(h.window)) << "20 points here";
    h.expectMatchesLightAndDarkReferences("question-location");
}

// A view that brings no constraints gives the layout no height to go by, so the screen takes the
// height from sizeThatFits, here 140, and adds one constraint for it. Priority 250 lets stronger
// constraints win.
TEST_F(PLQQuestionStepViewController, ACustomViewWithoutConstraintsGetsAWeakFittingHeight) {
    auto screen = start("question-text-field");
    ASSERT_TRUE(screen);
    struct Fixed : pollaris::PLQQuestionStepCustomView {
        ui::Size sizeThatFits(ui::Size size) const override { return {size.width, 140}; }
    };
    auto custom = std::make_shared<Fixed>();
    screen->setCustomQuestionView(custom);
    ASSERT_EQ(custom->constraints().size(), 1u);
    EXPECT_EQ(custom->constraints()[0]->constant(), 140);
    EXPECT_EQ(custom->constraints()[0]->priority(), ui::LayoutPriority(250));
    EXPECT_EQ(screen->questionView()->questionCustomView(), custom) << "in the place of the cell holder";

    // The height of 90 is active before the view is handed over, so the screen finds a constraint
    // and adds none: the count stays 1 and does not become 2.
    auto own = std::make_shared<Fixed>();
    auto height = own->heightAnchor().constraintEqualToConstant(90);
    height->setActive(true);
    screen->setCustomQuestionView(own);
    EXPECT_EQ(own->constraints().size(), 1u) << "its own constraints stay alone";

    // Handing the view over also connected its delegate to the screen. An answer from custom
    // content therefore ends up as the screen's answer and marks it as changed, as a typed one
    // does.
    own->delegate()->customQuestionStepViewDidChangeAnswer(*own, fnd::makeString("custom"));
    EXPECT_TRUE(fnd::isEqual(screen->answer(), fnd::makeString("custom")));
    EXPECT_TRUE(screen->hasChangedAnswer());
}

TEST_F(PLQQuestionStepViewController, AnOtherRowAboveTheKeyboardLeavesTheInsetsAlone) {
    auto screen = start("question-single-choice");
    ASSERT_TRUE(screen);
    auto other = std::dynamic_pointer_cast<pollaris::PLQChoiceOtherViewCell>(
        screen->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(other);
    // The screen is told directly that the row has focus, with no tap involved. It remembers this
    // cell as the one to keep clear of the keyboard until the matching resign call at the end,
    // after which there is none.
    screen->textChoiceOtherCellDidBecomeFirstResponder(*other);
    EXPECT_EQ(screen->currentFirstResponderCellForTableContainerView(*screen->tableContainer()), other);
    const double height = screen->view()->frame().height();
    // The two frames are the keyboard's before and after the move. It ends up 100 points tall at
    // the bottom of the screen, and the row does not reach down that far, so the table needs no
    // inset.
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {0, height, 390, 0},
                                    {0, height - 100, 390, 100});
    settle();
    EXPECT_EQ(screen->tableView()->contentInset(), ui::EdgeInsets{}) << "the row ends above the keyboard";

    // Now the keyboard's top is placed at the row's own top, so the whole row is covered. The
    // expected inset is the distance from the row's bottom to the view's bottom: a view of 844, a
    // row top of 300 and a row height of 60 give 844 - 300 - 60 = 484.
    const auto rowInView = screen->view()->convertFrom(other->frame(), other->superview());
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {0, height, 390, 0},
                                    {0, rowInView.minY(), 390, height - rowInView.minY()});
    settle();
    EXPECT_EQ(screen->tableView()->contentInset().bottom, height - rowInView.minY() - other->frame().height());
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willHide, {}, {0, height, 390, 0});
    settle();
    EXPECT_EQ(screen->tableView()->contentInset(), ui::EdgeInsets{});
    screen->textChoiceOtherCellDidResignFirstResponder(*other);
    EXPECT_FALSE(screen->currentFirstResponderCellForTableContainerView(*screen->tableContainer()));
}

// --- End to end

TEST_F(PLQQuestionStepViewController, ATypedAnswerAndATappedYesReachTheSession) {
    // Covers the whole way from input to stored value: typing, continuing, tapping a row and
    // finishing. The second screen must differ from the first, or the tap on row 0 would go to the
    // wrong question.
    auto screen = start({"question-text-field", "question-yes-no"});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(h.typeText(*field(screen), "PBXQ"));
    ASSERT_TRUE(h.tapContinue());
    auto damage = h.top<QuestionScreen>();
    ASSERT_TRUE(damage);
    ASSERT_NE(damage, screen);
    ASSERT_TRUE(damage->tableView()) << "yes and no are choice rows";
    ASSERT_TRUE(h.tapRow(0));
    ASSERT_TRUE(h.tapContinue());
    ASSERT_TRUE(h.finishReason().has_value());
    EXPECT_EQ(h.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);

    // The session files each answer under a name followed by ".answer". Row 0 of the second
    // question is Yes, which is stored as the text "true" and not as a boolean.
    EXPECT_EQ(h.session()->fetchValue("vessel.answer").as<std::string>(), "PBXQ");
    EXPECT_EQ(h.session()->fetchValue("damage.answer").as<std::string>(), "true");
}

// --- Looks

TEST_F(PLQQuestionStepViewController, ChoiceTextAndDateQuestionsRenderAsTheReferences) {
    auto berth = start("question-single-choice");
    ASSERT_TRUE(berth);
    ASSERT_TRUE(h.tapRow(1));
    settle();
    h.expectMatchesLightAndDarkReferences("question-single-choice");

    auto vessel = start("question-text-field");
    ASSERT_TRUE(vessel);
    // "pb" does not pass the format's check, so shouldContinue() refuses. It is called before the
    // comparison so that the pictures show the field after the refusal.
    ASSERT_TRUE(h.typeText(*field(vessel), "pb"));
    EXPECT_FALSE(vessel->shouldContinue()) << "an invalid call sign keeps the screen";
    settle();
    h.expectMatchesLightAndDarkReferences("question-text-field");

    auto arrived = start("question-date");
    ASSERT_TRUE(arrived);
    settle();
    h.expectMatchesLightAndDarkReferences("question-date");
}

// The wheel of a value question spans its card, and its rows sit centred on it, also after the relayouts of a
// change between light and dark.
TEST_F(PLQQuestionStepViewController, AValuePickerWheelSpansItsCardWithItsRowsCentred) {
    auto quay = start("question-value-picker");
    ASSERT_TRUE(quay);
    auto cell = std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForPicker>(quay->answerCell());
    ASSERT_TRUE(cell);
    auto wheel = std::dynamic_pointer_cast<ui::PickerView>(cell->picker()->pickerView());
    ASSERT_TRUE(wheel);
    // The row chosen here is the one that should stand in the middle of the wheel, which is why
    // the check below asks for the view of row 2.
    wheel->selectRowByUser(2, 0);
    settle();
    // Used twice, because the comparison between the calls switches light and dark and lays the
    // wheel out again, when a centred row could drift. A failed ASSERT inside leaves the lambda
    // alone, and the test goes on.
    auto expectCentred = [&] {
        EXPECT_EQ(wheel->frame().width(), cell->bounds().width());
        auto row = wheel->viewForRow(2, 0);
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->frame().midX(), wheel->bounds().midX());
        EXPECT_DOUBLE_EQ(row->frame().midY(), wheel->bounds().midY());
    };
    expectCentred();
    h.expectMatchesLightAndDarkReferences("question-value-picker");
    expectCentred();
}

// On a 320-point phone the date-and-time wheel is narrower than a wide phone's: it stays inside its card, every
// column (AM/PM the last) whole.
TEST(PLQDateAndTimeQuestionOnASmallPhone, TheWheelStaysInsideItsCard) {
    fnd::Locale::setCurrent(fnd::Locale("en_US"));
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    // The harness takes its window size from the options it is made with, so the size has to be
    // set first.
    testsupport::WorkflowHarness::Options options;
    options.windowSize = {320, 568};
    screenstest::StepScreenHarness h(options);
    fnd::Json step = screenstest::readFixture("question-date");
    // The fixture's style is overridden to get the wheel with date and time columns; the mode
    // check further down confirms that the change took effect.
    step["answerFormat"]["style"] = "dateTime";
    fnd::Json workflow = {{"id", "63"}, {"identifier", "arrival"}, {"name", "Arrival"}};
    workflow["steps"] = fnd::Json::array({step});
    ASSERT_TRUE(h.start(workflow.dump()));
    h.settle();
    h.window->layoutIfNeeded();
    auto screen = h.top<QuestionScreen>();
    ASSERT_TRUE(screen);
    auto cell = std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForPicker>(screen->answerCell());
    ASSERT_TRUE(cell);
    auto date = std::dynamic_pointer_cast<ui::DatePicker>(cell->picker()->pickerView());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->datePickerMode(), ui::DatePickerMode::dateAndTime);
    const auto card = cell->convertTo(cell->bounds(), nullptr);
    const auto wheel = date->convertTo(date->bounds(), nullptr);
    // Makes sure that the test has something to prove: the wheel's natural width exceeds the
    // card's, so the two edge checks that follow would fail if it kept that width.
    EXPECT_LT(card.width(), date->intrinsicContentSize().width) << "the card is the narrower";
    EXPECT_GE(wheel.minX(), card.minX());
    EXPECT_LE(wheel.maxX(), card.maxX());
    h.expectMatchesLightAndDarkReferences("question-date-time-320");
    // A plain TEST has no fixture to undo the overrides, so they are removed by hand.
    fnd::TimeZone::setSystemOverride(std::nullopt);
    fnd::Locale::setCurrent(std::nullopt);
}

// A card header with a tag, a question of several lines and a detail text, on a small phone and in a tablet's
// column: the three lie one under the other, each shown whole, inside the header.
TEST(PLQSurveyCardHeaderInAQuestion, TagTitleAndDetailFollowEachOtherUncut) {
    struct Size {
        const char* reference;
        ui::Size window;
        bool tablet;
    };
    for (const auto& size :
         {Size{"question-tagged-320", {320, 568}, false}, Size{"question-tagged-768", {768, 1024}, true}}) {
        SCOPED_TRACE(size.reference);
        // Declared before the harness, the idiom is in force when the screen is built and outlives
        // it, since locals are destroyed in reverse order.
        ui::ScopedDeviceIdiom idiom(size.tablet ? ui::UserInterfaceIdiom::pad : ui::UserInterfaceIdiom::phone);
        testsupport::WorkflowHarness::Options options;
        options.windowSize = size.window;
        options.besideSidebar = size.tablet;
        screenstest::StepScreenHarness h(options);
        fnd::Json workflow = {{"id", "62"}, {"identifier", "tagged"}, {"name", "Tagged"}};
        workflow["steps"] = fnd::Json::array({screenstest::readFixture("question-tagged")});
        ASSERT_TRUE(h.start(workflow.dump()));
        h.window->layoutIfNeeded();
        auto screen = h.top<QuestionScreen>();
        ASSERT_TRUE(screen);
        auto header = std::dynamic_pointer_cast<pollaris::PLQSurveyCardHeaderView>(screen->tableView()->headerView(0));
        ASSERT_TRUE(header) << "the question shows its card header";
        // Converting to null gives window coordinates, in which views with different parents can
        // be compared.
        auto inWindow = [](const std::shared_ptr<ui::View>& view) { return view->convertTo(view->bounds(), nullptr); };
        const auto tag = inWindow(header->tagLabel());
        const auto title = inWindow(header->titleLabel());
        const auto detail = inWindow(header->detailTextLabel());
        EXPECT_LE(tag.maxY(), title.minY()) << "the tag is not covered by the question";
        EXPECT_LE(title.maxY(), detail.minY());
        EXPECT_LE(detail.maxY(), inWindow(header).maxY());
        for (const auto& label : {header->titleLabel(), header->detailTextLabel()}) {
            // Asks how tall the text would be at its present width with ample height on offer; a
            // label lower than that cuts lines off. The half point allows for rounding: a need of
            // 60.3 passes with a height of 60.
            const double needed = label->sizeThatFits({label->bounds().width(), 10000}).height;
            EXPECT_GE(label->bounds().height() + 0.5, needed) << "cut: " << label->text().value_or("");
        }
        EXPECT_GE(tag.height() + 0.5, header->tagLabel()->intrinsicContentSize().height) << "the tag chip is whole";
        if (size.tablet) {
            continue; // the page itself is the tablet tour's to show
        }
        // The appearance is switched by hand because this case compares one picture at a time,
        // with names such as question-tagged-320-light.
        for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
            h.setInterfaceStyle(style);
            h.expectMatchesReference(screenstest::referenceDirectory(),
                                     std::string(size.reference) +
                                         (style == ui::UserInterfaceStyle::light ? "-light" : "-dark"));
        }
    }
}

// --- Inside a tab

// The skip button is wholly above the tab bar, and a tap at its centre (hit-tested from the window) skips.
TEST(PLQTableContainerViewInATab, SkipStaysAboveTheTabBarAndTakesATap) {
    fnd::Json manyChoices = screenstest::readFixture("question-single-choice");
    // A reference into the JSON, so the rows pushed below land in manyChoices itself. They make
    // the page longer than the window, and its footer has to be scrolled to.
    auto& choices = manyChoices["answerFormat"]["textChoices"];
    for (int i = 0; i < 16; ++i) {
        choices.push_back({{"_class", "PLQTextChoice"}, {"text", "Quay " + std::to_string(i)}, {"value", i}});
    }
    fnd::Json form = screenstest::readFixture("form")["steps"][0];
    struct Case {
        const char* name;
        fnd::Json step;
    };
    for (const auto& c : {Case{"short choice rows", screenstest::readFixture("question-single-choice")},
                          Case{"long choice rows, scrolled to the end", manyChoices}, Case{"form", form}}) {
        SCOPED_TRACE(c.name);
        screenstest::StepScreenHarness h;
        fnd::Json workflow = {{"id", "62"}, {"identifier", "tabbed"}, {"name", "Tabbed"}};
        // The second step gives skipping somewhere to go; its identifier is the "notes" checked at
        // the end.
        workflow["steps"] = {c.step, screenstest::readFixture("question-text")};
        // Built without start(), because the runner has to sit in the tab bar before it is shown.
        auto built = h.build(workflow.dump());
        ASSERT_TRUE(built);
        // The runner as the one tab of a tab-bar app.
        h.runner = h.makeRunner(built);
        h.runner->setTabBarItem(std::make_shared<ui::TabBarItem>("Tabbed", nullptr));
        auto tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({h.runner});
        h.showRoot(tabs);
        h.settle();
        h.window->layoutIfNeeded();
        auto screen = h.top<pollaris::PLQStepViewController>();
        ASSERT_TRUE(screen);
        // The step may show either of two screen classes, so both casts are tried and the table
        // comes from the one that succeeds. If neither does, the null table ends the test.
        auto question = std::dynamic_pointer_cast<QuestionScreen>(screen);
        auto formScreen = std::dynamic_pointer_cast<pollaris::PLQFormStepViewController>(screen);
        auto table = question ? question->tableView() : formScreen ? formScreen->tableView() : nullptr;
        ASSERT_TRUE(table);
        // The offset at which the end of the content meets the visible bottom: content of 1200, a
        // bottom inset of 80 and a height of 700 give 580. A short page of 400 gives -220, which
        // is raised to 0, so it stays at the top.
        double end = table->contentSize().height + table->adjustedContentInset().bottom - table->bounds().height();
        table->setContentOffset({0, std::max(end, 0.0)});
        h.window->layoutIfNeeded();

        auto skip = screen->navigationFooterView()->skipButton();
        ASSERT_TRUE(skip);
        ui::Rect inWindow = skip->convertTo(skip->bounds(), h.window);
        double barTop = tabs->tabBar().convertTo(tabs->tabBar().bounds(), h.window).minY();
        EXPECT_LE(inWindow.maxY(), barTop) << "the whole button shows above the bar";
        EXPECT_GE(inWindow.minY(), table->convertTo(table->bounds(), h.window).minY());
        // The frames alone would not reveal a view lying over the button, so the tap has to get
        // through as well.
        ASSERT_TRUE(h.tapSkip()) << "the control is covered";
        EXPECT_EQ(h.topIdentifier(), "notes") << "skipped to the next step";
    }
}

// A workflow that can be neither discarded nor dismissed ends on its last step: the engine hides that step's
// continue button, and it stays hidden when the question is answered.
TEST(PLQQuestionStepViewControllerOnTheLastStep, NoDoneBeforeOrAfterAnAnswer) {
    // One question is answered in a field and the other by a row, since the two take different
    // ways through the screen and either could bring the button back.
    for (const char* fixture : {"question-text-field", "question-yes-no"}) {
        SCOPED_TRACE(fixture);
        testsupport::WorkflowHarness::Options options;
        options.isDiscardable = false;
        screenstest::StepScreenHarness h(options);
        fnd::Json workflow = {{"id", "63"}, {"identifier", "last"}, {"name", "Last"}};
        workflow["steps"] = {screenstest::readFixture(fixture)};
        ASSERT_TRUE(h.start(workflow.dump()));
        h.window->layoutIfNeeded();
        auto screen = h.top<QuestionScreen>();
        ASSERT_TRUE(screen);
        const auto& footer = screen->navigationFooterView();
        EXPECT_TRUE(footer->continueButton()->isHidden()) << "before an answer";
        if (screen->tableView()) {
            ASSERT_TRUE(h.tapRow(0));
        } else {
            ASSERT_TRUE(h.typeText(*screen->answerCell()->textField(), "PBXQ"));
        }
        h.window->layoutIfNeeded();
        EXPECT_TRUE(screen->hasChangedAnswer());
        EXPECT_TRUE(footer->continueButton()->isHidden()) << "after an answer";
        // With the button hidden the tap finds nothing to press, so the workflow has no finish
        // reason although its last question is answered.
        EXPECT_FALSE(h.tapContinue());
        EXPECT_FALSE(h.finishReason().has_value());
    }
}

// The first don't-know button of a view tree, depth first.
std::shared_ptr<pollaris::PLQDontKnowButton> findDontKnowButton(const std::shared_ptr<ui::View>& view) {
    // The view itself is tried before its children, and the search stops at the first match; null
    // means that the tree holds no such button. The view passed in must not be null.
    if (auto button = std::dynamic_pointer_cast<pollaris::PLQDontKnowButton>(view)) {
        return button;
    }
    for (const auto& subview : view->subviews()) {
        if (auto found = findDontKnowButton(subview)) {
            return found;
        }
    }
    return nullptr;
}

// A finger on "I don't know" presses it, on a question page (whose cell holder takes taps to focus the cell) and in
// a form row alike.
TEST(PLQDontKnowButtonByTouch, AFingerOnTheButtonPressesIt) {
    fnd::Json question = screenstest::readFixture("question-date");
    question["answerFormat"]["showDontKnowButton"] = true;
    fnd::Json form = {{"type", "form"}, {"identifier", "when"}, {"uuid", "u-when"}, {"title", "Arrival"}};
    // The form item takes over the question's answer format with the flag already set, so both
    // cases show the same kind of button in different surroundings.
    form["formItems"] = {{{"_class", "PLQFormItem"},
                          {"identifier", "arrived"},
                          {"text", "Arrived"},
                          {"answerFormat", question["answerFormat"]}}};
    for (const auto& step : {question, form}) {
        SCOPED_TRACE(step["type"].get<std::string>());
        screenstest::StepScreenHarness h;
        fnd::Json workflow = {{"id", "64"}, {"identifier", "dates"}, {"name", "Dates"}};
        workflow["steps"] = {step};
        ASSERT_TRUE(h.start(workflow.dump()));
        h.window->layoutIfNeeded();
        auto button = findDontKnowButton(h.window);
        ASSERT_TRUE(button);
        // The button has to start inactive, or the last check would pass without a tap.
        ASSERT_FALSE(button->isDontKnowButtonActive());
        const ui::Rect frame = button->convertTo(button->bounds(), h.window);
        // The touch is given to the window at a point and has to find the button from there. A
        // cell holder that kept the touch for itself would leave the button inactive.
        ui::TouchDelivery touches(h.window);
        touches.tap({frame.midX(), frame.midY()});
        h.settle();
        EXPECT_TRUE(button->isDontKnowButtonActive());
    }
}

// A page left by its continue button collapses its footer while the next page comes in: the layout settles on the
// way, in a tab too, and the numeric page that follows shows its don't-know button clear of the footer (its card
// only as tall as its content), pressed by a finger.
TEST(PLQDontKnowButtonByTouch, TheNumericPageAfterAChoicePageSettlesWithItsButtonUncovered) {
    fnd::Json number = screenstest::readFixture("question-number");
    number["answerFormat"]["showDontKnowButton"] = true;
    for (bool inATab : {false, true}) {
        SCOPED_TRACE(inATab ? "in a tab" : "alone");
        screenstest::StepScreenHarness h;
        fnd::Json workflow = {{"id", "65"}, {"identifier", "survey"}, {"name", "Survey"}};
        workflow["steps"] = {screenstest::readFixture("question-single-choice"), number};
        auto built = h.build(workflow.dump());
        ASSERT_TRUE(built);
        h.runner = h.makeRunner(built);
        if (inATab) {
            h.runner->setTabBarItem(std::make_shared<ui::TabBarItem>("Survey", nullptr));
            auto tabs = std::make_shared<ui::TabBarController>();
            tabs->setViewControllers({h.runner});
            h.showRoot(tabs);
        } else {
            h.showRoot(h.runner);
        }
        h.settle();
        h.window->layoutIfNeeded();
        // Capturing starts once the first page is at rest, so the lines collected belong to the
        // change of pages. An empty list means that nothing was reported while the layout settled.
        uitest::CapturedDiagnostics diagnostics;
        ASSERT_TRUE(h.tapRow(0));
        ASSERT_TRUE(h.tapContinue());
        h.window->layoutIfNeeded();
        ASSERT_EQ(h.topIdentifier(), "draught");
        EXPECT_EQ(diagnostics.lines, std::vector<std::string>{}) << "the layout settles";

        auto button = findDontKnowButton(h.window);
        ASSERT_TRUE(button);
        const ui::Rect frame = button->convertTo(button->bounds(), h.window);
        // The view at that point may be a part inside the button, so being a descendant is enough.
        // Anything else means that another view covers the button's centre.
        auto hit = h.window->hitTest({frame.midX(), frame.midY()});
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->isDescendantOf(*button)) << "the button's centre reaches " << hit->layoutName();
        const auto& footer = h.top<QuestionScreen>()->navigationFooterView();
        // In window coordinates y grows downwards, so the footer's top has to be at or below the
        // button's bottom edge.
        EXPECT_GE(footer->convertTo(footer->bounds(), h.window).minY(), frame.maxY()) << "the footer lies below it";
        ui::TouchDelivery touches(h.window);
        touches.tap({frame.midX(), frame.midY()});
        h.settle();
        EXPECT_TRUE(button->isDontKnowButtonActive());
    }
}

} // namespace

namespace {

// The first button of a view tree whose title is the text, depth first.
std::shared_ptr<ui::Button> findButtonTitled(const std::shared_ptr<ui::View>& view, const std::string& title) {
    // The title shown at the moment must match as a whole. Other buttons are searched like plain
    // views, so a match nested inside one is still found; null means that no button has the title.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && button->currentTitle() == title) {
        return button;
    }
    for (const auto& subview : view->subviews()) {
        if (auto found = findButtonTitled(subview, title)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// A learn-more link opens its page over the step screen, with a Done item that closes it: a body item's and a question
// card's link, and a form section's.
TEST(PLQLearnMoreLinks, ALinkOpensItsPageAndDoneClosesIt) {
    struct Case {
        const char* fixture;
        const char* link;
        const char* pageTitle;
    };
    // The question fixture appears twice because it holds two links in different places. Each case
    // gets its own harness, so a page opened by one cannot linger in the next.
    for (const Case& row :
         {Case{"question-learn-more", "About mooring", "Mooring"},
          Case{"question-learn-more", "About berths", "Berths"}, Case{"form-learn-more", "About motors", "Motors"}}) {
        SCOPED_TRACE(row.link);
        screenstest::StepScreenHarness h;
        fnd::Json workflow = {{"id", "64"}, {"identifier", "more"}, {"name", "More"}};
        workflow["steps"] = {screenstest::readFixture(row.fixture)};
        ASSERT_TRUE(h.start(workflow.dump()));
        h.window->layoutIfNeeded();
        auto screen = h.top<pollaris::PLQStepViewController>();
        ASSERT_TRUE(screen);
        auto link = findButtonTitled(screen->view(), row.link);
        ASSERT_TRUE(link) << "the page shows the link";
        // The link is pressed by touch, which also proves that it can be reached on the page and
        // is not just present in the view tree.
        EXPECT_TRUE(h.touch(*link));

        // The page is presented over the step screen and not pushed, so it is found through
        // presentedViewController(), inside a navigation controller that supplies the bar for the
        // Done item.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
        ASSERT_TRUE(navigation) << "the page is presented in a navigation bar";
        auto page =
            std::dynamic_pointer_cast<pollaris::PLQLearnMoreStepViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->step()->title, std::optional<std::string>(row.pageTitle));
        auto done = page->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(done) << "a Done item";
        EXPECT_TRUE(done->press());
        // Closing has to run its course before the check, which could otherwise still see the page
        // presented.
        h.settle();
        EXPECT_FALSE(screen->presentedViewController()) << "Done closes the page";
    }
}
