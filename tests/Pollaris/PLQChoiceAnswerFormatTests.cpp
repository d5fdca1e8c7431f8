/*
 * Checks the text, free-text and image choices and the answer formats built from them: choice
 * lists, value pickers and pickers made of several wheels. The choice tests settle which objects
 * may be shared: a plain text or image choice copies to itself, whereas a free-text choice holds
 * changeable typed text and copies to a new object. The format tests build on this with ownership,
 * validation, the text of an answer, and what survives a copy or an archive. Formats answer
 * through a helper that holds its own rows, so several checks make sure it agrees with the choices
 * after copying or decoding.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "ui/AttributedString.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testsupport::archiveRoundTrip;

// Runs the action and requires an fnd::Exception with exactly this name and reason. A missing
// exception is recorded without stopping the test, so a loop over several actions still tries the
// rest; an exception of another type is not caught here.
void expectRaises(const std::function<void()>& action, std::string_view name, const std::string& reason) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), name);
        EXPECT_EQ(exception.reason(), reason);
    }
}

// Makes a new but equal free-text choice on each call. Its input is required, unlike in the short
// form of create, where it is optional, so a copy or archive that lost the flag would be noticed.
std::shared_ptr<PLQTextChoiceOther> otherChoice() {
    return PLQTextChoiceOther::create("Other", ui::AttributedString("Other"), "detail", std::nullopt,
                                      makeString("other"), true, "Type here", false, true);
}

TEST(PLQChoices, TextChoicesAreImmutableValues) {
    auto choice = PLQTextChoice::create("Yes", ui::AttributedString("Yes!"), "detail", ui::AttributedString("d"),
                                        Number::integer(1), true);
    // Pointer equality: the copy is the very same object, which is sound because the choice cannot
    // change after creation.
    EXPECT_EQ(choice->copy(), choice);
    // Only the value differs in kind, boolean true against integer 1. The two count as equal, so
    // their hashes must agree as well.
    auto same = PLQTextChoice::create("Yes", ui::AttributedString("Yes!"), "detail", ui::AttributedString("d"),
                                      Number::boolean(true), true);
    EXPECT_TRUE(choice->isEqual(*same));
    EXPECT_EQ(choice->hash(), same->hash());
    EXPECT_FALSE(choice->isEqual(*PLQTextChoice::create("Yes", "detail", Number::integer(1), true)))
        << "the attributed texts take part";
    // A choice without a value differs from one with a value, even under the same text.
    EXPECT_FALSE(PLQTextChoice::create("A", nullptr)->isEqual(*PLQTextChoice::create("A", makeString("a"))));

    auto decoded = archiveRoundTrip(choice);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*choice));
    EXPECT_EQ(decoded->primaryTextAttributedString()->string(), "Yes!");
    auto json = fnd::KeyedArchiver::archivedJson(choice);
    EXPECT_EQ(json["objects"][0]["$class"], "PLQTextChoice");
    EXPECT_TRUE(json["objects"][0].contains("exclusive"));
}

TEST(PLQChoices, OtherChoicesCopyWithoutTheTypedText) {
    auto other = otherChoice();
    other->textViewText = "typed";
    auto copy = std::dynamic_pointer_cast<PLQTextChoiceOther>(other->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, other);
    // The value is an array here, so that a copied value can be told from a shared one: the copy
    // must hold another array object with equal contents.
    auto withList =
        PLQTextChoiceOther::create("O", std::nullopt, fnd::Array::of({makeString("x")}), false, std::nullopt);
    auto listCopy = std::dynamic_pointer_cast<PLQTextChoiceOther>(withList->copy());
    EXPECT_NE(listCopy->value(), withList->value()) << "the value is copied";
    EXPECT_TRUE(fnd::isEqual(listCopy->value(), withList->value()));
    // The source has "typed" and the copy has no text, yet they are equal, because the typed text
    // belongs to the running form and not to the definition of the choice.
    EXPECT_TRUE(copy->isEqual(*other));
    EXPECT_EQ(copy->textViewText, std::nullopt);
    EXPECT_TRUE(copy->textViewInputOptional() == false && copy->textViewStartsHidden());

    copy->textViewText = "other text";
    EXPECT_TRUE(copy->isEqual(*other)) << "the typed text is not compared";
    // Differs from otherChoice() only in the argument before the last, textViewInputOptional,
    // which shows that this flag is compared.
    EXPECT_FALSE(
        other->isEqual(*PLQTextChoiceOther::create("Other", ui::AttributedString("Other"), "detail", std::nullopt,
                                                   makeString("other"), true, "Type here", true, true)));

    auto decoded = archiveRoundTrip(other);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*other));
    EXPECT_EQ(decoded->textViewText, std::nullopt) << "the typed text is never archived";
    EXPECT_EQ(decoded->textViewPlaceholderText(), "Type here");

    // The short form leaves out the two text view flags, and both then default to true.
    auto shortForm = PLQTextChoiceOther::create("O", std::nullopt, makeString("o"), false, std::nullopt);
    EXPECT_TRUE(shortForm->textViewInputOptional() && shortForm->textViewStartsHidden());
}

TEST(PLQChoices, ImageChoicesCompareTheirPixels) {
    auto choice = PLQImageChoice::create(testing::solidImage(200), nullptr, "Sun", makeString("sun"));
    EXPECT_EQ(choice->copy(), choice);
    // The two images are separate objects of the same colour, so equality has to look at the
    // bitmaps; the next check changes only the red channel, from 200 to 10.
    EXPECT_TRUE(choice->isEqual(*PLQImageChoice::create(testing::solidImage(200), nullptr, "Sun", makeString("sun"))));
    EXPECT_FALSE(choice->isEqual(*PLQImageChoice::create(testing::solidImage(10), nullptr, "Sun", makeString("sun"))));
    EXPECT_FALSE(choice->isEqual(
        *PLQImageChoice::create(testing::solidImage(200), testing::solidImage(1), "Sun", makeString("sun"))));

    auto decoded = archiveRoundTrip(choice);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*choice));
    EXPECT_EQ(decoded->selectedStateImage(), nullptr);
    // A missing image leaves its key out of the archive altogether, and decoding reads the absent
    // key back as null.
    EXPECT_FALSE(fnd::KeyedArchiver::archivedJson(choice)["objects"][0].contains("selectedStateImage"));
}

// create() without arguments compiles for each of these classes, so the refusal can only come at
// run time, as an exception.
TEST(PLQChoices, PlainCreationIsUnavailable) {
    for (const auto& create : std::vector<std::function<void()>>{
             [] { PLQTextChoice::create(); }, [] { PLQTextChoiceOther::create(); }, [] { PLQImageChoice::create(); },
             [] { PLQValuePickerAnswerFormat::create(); }, [] { PLQMultipleValuePickerAnswerFormat::create(); },
             [] { PLQTextChoiceAnswerFormat::create(); }}) {
        expectRaises(create, fnd::ExceptionName::internalInconsistency, "method unavailable");
    }
}

TEST(PLQChoiceFormats, ChoiceArraysAreCheckedAndOtherChoicesOwned) {
    auto other = otherChoice();
    auto plain = PLQTextChoice::create("A", Number::integer(1));
    auto format = PLQAnswerFormat::choiceAnswerFormatWithStyle(PLQChoiceAnswerStyle::MultipleChoice, {plain, other});
    ASSERT_EQ(format->textChoices().size(), 2u);
    // The plain choice is shared with the caller, while the free-text choice is replaced by an
    // equal copy. Text typed into one format therefore cannot appear in another that was built
    // from the same choice.
    EXPECT_EQ(format->textChoices()[0], plain);
    EXPECT_NE(format->textChoices()[1], other);
    EXPECT_TRUE(format->textChoices()[1]->isEqual(*other));

    try {
        // The list takes any object, so a string compiles and has to be caught when the format is
        // created. The exception carries the offending object in its user info.
        PLQValuePickerAnswerFormat::create({plain, makeString("not a choice")});
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::generic);
        EXPECT_EQ(exception.reason(), "The textChoices array should only containt objects of the PLQTextChoice kind.");
        EXPECT_EQ(exception.userInfo().at("nonConformingObject"), "not a choice");
    }

    // An empty list passes creation and is refused only by validateParameters, so a format must be
    // validated before it can be relied on to have a choice.
    auto empty = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice, {});
    expectRaises([&] { empty->validateParameters(); }, fnd::ExceptionName::invalidArgument,
                 "The number of choices cannot be less than 1.");
    auto emptyPicker = PLQValuePickerAnswerFormat::create({});
    // The first wheel is valid and the second is empty, so the exception proves that validation
    // goes through the wheels beyond the first.
    auto pickers =
        PLQMultipleValuePickerAnswerFormat::create({PLQValuePickerAnswerFormat::create({plain}), emptyPicker});
    expectRaises([&] { pickers->validateParameters(); }, fnd::ExceptionName::invalidArgument,
                 "The number of choices cannot be less than 1.");
    EXPECT_NO_THROW(format->validateParameters());
}

TEST(PLQChoiceFormats, TypesResultsAndTheDontKnowButton) {
    auto choice = PLQTextChoice::create("A", Number::integer(1));
    auto single = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice, {choice});
    auto multiple = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::MultipleChoice, {choice});
    auto picker = PLQAnswerFormat::valuePickerAnswerFormatWithTextChoices({choice});
    auto pickers = PLQAnswerFormat::multipleValuePickerAnswerFormatWithValuePickers({picker});
    EXPECT_EQ(single->questionType(), PLQQuestionType::SingleChoice);
    EXPECT_EQ(multiple->questionType(), PLQQuestionType::MultipleChoice);
    EXPECT_EQ(picker->questionType(), PLQQuestionType::SingleChoice);
    EXPECT_EQ(pickers->questionType(), PLQQuestionType::MultiplePicker);
    // The formats have different types, so the loop goes through base pointers; the shared
    // pointers above keep the objects alive. Setting showDontKnowButton is not enough for these
    // formats: shouldShowDontKnowButton still answers false.
    for (PLQAnswerFormat* format : std::initializer_list<PLQAnswerFormat*>{single.get(), picker.get(), pickers.get()}) {
        format->showDontKnowButton = true;
        EXPECT_FALSE(format->shouldShowDontKnowButton()) << format->objectClass().name();
    }

    auto answer = fnd::Array::of({Number::integer(1)});
    auto result = multiple->resultWithIdentifier("q", answer);
    // isMemberOf asks for this exact class, so a subclass would not pass. The result takes its
    // question type from the format that made it, here MultipleChoice.
    ASSERT_TRUE(result->isMemberOf(PLQChoiceQuestionResult::staticClass()));
    EXPECT_EQ(result->questionType, PLQQuestionType::MultipleChoice);
    EXPECT_TRUE(fnd::isEqual(result->answer(), answer));

    // The separator travels from the format into the result, so the components can later be joined
    // without the format at hand.
    auto joined = PLQMultipleValuePickerAnswerFormat::create({picker}, "-");
    auto components = std::dynamic_pointer_cast<PLQMultipleComponentQuestionResult>(
        joined->resultWithIdentifier("q", fnd::Array::of({Number::integer(1)})));
    ASSERT_TRUE(components);
    EXPECT_EQ(components->separator, "-");
    EXPECT_EQ(components->questionType, PLQQuestionType::MultiplePicker);
}

TEST(PLQChoiceFormats, ValuePickerNullChoices) {
    auto picker = PLQValuePickerAnswerFormat::create(
        {PLQTextChoice::create("A", Number::integer(1)), PLQTextChoice::create("B", Number::integer(2))});
    // With no null choice set, each call builds a new one, so callers must compare these with
    // isEqual and not by pointer.
    auto first = picker->nullTextChoice();
    auto second = picker->nullTextChoice();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->text(), PLQLocalizedString("NULL_ANSWER"));
    // The check above would also hold if the lookup merely echoed its key, so this one makes sure
    // a real text was found.
    EXPECT_NE(first->text(), "NULL_ANSWER") << "the table has the key";

    auto custom = PLQTextChoice::create("Pick one", fnd::Null::null());
    picker->setNullTextChoice(custom);
    EXPECT_EQ(picker->nullTextChoice(), custom);
    // setNullTextChoice changes the property but not the rows the helper already holds, so a
    // missing answer still shows the old text.
    EXPECT_EQ(picker->stringForAnswer(nullptr), first->text()) << "the wheel's rows were taken at creation";

    auto copy = std::dynamic_pointer_cast<PLQValuePickerAnswerFormat>(picker->copy());
    EXPECT_NE(copy, picker);
    EXPECT_EQ(copy->nullTextChoice(), custom);
    // The copy is created after the custom choice was set, so its rows are built with "Pick one"
    // at the top.
    EXPECT_EQ(copy->stringForAnswer(nullptr), "Pick one");
    EXPECT_TRUE(copy->isEqual(*picker));
}

TEST(PLQChoiceFormats, MultipleValuePickersJoinTheirWheels) {
    auto colours = PLQValuePickerAnswerFormat::create(
        {PLQTextChoice::create("Red", makeString("r")), PLQTextChoice::create("Blue", makeString("b"))});
    auto sizes = PLQValuePickerAnswerFormat::create({PLQTextChoice::create("Small", makeString("s"))});
    auto format = PLQMultipleValuePickerAnswerFormat::create({colours, sizes}, " / ");

    // Creating the combined format also changes the pickers passed in: their null choice becomes
    // one with an empty text. Code that goes on using such a picker alone will see the blank row.
    EXPECT_EQ(colours->nullTextChoice()->text(), "") << "the caller's pickers get the blank row too";
    ASSERT_EQ(format->valuePickers().size(), 2u);
    // The format keeps copies of the wheels. Their helpers already have the blank text in row 0,
    // as the next line shows.
    EXPECT_NE(format->valuePickers()[0], colours);
    EXPECT_EQ(format->valuePickers()[0]->helper().textChoiceAtIndex(0)->text(), "");
    EXPECT_EQ(format->valuePickers()[1]->nullTextChoice()->value(), fnd::Null::null());

    EXPECT_EQ(format->stringForAnswer(fnd::Array::of({makeString("b"), makeString("s")})), "Blue / Small");
    // The second wheel contributes an empty text but keeps its separator, so "Blue", " / " and ""
    // give "Blue / ".
    EXPECT_EQ(format->stringForAnswer(fnd::Array::of({makeString("b"), fnd::Null::null()})), "Blue / ")
        << "an unselected wheel shows its blank row";
    // An answer needs one entry per wheel. One or three entries for two wheels, a bare string and
    // a null answer give no text at all, which differs from the empty text of a blank row.
    for (const fnd::Id& answer : {fnd::Id(fnd::Array::of({makeString("b")})),
                                  fnd::Id(fnd::Array::of({makeString("b"), makeString("s"), makeString("s")})),
                                  fnd::Id(makeString("b")), fnd::Id()}) {
        EXPECT_EQ(format->stringForAnswer(answer), std::nullopt) << fnd::describe(answer);
    }

    auto otherSeparator = PLQMultipleValuePickerAnswerFormat::create({colours, sizes}, ",");
    // The separator is left out of both equality and hash, so equal formats can still print their
    // answers differently.
    EXPECT_TRUE(format->isEqual(*otherSeparator));
    EXPECT_EQ(format->hash(), otherSeparator->hash());
    // Dropping a wheel does break equality.
    EXPECT_FALSE(format->isEqual(*PLQMultipleValuePickerAnswerFormat::create({colours})));
}

TEST(PLQChoiceFormats, CopiesAndArchivesKeepChoicesStyleAndSeparator) {
    auto red = PLQTextChoice::create("Red", makeString("r"));
    auto choices = PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::MultipleChoice, {red, otherChoice()});
    // Both button properties are set away from their initial state so that the decoded format
    // below shows whether the archive carries them.
    choices->showDontKnowButton = true;
    choices->customDontKnowButtonText = "Not sure";
    auto picker = PLQValuePickerAnswerFormat::create({red});
    auto pickers = PLQMultipleValuePickerAnswerFormat::create({picker, PLQValuePickerAnswerFormat::create({red})}, "|");

    auto choicesCopy = std::dynamic_pointer_cast<PLQTextChoiceAnswerFormat>(choices->copy());
    ASSERT_TRUE(choicesCopy);
    EXPECT_NE(choicesCopy, choices);
    EXPECT_TRUE(choicesCopy->isEqual(*choices));
    // The choice at index 1 is the free-text one; the plain choice at index 0 is immutable and
    // could be shared.
    EXPECT_NE(choicesCopy->textChoices()[1], choices->textChoices()[1]) << "each copy owns its other-choices";
    // Same choices but another style, so only the style can make the two unequal.
    EXPECT_FALSE(
        choices->isEqual(*PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle::SingleChoice, {red, otherChoice()})));

    auto decodedChoices = archiveRoundTrip(choices);
    ASSERT_TRUE(decodedChoices);
    EXPECT_TRUE(decodedChoices->isEqual(*choices));
    EXPECT_EQ(decodedChoices->style(), PLQChoiceAnswerStyle::MultipleChoice);
    EXPECT_TRUE(decodedChoices->showDontKnowButton);
    EXPECT_EQ(decodedChoices->customDontKnowButtonText, "Not sure");
    // The rows must come from the decoded choices; a helper left from an empty format would count
    // 0 and could not turn "r" into "Red" below.
    EXPECT_EQ(decodedChoices->helper().choiceCount(), 2u) << "the helper follows the decoded choices";
    EXPECT_EQ(decodedChoices->stringForAnswer(fnd::Array::of({makeString("r")})), "Red");

    auto decodedPicker = archiveRoundTrip(picker);
    ASSERT_TRUE(decodedPicker);
    EXPECT_TRUE(decodedPicker->isEqual(*picker));
    // One choice and the null row make two.
    EXPECT_EQ(decodedPicker->helper().choiceCount(), 2u);
    EXPECT_EQ(decodedPicker->stringForAnswer(fnd::Array::of({makeString("r")})), "Red");

    auto pickersCopy = std::dynamic_pointer_cast<PLQMultipleValuePickerAnswerFormat>(pickers->copy());
    ASSERT_TRUE(pickersCopy);
    EXPECT_NE(pickersCopy, pickers);
    // The separator is read directly here and after decoding, because isEqual ignores it and would
    // not notice its loss.
    EXPECT_EQ(pickersCopy->separator(), "|");
    auto decodedPickers = archiveRoundTrip(pickers);
    ASSERT_TRUE(decodedPickers);
    EXPECT_TRUE(decodedPickers->isEqual(*pickers));
    EXPECT_EQ(decodedPickers->separator(), "|");
    // The blank null row also survives the archive: "Red", the separator and an empty text give
    // "Red|". A wheel that fell back to the default null choice would show the localised text
    // after the bar.
    EXPECT_EQ(decodedPickers->stringForAnswer(fnd::Array::of({makeString("r"), fnd::Null::null()})), "Red|");
}

} // namespace
} // namespace pollaris
