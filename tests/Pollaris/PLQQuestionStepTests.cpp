/*
 * Builds question steps around different answer formats and pins down what a step decides by
 * itself: how it answers queries about its format, and what it copies, compares, hashes, validates
 * and archives. Small helpers make fresh choice rows, learn more items and required steps, so the
 * tests do not share mutable objects. Format queries and validation run over tables, each row
 * pairing a format with the outcome expected from a step that holds it. Question text and card
 * flag are checked separately because equality ignores both, so two equal steps may still differ
 * in them.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "foundation/Number.h"
#include "foundation/RegularExpression.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::raisedReason;

// Each call creates new rows, with the integers 1 and 0 as the values behind "Yes" and "No", so
// the formats built from them do not share row objects.
std::vector<fnd::Id> choices() {
    return {PLQTextChoice::create("Yes", Number::integer(1)), PLQTextChoice::create("No", Number::integer(0))};
}

std::shared_ptr<PLQLearnMoreItem> learnMore() {
    return PLQLearnMoreItem::learnMoreItemWithText("Why?", PLQLearnMoreInstructionStep::create("why"));
}

// The class operation yields an optional step, and an optional step does not navigate immediately.
// Clearing the flag lets the format alone decide that query. A null format is accepted and gives a
// step without one.
std::shared_ptr<PLQQuestionStep> requiredStep(std::shared_ptr<PLQAnswerFormat> format) {
    auto step = PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Question?", std::move(format));
    step->optional = false;
    return step;
}

// The flags fit the later tests: question survives archiving and copying but stays out of equality
// and hash, while useCardView survives archiving alone. The card flag is tried with false because
// true is its default, and a lost true would go unnoticed.
TEST(PLQQuestionStepModel, PropertiesTakePartAsTheirTableSays) {
    testing::expectParticipation([] { return PLQQuestionStep::create("q"); },
                                 {
                                     {"answerFormat", PLQAnswerFormat::booleanAnswerFormat(), true, true, true, true},
                                     {"placeholder", makeString("Type here"), true, true, true, true},
                                     {"question", makeString("Why?"), true, true, false, false},
                                     {"learnMoreItem", learnMore(), true, true, true, true},
                                     {"useCardView", Number::boolean(false), true, false, false, false},
                                     {"tagText", makeString("New"), true, true, true, true},
                                 });
}

TEST(PLQQuestionStepModel, ClassOperationsMakeOptionalSurveyCards) {
    // One format object goes into both steps, so the pointer comparison in the loop shows that a
    // step stores the very object it is given. The learn more item behaves differently and is
    // copied.
    auto format = PLQAnswerFormat::textAnswerFormat();
    auto item = learnMore();
    const std::shared_ptr<PLQQuestionStep> steps[] = {
        PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Question?", format),
        PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Question?", format, item),
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step->identifier(), "q");
        EXPECT_EQ(step->title, "Title");
        EXPECT_EQ(step->question, "Question?");
        EXPECT_EQ(step->answerFormat, format);
        EXPECT_TRUE(step->optional);
        EXPECT_TRUE(step->useSurveyMode);
        EXPECT_TRUE(step->useCardView);
        EXPECT_TRUE(step->showsProgress);
        EXPECT_FALSE(step->tagText);
        EXPECT_EQ(step->stepViewControllerClass(), "PLQQuestionStepViewController");
    }
    EXPECT_FALSE(steps[0]->learnMoreItem);
    ASSERT_TRUE(steps[1]->learnMoreItem);
    EXPECT_NE(steps[1]->learnMoreItem, item) << "the step keeps a copy";
    EXPECT_TRUE(steps[1]->learnMoreItem->isEqual(*item));
    // std::nullopt stands for an absent identifier, which a step refuses by raising.
    EXPECT_EQ(raisedReason([] { PLQQuestionStep::create(std::nullopt); }),
              "NSInvalidArgumentException: identifier cannot be nil.");
}

TEST(PLQQuestionStepModel, FormatQueriesFollowTheImpliedFormat) {
    auto multiLine = PLQAnswerFormat::textAnswerFormat();
    // Both text formats set multipleLines outright, so the two rows do not depend on its default.
    // Only the single-line one counts as a text field.
    multiLine->multipleLines = true;
    auto singleLine = PLQAnswerFormat::textAnswerFormat();
    singleLine->multipleLines = false;
    struct Case {
        std::string name;
        std::shared_ptr<PLQAnswerFormat> format;
        PLQQuestionType type;
        bool immediate; // when required; an optional step never navigates immediately
        bool valuePicker;
        bool textField;
        // One expectation serves two queries, isFormatFitsChoiceCells and formatRequiresTableView,
        // which agree in these rows. The question type does not settle it: the value picker is
        // SingleChoice too, yet expects false.
        bool choiceCells;
    };
    const Case cases[] = {
        {"no format", nullptr, PLQQuestionType::None, false, false, false, false},
        // A Boolean format implies a single-choice format of its two rows.
        {"Boolean", PLQAnswerFormat::booleanAnswerFormat(), PLQQuestionType::SingleChoice, true, false, false, true},
        {"single choice", PLQAnswerFormat::choiceAnswerFormatWithStyle(PLQChoiceAnswerStyle::SingleChoice, choices()),
         PLQQuestionType::SingleChoice, true, false, false, true},
        {"multiple choice",
         PLQAnswerFormat::choiceAnswerFormatWithStyle(PLQChoiceAnswerStyle::MultipleChoice, choices()),
         PLQQuestionType::MultipleChoice, false, false, false, true},
        {"value picker", PLQAnswerFormat::valuePickerAnswerFormatWithTextChoices(choices()),
         PLQQuestionType::SingleChoice, true, true, false, false},
        {"single-line text", singleLine, PLQQuestionType::Text, false, false, true, false},
        {"multi-line text", multiLine, PLQQuestionType::Text, false, false, false, false},
        {"e-mail", PLQAnswerFormat::emailAnswerFormat(), PLQQuestionType::Text, false, false, true, false},
        {"integer", PLQAnswerFormat::integerAnswerFormatWithUnit("kg"), PLQQuestionType::Integer, false, false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = requiredStep(c.format);
        EXPECT_EQ(step->questionType(), c.type);
        // Key access hands the enum out as a boxed integer, hence the cast of the expected type.
        EXPECT_TRUE(fnd::isEqual(step->valueForKey("questionType"), Number::integer(std::int64_t(c.type))));
        EXPECT_EQ(step->impliedAnswerFormat() != nullptr, c.format != nullptr);
        EXPECT_EQ(step->isFormatImmediateNavigation(), c.immediate);
        EXPECT_EQ(step->isFormatChoiceValuePicker(), c.valuePicker);
        EXPECT_EQ(step->isFormatTextfield(), c.textField);
        EXPECT_EQ(step->isFormatFitsChoiceCells(), c.choiceCells);
        EXPECT_EQ(step->formatRequiresTableView(), c.choiceCells);
        // The same step is asked again with only this flag changed. Boolean, single choice and
        // value picker go from true to false; the other rows were false already.
        step->optional = true;
        EXPECT_FALSE(step->isFormatImmediateNavigation());
    }
}

TEST(PLQQuestionStepModel, CopiesHoldCopiesAndLeaveTheCardFlagAtItsDefault) {
    auto format = PLQAnswerFormat::textAnswerFormatWithMaximumLength(12);
    auto step = PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Question?", format, learnMore());
    // Set away from the default, so that the true found in the copy shows the flag was not carried
    // over.
    step->useCardView = false;
    step->placeholder = "Name";
    step->tagText = "Tag";

    auto copy = std::dynamic_pointer_cast<PLQQuestionStep>(step->copy());
    ASSERT_TRUE(copy);
    // Equality and hash hold although the card flags now differ, because neither takes the flag
    // into account.
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());
    EXPECT_TRUE(copy->useCardView);
    EXPECT_EQ(copy->question, "Question?");
    ASSERT_TRUE(copy->answerFormat);
    EXPECT_NE(copy->answerFormat, format) << "a copy of the format";
    EXPECT_TRUE(copy->answerFormat->isEqual(*format));
    EXPECT_NE(copy->learnMoreItem, step->learnMoreItem);
}

TEST(PLQQuestionStepModel, QuestionTextAndCardFlagStayOutOfEqualityAndHash) {
    auto a = PLQQuestionStep::questionStepWithIdentifier("q", "T", "One?", PLQAnswerFormat::booleanAnswerFormat());
    auto b = PLQQuestionStep::questionStepWithIdentifier("q", "T", "Two?", PLQAnswerFormat::booleanAnswerFormat());
    b->useCardView = false;
    EXPECT_TRUE(a->isEqual(*b));
    const auto firstHash = a->hash();
    EXPECT_EQ(firstHash, a->hash()) << "stable while the Boolean format fills in its labels";
    EXPECT_EQ(firstHash, b->hash());
    // Identifier and title still match, so the inequality below comes from the answer format.
    b->answerFormat = PLQAnswerFormat::textAnswerFormat();
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*PLQStep::create("q"))) << "another class";
}

TEST(PLQQuestionStepModel, ValidationRefusesConfirmationFormatsAndAsksTheFormat) {
    auto halfSetText = PLQAnswerFormat::textAnswerFormat();
    halfSetText->validationRegularExpression = fnd::RegularExpression::create("^[a-z]+$").value();
    // The format's own message is captured here and reused as the expectation of the last row.
    // That row thus proves the step passes the format's exception on unchanged, without fixing the
    // wording.
    const std::string formatReason = raisedReason([&] { halfSetText->validateParameters(); });
    // Without this guard a format that raised nothing would make the last row expect "no
    // exception", and the row would no longer test a refusal.
    ASSERT_NE(formatReason, "no exception");

    // The confirmation format passes its own validation, so the refusal expected in the table must
    // come from the step.
    auto confirm = PLQConfirmTextAnswerFormat::create("original", "Does not match");
    ASSERT_EQ(raisedReason([&] { confirm->validateParameters(); }), "no exception") << "a valid format";

    struct Case {
        std::string name;
        std::shared_ptr<PLQAnswerFormat> format;
        std::string reason;
    };
    const Case cases[] = {
        {"no format", nullptr, "no exception"},
        {"valid format", PLQAnswerFormat::booleanAnswerFormat(), "no exception"},
        {"confirmation format", confirm,
         "NSInvalidArgumentException: PLQConfirmTextAnswerFormat can only be used with an PLQFormStep."},
        {"invalid format", halfSetText, formatReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = requiredStep(c.format);
        EXPECT_EQ(raisedReason([&] { step->validateParameters(); }), c.reason);
    }
}

TEST(PLQQuestionStepModel, ArchivesKeepTheQuestionAndTheCardFlag) {
    auto step = PLQQuestionStep::questionStepWithIdentifier(
        "q", "Title", "Question?", PLQAnswerFormat::integerAnswerFormatWithUnit("cm"), learnMore());
    // False is not the default, so a decoder that dropped the flag would be caught below.
    step->useCardView = false;
    step->tagText = "Tag";

    auto decoded = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(decoded);
    // Equality covers neither the question nor the card flag, so both need the separate checks
    // that follow.
    EXPECT_TRUE(decoded->isEqual(*step));
    EXPECT_EQ(decoded->question, "Question?");
    EXPECT_FALSE(decoded->useCardView);
    EXPECT_EQ(decoded->questionType(), PLQQuestionType::Integer);
}

} // namespace
} // namespace pollaris
