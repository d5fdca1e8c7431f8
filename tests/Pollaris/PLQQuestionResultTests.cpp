/*
 * Checks the values that answers are stored in and the result objects that hold them. A result is
 * made with an identifier, given an answer through setAnswer, and read back through answer() or
 * its typed field; some classes convert the answer on the way in. The tests then compare, hash,
 * copy, describe and archive the results. The don't-know answer gets separate checks because code
 * recognises it by being one shared instance.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;

// A function-local static is initialised once, on first use, so the tests can share the pointer by
// reference.
const fnd::Id& dontKnow() {
    static const fnd::Id answer = PLQDontKnowAnswer::answer();
    return answer;
}

TEST(PLQAnswerBasics, EmptyAnswers) {
    // Empty means no answer at all: a null pointer, the Null object or an array without elements.
    // An empty string and zero count as answers, and so does an array whose one element is Null.
    const std::pair<fnd::Id, bool> cases[] = {
        {nullptr, true},         {fnd::Null::null(), true},   {fnd::Array::make(), true},
        {makeString(""), false}, {Number::integer(0), false}, {fnd::Array::of({fnd::Null::null()}), false},
        {dontKnow(), false},
    };
    for (const auto& [answer, empty] : cases) {
        EXPECT_EQ(PLQIsAnswerEmpty(answer), empty) << fnd::describe(answer);
    }
    // The null answer is the Null object, not a null pointer, so it can be placed in arrays.
    EXPECT_EQ(PLQNullAnswerValue(), fnd::Null::null());
}

TEST(PLQAnswerBasics, QuestionTypeNames) {
    EXPECT_EQ(PLQQuestionTypeString(0), "PLQQuestionTypeNone");
    EXPECT_EQ(PLQQuestionTypeString(7), "PLQQuestionTypeText");
    EXPECT_EQ(PLQQuestionTypeString(12), "PLQQuestionTypeCurrency");
    // 12 still has a name of its own while 13 and -1 do not; numbers outside the known ones fall
    // back to None instead of failing.
    EXPECT_EQ(PLQQuestionTypeString(13), "PLQQuestionTypeNone");
    EXPECT_EQ(PLQQuestionTypeString(-1), "PLQQuestionTypeNone");
}

TEST(PLQAnswerBasics, TheDontKnowAnswerIsOneInstance) {
    // EXPECT_EQ on these pointers compares identity, so neither copying nor decoding may produce a
    // second instance.
    EXPECT_EQ(dontKnow()->copy(), dontKnow());
    auto decoded = testsupport::archiveRoundTrip(PLQDontKnowAnswer::answer());
    EXPECT_EQ(decoded, PLQDontKnowAnswer::answer());
    auto inResult = PLQBooleanQuestionResult::create("b");
    inResult->setAnswer(dontKnow());
    // The answer's class is named as well, because the boolean field holds a PLQDontKnowAnswer
    // here instead of a number.
    auto decodedResult = testsupport::archiveRoundTrip(inResult, {&PLQDontKnowAnswer::staticClass()});
    ASSERT_TRUE(decodedResult);
    EXPECT_EQ(decodedResult->booleanAnswer, dontKnow());
    EXPECT_EQ(std::dynamic_pointer_cast<PLQBooleanQuestionResult>(inResult->copy())->booleanAnswer, dontKnow());
    EXPECT_THROW(PLQDontKnowAnswer::create(), fnd::Exception);
}

TEST(PLQAnswerBasics, TheBaseFormatAcceptsEverything) {
    auto format = std::make_shared<PLQAnswerFormat>();
    EXPECT_TRUE(format->isAnswerValid(makeString("x")));
    EXPECT_TRUE(format->isAnswerValid(nullptr));
    EXPECT_TRUE(format->isAnswerValidWithString("anything"));
    EXPECT_FALSE(format->stringForAnswer(makeString("x")));
    EXPECT_FALSE(format->localizedInvalidValueStringWithAnswerString("x"));
    EXPECT_EQ(format->impliedAnswerFormat(), format);
    EXPECT_EQ(format->copy(), format);
    // Base formats are equal whenever their class is, so a constant hash keeps equal objects
    // hashing alike.
    EXPECT_EQ(format->hash(), 0u);

    auto other = std::make_shared<PLQAnswerFormat>();
    other->showDontKnowButton = true;
    EXPECT_TRUE(format->isEqual(*other)) << "formats compare by class";
    EXPECT_TRUE(other->shouldShowDontKnowButton());
    other->customDontKnowButtonText = "Not sure";
    // Equality ignores the button settings, so an equal decoded format would prove nothing about
    // them; they are read one by one.
    auto decoded = testsupport::archiveRoundTrip(other);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->showDontKnowButton);
    EXPECT_EQ(decoded->customDontKnowButtonText, "Not sure");

    // The base format makes a plain result that drops the given answer, and that result still
    // counts as saveable.
    auto result = format->resultWithIdentifier("q", makeString("ignored"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isMemberOf(PLQQuestionResult::staticClass()));
    EXPECT_EQ(result->identifier, "q");
    EXPECT_FALSE(result->answer());
    EXPECT_TRUE(result->isSaveable());
}

TEST(PLQQuestionResults, BooleanResultsUnwrapArrays) {
    auto result = PLQBooleanQuestionResult::create("b");
    // Choice rows deliver their answer in an array. A boolean result takes out the element, so
    // [true] is stored as true and an empty array as no answer.
    result->setAnswer(fnd::Array::of({Number::boolean(true)}));
    EXPECT_TRUE(fnd::isEqual(result->booleanAnswer, Number::boolean(true)));
    result->setAnswer(fnd::Array::make());
    EXPECT_FALSE(result->booleanAnswer);
    result->setAnswer(Number::boolean(false));
    EXPECT_TRUE(fnd::isEqual(result->answer(), Number::boolean(false)));
    // The Null object is stored as a null pointer, so a reader of answer() has one kind of missing
    // answer to test for.
    result->setAnswer(PLQNullAnswerValue());
    EXPECT_FALSE(result->answer());
    result->setAnswer(makeString("not a number"));
    EXPECT_TRUE(fnd::isEqual(result->answer(), makeString("not a number"))) << "classes are not checked";
}

TEST(PLQQuestionResults, TimeOfDayAnswersKeepHourAndMinuteOnly) {
    fnd::DateComponents components;
    components.hour = 9;
    components.minute = 30;
    // A real day, month and year are given so that keeping them would show. They must come back as
    // 0, not unset, as an unset optional does not equal 0.
    components.day = 14;
    components.month = 12;
    components.year = 2024;
    auto result = PLQTimeOfDayQuestionResult::create("t");
    result->setAnswer(fnd::Boxed<fnd::DateComponents>::make(components));
    auto stored = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(result->dateComponentsAnswer);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value().hour, 9);
    EXPECT_EQ(stored->value().minute, 30);
    EXPECT_EQ(stored->value().day, 0);
    EXPECT_EQ(stored->value().month, 0);
    EXPECT_EQ(stored->value().year, 0);
}

TEST(PLQQuestionResults, LocationResultsKeepACopy) {
    auto location = PLQLocation::create({1, 2}, std::nullopt, "here", std::nullopt);
    auto result = PLQLocationQuestionResult::create("l");
    result->setAnswer(location);
    // The pointers differ but the contents are equal: the result holds its own location, not the
    // caller's object.
    EXPECT_NE(result->locationAnswer, location);
    EXPECT_TRUE(fnd::isEqual(result->locationAnswer, location));
}

TEST(PLQQuestionResults, QuestionTypeAndUnitAreCompared) {
    auto a = PLQNumericQuestionResult::create("n");
    a->setAnswer(Number::integer(3));
    a->unit = "kg";
    // copy() returns a general object pointer, so the cast is needed to reach the unit.
    auto b = std::dynamic_pointer_cast<PLQNumericQuestionResult>(a->copy());
    EXPECT_TRUE(a->isEqual(*b));
    b->unit = "lb";
    EXPECT_FALSE(a->isEqual(*b));
    // Unequal results may share a hash; only equal results with different hashes would break
    // hashed collections.
    EXPECT_EQ(a->hash(), b->hash()) << "the unit is not hashed";
    // Each difference is undone before the next is made, so a failed comparison points to one
    // property.
    b->unit = "kg";
    b->questionType = PLQQuestionType::Integer;
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_NE(a->hash(), b->hash());
    b->questionType = PLQQuestionType::None;
    b->setAnswer(Number::integer(4));
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_NE(a->hash(), b->hash()) << "hashed by the answer";
}

TEST(PLQQuestionResults, DescriptionsShowTheAnswer) {
    using testing::withoutAddresses;
    auto numeric = PLQNumericQuestionResult::create("n");
    // The unit is written after the number with a space, giving "3 kg". The address changes from
    // run to run and is replaced by ADDR before comparing.
    numeric->setAnswer(Number::integer(3));
    numeric->unit = "kg";
    EXPECT_EQ(withoutAddresses(numeric->description()),
              "<PLQNumericQuestionResult: ADDR; identifier: \"n\"; answer: 3 kg>");

    auto text = PLQTextQuestionResult::create("t");
    // The padding is put in front of the opening bracket, and a missing answer is written as
    // (null).
    EXPECT_EQ(withoutAddresses(text->descriptionWithNumberOfPaddingSpaces(2)),
              "  <PLQTextQuestionResult: ADDR; identifier: \"t\"; answer: (null)>");

    auto choice = PLQChoiceQuestionResult::create("c");
    choice->setAnswer(fnd::Array::of({makeString("a"), Number::integer(2)}));
    // An array answer moves to lines of its own. With a padding of 2 its brackets are indented by
    // 6 and its elements by 10, four more at each level.
    EXPECT_EQ(withoutAddresses(choice->descriptionWithNumberOfPaddingSpaces(2)),
              "  <PLQChoiceQuestionResult: ADDR; identifier: \"c\"; answer:\n"
              "      (\n"
              "          a,\n"
              "          2\n"
              "      )>");
}

TEST(PLQQuestionResults, EveryClassRoundTripsThroughArchives) {
    // Only hour and minute are set, the two parts a time-of-day result keeps.
    fnd::DateComponents time;
    time.hour = 7;
    time.minute = 45;
    const std::pair<fnd::Id, fnd::Id> cases[] = {
        {PLQBooleanQuestionResult::create("b"), Number::boolean(true)},
        {PLQChoiceQuestionResult::create("c"), fnd::Array::of({makeString("x"), Number::integer(1)})},
        {PLQDateQuestionResult::create("d"), fnd::Boxed<fnd::Date>::make(fnd::Date(12345))},
        {PLQLocationQuestionResult::create("l"), PLQLocation::create({1, 2}, std::nullopt, "x", std::nullopt)},
        {PLQMultipleComponentQuestionResult::create("m"), fnd::Array::of({makeString("a"), makeString("b")})},
        {PLQNumericQuestionResult::create("n"), Number::floating(2.5)},
        {PLQTextQuestionResult::create("t"), makeString("hello")},
        {PLQTimeOfDayQuestionResult::create("h"), fnd::Boxed<fnd::DateComponents>::make(time)},
    };
    for (const auto& [object, answer] : cases) {
        // Names the class in failure messages, since one loop body serves all the cases.
        SCOPED_TRACE(object->objectClass().name());
        auto result = std::dynamic_pointer_cast<PLQQuestionResult>(object);
        result->setAnswer(answer);
        // Set to something other than the None that results start with, so a type lost in the
        // archive would make the comparison fail.
        result->questionType = PLQQuestionType::Text;
        auto decoded = testsupport::archiveRoundTrip(result);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->isMemberOf(result->objectClass()));
        EXPECT_TRUE(decoded->isEqual(*result));
        EXPECT_EQ(decoded->hash(), result->hash());
        // Two results without an answer would also be equal, so this makes sure that an answer
        // really came through.
        EXPECT_TRUE(decoded->answer());
        auto copy = result->copy();
        EXPECT_TRUE(copy->isEqual(*result));
    }
}

} // namespace
} // namespace pollaris
