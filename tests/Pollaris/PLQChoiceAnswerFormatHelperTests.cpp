/*
 * Checks the mapping between answers and the rows of a choice list in both directions: selected
 * rows become an array of choice values, and an answer becomes row indexes or display text. A
 * value picker puts a null choice in row 0 and its own choices after it, while a text choice
 * format numbers its choices from 0. The tests cover both numberings, values that match nothing,
 * numbers used as places, typed free text and the joining of texts. Most helpers are reached
 * through the format that owns the choices.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using Indexes = std::vector<std::size_t>;

// Wraps the values in an array, the form an answer takes even when a single row is selected.
fnd::Id answerOf(std::initializer_list<fnd::Id> values) {
    return fnd::Array::of(values);
}

struct ValuePickerHelper : ::testing::Test {
    std::shared_ptr<PLQValuePickerAnswerFormat> format = PLQValuePickerAnswerFormat::create(
        {PLQTextChoice::create("A", makeString("a")), PLQTextChoice::create("B", makeString("b"))});
    // Members are initialised in the order of their declaration, so format must stay above this
    // line, which dereferences it.
    const PLQChoiceAnswerFormatHelper& helper = format->helper();
};

TEST_F(ValuePickerHelper, RowZeroIsTheNullChoice) {
    // Two choices and the null choice make three rows, 0 to 2, so index 3 below is just past the
    // end and gives null instead of raising.
    EXPECT_EQ(helper.choiceCount(), 3u);
    EXPECT_EQ(helper.textChoiceAtIndex(0)->text(), PLQLocalizedString("NULL_ANSWER"));
    EXPECT_EQ(helper.textChoiceAtIndex(0)->value(), fnd::Null::null());
    EXPECT_EQ(helper.textChoiceAtIndex(3), nullptr);
    EXPECT_EQ(helper.imageChoiceAtIndex(1), nullptr);

    EXPECT_TRUE(fnd::isEqual(helper.answerForSelectedIndex(2), answerOf({makeString("b")})));
    EXPECT_EQ(helper.answerForSelectedIndex(0), fnd::Null::null());
    EXPECT_EQ(helper.answerForSelectedIndex(7), fnd::Null::null());
    // Rows 0 and 9 add nothing, the first being the null choice and the second out of range, which
    // leaves the values of rows 1 and 2.
    EXPECT_TRUE(
        fnd::isEqual(helper.answerForSelectedIndexes({0, 1, 9, 2}), answerOf({makeString("a"), makeString("b")})));

    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({makeString("a")})), Indexes{1});
    EXPECT_EQ(helper.selectedIndexesForAnswer(nullptr), Indexes{0});
    EXPECT_EQ(helper.selectedIndexesForAnswer(fnd::Null::null()), Indexes{0});
    EXPECT_EQ(helper.selectedIndexForAnswer(answerOf({makeString("b")})), 2u);
    EXPECT_EQ(helper.labelForChoiceAnswer(nullptr), PLQLocalizedString("NULL_ANSWER"));
    // The texts follow the order of the answer, not that of the rows.
    EXPECT_EQ(format->stringForAnswer(answerOf({makeString("b"), makeString("a")})), "B\nA");
}

TEST_F(ValuePickerHelper, UnmatchedAndNonArrayAnswersSelectTheNullRow) {
    // Values from a definition or a server that fit no choice must not end the app.
    for (const fnd::Id& answer :
         {answerOf({makeString("zz")}), fnd::Id(makeString("a")), answerOf({fnd::Array::make()})}) {
        EXPECT_EQ(helper.selectedIndexesForAnswer(answer), Indexes{0}) << fnd::describe(answer);
    }
    // The null row stands in only when nothing matches: "zz" is dropped here and "b" alone gives
    // row 2.
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({makeString("zz"), makeString("b")})), Indexes{2});
    EXPECT_EQ(format->stringForAnswer(makeString("nonsense")), PLQLocalizedString("NULL_ANSWER"));
}

TEST(ChoiceHelper, NumbersNameAPlaceWhenNoValueMatches) {
    auto format = PLQTextChoiceAnswerFormat::create(
        PLQChoiceAnswerStyle::MultipleChoice,
        {PLQTextChoice::create("Ten", Number::integer(10)), PLQTextChoice::create("Twenty", Number::integer(20))});
    const auto& helper = format->helper();
    EXPECT_EQ(helper.choiceCount(), 2u);
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({Number::integer(20)})), Indexes{1});
    // Values are tried first, so 20 gives row 1. No choice has the value 0, so 0 is read as a
    // place and gives row 0; 5 is neither a value nor a place in a list of two and selects
    // nothing.
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({Number::integer(0)})), Indexes{0});
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({Number::integer(5)})), Indexes{});
    EXPECT_EQ(helper.selectedIndexesForAnswer(Number::integer(10)), Indexes{0}) << "a number is a one-element answer";
    // Without a null row there is nothing for a missing answer to select, so the result is empty,
    // where a value picker would give row 0.
    EXPECT_EQ(helper.selectedIndexForAnswer(nullptr), std::nullopt);
    // The same value twice gives its row twice.
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({Number::integer(20), Number::integer(20)})), (Indexes{1, 1}));
    EXPECT_EQ(format->stringForAnswer(answerOf({Number::integer(5)})), "");
}

TEST(ChoiceHelper, ChoicesWithoutAValueAnswerWithTheirPlace) {
    auto plain = PLQTextChoice::create("Plain", Number::integer(7));
    auto valueless = PLQTextChoice::create("None", nullptr);
    auto choices = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice, {plain, valueless});
    auto picker = PLQValuePickerAnswerFormat::create({plain, valueless});
    EXPECT_TRUE(fnd::isEqual(choices->helper().answerForSelectedIndex(1), answerOf({Number::integer(1)})));
    // The place counts the choices alone. Row 2 of the picker is the second choice once the null
    // row is taken off, so the answer is 1, the same as in the plain list.
    EXPECT_TRUE(fnd::isEqual(picker->helper().answerForSelectedIndex(2), answerOf({Number::integer(1)})));
    // The way back adds the null row again: no choice has the value 1, so place 1 becomes row 2.
    EXPECT_EQ(picker->helper().selectedIndexesForAnswer(answerOf({Number::integer(1)})), Indexes{2});
}

TEST(ChoiceHelper, OtherChoicesAnswerWithTheirTypedText) {
    auto format = PLQTextChoiceAnswerFormat::create(
        PLQChoiceAnswerStyle::SingleChoice,
        {PLQTextChoice::create("Red", makeString("red")),
         PLQTextChoiceOther::create("Other", std::nullopt, makeString("other"), false, "Which colour?")});
    // The choice is fetched from the format because the format keeps its own copy of such a
    // choice; text typed into the object passed to create would not reach the helper.
    auto other = std::dynamic_pointer_cast<PLQTextChoiceOther>(format->textChoices()[1]);
    ASSERT_TRUE(other);
    const auto& helper = format->helper();

    // Optional free text left empty: the choice's own value selects it.
    EXPECT_TRUE(fnd::isEqual(helper.answerForSelectedIndex(1), answerOf({makeString("other")})));
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({makeString("other")})), Indexes{1});

    other->textViewText = "Blue";
    EXPECT_TRUE(fnd::isEqual(helper.answerForSelectedIndex(1), answerOf({makeString("Blue")})));
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({makeString("Blue")})), Indexes{1});
    EXPECT_EQ(helper.selectedIndexesForAnswer(answerOf({makeString("other")})), Indexes{})
        << "once text is typed the value no longer selects it";
    // The display text is the label of the choice, not the words typed into it.
    EXPECT_EQ(helper.stringForChoiceAnswer(answerOf({makeString("Blue")})), "Other");

    // The last two arguments are textViewInputOptional and textViewStartsHidden. With the first
    // false and no text typed, even the choice's own value must not select it.
    auto required = PLQTextChoiceOther::create("Other", std::nullopt, std::nullopt, std::nullopt, makeString("o"),
                                               false, std::nullopt, false, false);
    auto strict = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice, {required});
    EXPECT_EQ(strict->helper().selectedIndexesForAnswer(answerOf({makeString("o")})), Indexes{})
        << "a required free text must be typed to match";
}

TEST(ChoiceHelper, TextsJoinedByLinesOrCommas) {
    auto format = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::MultipleChoice,
                                                    {PLQTextChoice::create("Apple", makeString("a")),
                                                     PLQTextChoice::create(std::nullopt, makeString("n")),
                                                     PLQTextChoice::create("Banana", makeString("b"))});
    auto answer = answerOf({makeString("b"), makeString("n"), makeString("a")});
    // The choice without a text is skipped and leaves no blank line or doubled comma. The order is
    // that of the answer, so Banana comes before Apple.
    EXPECT_EQ(format->helper().stringForChoiceAnswer(answer), "Banana\nApple");
    EXPECT_EQ(format->helper().labelForChoiceAnswer(answer), "Banana, Apple");
}

TEST(ChoiceHelper, OnlyChoiceFormatsAreSupported) {
    try {
        PLQChoiceAnswerFormatHelper::create(*PLQTextAnswerFormat::create());
        FAIL() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::generic);
        // The reason opens with the class name of the rejected format.
        EXPECT_EQ(exception.reason(), "PLQTextAnswerFormat is not a currently supported answer format for the choice "
                                      "answer format helper.");
    }
}

} // namespace
} // namespace pollaris
