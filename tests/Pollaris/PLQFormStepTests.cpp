/*
 * Checks the form step and its items as model objects: defaults, copying, equality, validation,
 * navigation and archiving. The two types refer to each other, the step holding its items strongly
 * and each item pointing back to its step weakly. Setting the items on a step is what writes those
 * back pointers, so many tests build their forms through one helper that does this. Comparisons of
 * shared pointers test identity here, while isEqual tests content, and the tests use both to tell
 * a copy from the original.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "foundation/Array.h"
#include "foundation/Number.h"
#include "foundation/RegularExpression.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::copyOf;
using testing::raisedReason;
using Items = PLQFormStep::FormItems;

// The format is the one raisedReason produces, the exception's name followed by its reason. When
// nothing is raised it returns "no exception".
const std::string duplicateReason = "NSGenericException: Each form item should have a unique identifier";

// Makes a new object on each call, so a test that needs to compare against the original has to
// keep the result.
std::shared_ptr<PLQLearnMoreItem> learnMore() {
    return PLQLearnMoreItem::learnMoreItemWithText("Why?", PLQLearnMoreInstructionStep::create("why"));
}

// The default argument is evaluated on each call, so questions don't share a format object. The
// text is derived from the identifier, which makes two questions with the same identifier equal in
// content.
std::shared_ptr<PLQFormItem> question(const std::string& identifier,
                                      std::shared_ptr<PLQAnswerFormat> format = PLQAnswerFormat::textAnswerFormat()) {
    return PLQFormItem::create(identifier, "Text of " + identifier, std::move(format));
}

// The caller must keep the returned step. The items only hold it weakly and lose their step as
// soon as it is destroyed.
std::shared_ptr<PLQFormStep> formWith(Items items) {
    auto step = PLQFormStep::create("form");
    step->setFormItems(std::move(items));
    return step;
}

// The false flags for useCardView and footerText agree with the tests further down: an archive
// keeps both, but a copy falls back to the defaults and still counts as equal.
TEST(PLQFormStepModel, PropertiesTakePartAsTheirTableSays) {
    testing::expectParticipation(
        [] { return PLQFormStep::create("form"); },
        {
            {"formItems", fnd::Array::of({question("a"), question("b")}), true, true, true, true},
            {"useCardView", Number::boolean(false), true, false, false, false},
            {"footerText", makeString("Footer"), true, false, false, false},
            {"cardViewStyle", Number::integer(1), true, true, true, false},
        });
}

// The back pointer to the step has no row, because it does not count when items are compared.
TEST(PLQFormStepModel, ItemPropertiesTakePartAsTheirTableSays) {
    testing::expectParticipation(
        [] { return question("a"); },
        {
            {"identifier", makeString("b"), true, true, true, true},
            {"optional", Number::boolean(false), true, true, true, true},
            {"text", makeString("Other"), true, true, true, true},
            {"detailText", makeString("Detail"), true, true, true, true},
            {"learnMoreItem", learnMore(), true, true, true, true},
            {"showsProgress", Number::boolean(false), true, true, true, true},
            {"placeholder", makeString("Type"), true, true, true, true},
            {"answerFormat", PLQAnswerFormat::textAnswerFormatWithMaximumLength(4), true, true, true, true},
            {"tagText", makeString("Tag"), true, true, true, true},
        });
}

TEST(PLQFormStepModel, NewStepsAreOptionalSurveyCards) {
    const std::shared_ptr<PLQFormStep> steps[] = {PLQFormStep::create("form"),
                                                  PLQFormStep::create("form", "Title", "Text")};
    for (const auto& step : steps) {
        EXPECT_EQ(step->identifier(), "form");
        EXPECT_TRUE(step->optional);
        EXPECT_TRUE(step->useSurveyMode);
        EXPECT_TRUE(step->useCardView);
        EXPECT_TRUE(step->showsProgress);
        EXPECT_EQ(step->cardViewStyle, 0);
        // The list is null until it is set, which is not the same as an empty list.
        EXPECT_FALSE(step->formItems());
        EXPECT_EQ(step->stepViewControllerClass(), "PLQFormStepViewController");
    }
    EXPECT_FALSE(steps[0]->title);
    EXPECT_EQ(steps[1]->title, "Title");
    EXPECT_EQ(steps[1]->text, "Text");
    // Unlike a form item, a step has no placeholder to fall back on and raises an exception when
    // the identifier is missing.
    EXPECT_EQ(raisedReason([] { PLQFormStep::create(std::nullopt, "Title", "Text"); }),
              "NSInvalidArgumentException: identifier cannot be nil.");
}

TEST(PLQFormStepModel, ItemInitialisersSetTheirDefaults) {
    auto format = PLQAnswerFormat::textAnswerFormat();
    auto more = learnMore();
    struct Case {
        std::string name;
        std::shared_ptr<PLQFormItem> item;
        std::optional<std::string> identifier;
        bool optional;
        bool showsProgress;
        bool hasFormat;
    };
    // A question created without an identifier gets the placeholder, whereas a section title keeps
    // none at all. Validation later treats the two differently. Questions are optional unless told
    // otherwise, and section titles never are in these rows.
    const Case cases[] = {
        {"designated", PLQFormItem::create("id", "Text", "Detail", more, false, format, "Tag", false), "id", false,
         false, true},
        {"designated without identifier",
         PLQFormItem::create(std::nullopt, "Text", "Detail", more, true, format, "Tag", true), "NULL_IDENTIFIER", true,
         true, true},
        {"question", PLQFormItem::create("id", "Text", format), "id", true, true, true},
        {"question without identifier", PLQFormItem::create(std::nullopt, "Text", format), "NULL_IDENTIFIER", true,
         true, true},
        {"required question", PLQFormItem::create("id", "Text", format, false), "id", false, true, true},
        {"section title", PLQFormItem::createWithSectionTitle("Text"), std::nullopt, false, false, false},
        {"section title with detail", PLQFormItem::createWithSectionTitle("Text", "Detail", more, true), std::nullopt,
         false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->identifier(), c.identifier);
        EXPECT_EQ(c.item->text(), "Text");
        EXPECT_EQ(c.item->optional, c.optional);
        EXPECT_EQ(c.item->showsProgress, c.showsProgress);
        EXPECT_FALSE(c.item->step());
        if (c.hasFormat) {
            ASSERT_TRUE(c.item->answerFormat());
            // Identity and content are checked together: the item must hold its own object, equal
            // to the one passed in. Later changes to the caller's format then don't reach the
            // item.
            EXPECT_NE(c.item->answerFormat(), format) << "a copy of the format";
            EXPECT_TRUE(c.item->answerFormat()->isEqual(*format));
            EXPECT_EQ(c.item->questionType(), PLQQuestionType::Text);
        } else {
            EXPECT_FALSE(c.item->answerFormat());
            EXPECT_FALSE(c.item->impliedAnswerFormat());
            EXPECT_EQ(c.item->questionType(), PLQQuestionType::None);
        }
        // Only the rows that pass a learn-more item also pass a detail text, so one condition
        // covers both checks.
        if (c.item->learnMoreItem) {
            EXPECT_NE(c.item->learnMoreItem, more) << "a copy of the learn-more item";
            EXPECT_TRUE(c.item->learnMoreItem->isEqual(*more));
            EXPECT_EQ(c.item->detailText, "Detail");
        }
    }
}

TEST(PLQFormStepModel, ItemsPointToTheStepThatWasLastGivenThem) {
    auto shared = question("shared");
    auto dropped = question("dropped");
    auto first = formWith({shared, dropped});
    EXPECT_EQ(shared->step(), first);
    EXPECT_TRUE(fnd::isEqual(shared->valueForKey("step"), first));

    // Giving an item to a second step redirects its back pointer but does not remove it from the
    // first step's list. From here on both steps list the shared item.
    auto second = formWith({shared});
    EXPECT_EQ(shared->step(), second);
    EXPECT_EQ(dropped->step(), first);

    // The first step lets go of all it held, the item it shares with the second included.
    first->setFormItems(Items{question("new")});
    EXPECT_FALSE(dropped->step());
    EXPECT_FALSE(shared->step());
    // The list of the second step is untouched, so it still holds an item whose back pointer is
    // now null. Code that goes from an item to its step has to expect this.
    EXPECT_EQ(second->formItems()->front(), shared);

    // Key-value coding goes through the same setter, as the serializer does.
    second->setValueForKey(fnd::Array::of({dropped}), "formItems");
    EXPECT_EQ(dropped->step(), second);

    // This was the only owner of the second step, so it is destroyed here, while the item lives on
    // in the local variable.
    second.reset();
    EXPECT_FALSE(dropped->step()) << "the step is held weakly";
}

TEST(PLQFormStepModel, CopiesHoldCopiesOfTheItemsThatBelongToTheCopy) {
    auto step = formWith({PLQFormItem::createWithSectionTitle("Section"), question("a"), question("b")});
    step->useCardView = false;
    step->footerText = "Footer";
    step->cardViewStyle = 1;

    auto copy = copyOf(step);
    ASSERT_TRUE(copy);
    // Equality holds although the next lines show the copy with a different useCardView and
    // footerText. Those two are neither copied nor compared, whereas cardViewStyle is copied.
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());
    EXPECT_TRUE(copy->useCardView);
    EXPECT_FALSE(copy->footerText);
    EXPECT_EQ(copy->cardViewStyle, 1);
    ASSERT_EQ(copy->formItems()->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& original = (*step->formItems())[i];
        const auto& item = (*copy->formItems())[i];
        EXPECT_NE(item, original);
        EXPECT_TRUE(item->isEqual(*original));
        // Copying must redirect the new items to the new step without disturbing the originals, so
        // both directions are checked.
        EXPECT_EQ(item->step(), copy);
        EXPECT_EQ(original->step(), step);
    }
    EXPECT_EQ(raisedReason([&] { copy->validateParameters(); }), "no exception");
}

TEST(PLQFormStepModel, ItemCopiesKeepTheirFieldsButNoStep) {
    auto item = PLQFormItem::create("a", "Text", "Detail", learnMore(), false, PLQAnswerFormat::textAnswerFormat(),
                                    "Tag", false);
    item->placeholder = "Type";
    // The item needs a step of its own, otherwise the missing step of its copy below would prove
    // nothing.
    auto step = formWith({item});

    auto copy = copyOf(item);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*item));
    EXPECT_EQ(copy->hash(), item->hash());
    EXPECT_EQ(copy->identifier(), "a");
    EXPECT_EQ(copy->text(), "Text");
    EXPECT_NE(copy->answerFormat(), item->answerFormat());
    EXPECT_NE(copy->learnMoreItem, item->learnMoreItem);
    EXPECT_FALSE(copy->step());

    auto title = PLQFormItem::createWithSectionTitle("Section");
    auto titleCopy = copyOf(title);
    EXPECT_FALSE(titleCopy->identifier()) << "a section title stays without an identifier";
    EXPECT_TRUE(titleCopy->isEqual(*title));
}

TEST(PLQFormStepModel, ItemsCompareWithoutTheirStep) {
    auto held = question("a");
    auto step = formWith({held});
    auto loose = question("a");
    EXPECT_TRUE(held->isEqual(*loose));
    // Equal objects must have equal hashes, so the step has to stay out of the hash as well as out
    // of the comparison.
    EXPECT_EQ(held->hash(), loose->hash());
}

TEST(PLQFormStepModel, ValidationAsksEveryFormatThenTheIdentifiers) {
    auto halfSetText = PLQAnswerFormat::textAnswerFormat();
    // A regular expression set on its own leaves the format incomplete, which its own validation
    // rejects.
    halfSetText->validationRegularExpression = fnd::RegularExpression::create("^[a-z]+$").value();
    // The reason is taken from the format itself, so the wording is not repeated here. The check
    // that follows makes sure there really is one, since otherwise the last case would expect
    // success.
    const std::string formatReason = raisedReason([&] { halfSetText->validateParameters(); });
    ASSERT_NE(formatReason, "no exception");

    struct Case {
        std::string name;
        Items items;
        std::string reason;
    };
    // Section titles have no identifier and are skipped by the uniqueness check. Two questions
    // without identifiers both carry the placeholder and therefore collide. The last case is wrong
    // in both ways, with "a" used twice and an incomplete format, and the format's reason is
    // expected because formats are checked first.
    const Case cases[] = {
        {"unique identifiers",
         {question("a"), PLQFormItem::createWithSectionTitle("S"), question("b")},
         "no exception"},
        {"section titles have no identifier",
         {PLQFormItem::createWithSectionTitle("S"), PLQFormItem::createWithSectionTitle("T")},
         "no exception"},
        {"a repeated identifier", {question("a"), question("b"), question("a")}, duplicateReason},
        {"two items made without identifiers",
         {PLQFormItem::create(std::nullopt, "One", PLQAnswerFormat::booleanAnswerFormat()),
          PLQFormItem::create(std::nullopt, "Two", PLQAnswerFormat::textAnswerFormat())},
         duplicateReason},
        {"formats before identifiers", {question("a"), question("a", halfSetText)}, formatReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = formWith(c.items);
        EXPECT_EQ(raisedReason([&] { step->validateParameters(); }), c.reason);
    }
    EXPECT_EQ(raisedReason([&] {
                  formWith({question("a"), question("a")})->validateIdentifiersUnique();
              }),
              duplicateReason);
    // A step whose items were never set has a null list, and validation has to accept it.
    EXPECT_EQ(raisedReason([] { PLQFormStep::create("empty")->validateParameters(); }), "no exception");
}

TEST(PLQFormStepModel, OnlyASingleRequiredQuestionNavigatesImmediately) {
    auto boolean = PLQAnswerFormat::booleanAnswerFormat();
    auto step = formWith({question("yes-no", boolean)});
    // The single boolean question would qualify, but the optional step holds it back. Clearing the
    // flag is the only change before the positive check.
    EXPECT_FALSE(step->isFormatImmediateNavigation()) << "form steps start optional";

    step->optional = false;
    EXPECT_EQ(step->questionType(), PLQQuestionType::Boolean);
    EXPECT_TRUE(step->isFormatImmediateNavigation());

    // Section titles are not counted, so there is still one question. Two questions, or one whose
    // format needs typing as below, do not qualify.
    step->setFormItems(Items{PLQFormItem::createWithSectionTitle("Section"), question("yes-no", boolean)});
    EXPECT_TRUE(step->isFormatImmediateNavigation());

    step->setFormItems(Items{question("yes-no", boolean), question("other", boolean)});
    EXPECT_FALSE(step->isFormatImmediateNavigation());

    step->setFormItems(Items{question("text")});
    EXPECT_FALSE(step->isFormatImmediateNavigation());
}

TEST(PLQFormStepModel, ImpliedFormatIsTheFirstItemFormat) {
    auto number = question("n", PLQAnswerFormat::integerAnswerFormatWithUnit("kg"));
    auto step = formWith({PLQFormItem::createWithSectionTitle("One"), PLQFormItem::createWithSectionTitle("Two"),
                          number, question("t")});
    // This is pointer identity: the step hands out the format held by the item itself. The section
    // titles in front are passed over because they have none, and the text question after it is
    // not considered.
    EXPECT_EQ(step->impliedAnswerFormat(), number->answerFormat());
    EXPECT_EQ(step->questionType(), PLQQuestionType::Integer);

    auto titles = formWith({PLQFormItem::createWithSectionTitle("Only")});
    EXPECT_FALSE(titles->impliedAnswerFormat());
    EXPECT_EQ(titles->questionType(), PLQQuestionType::None);
}

TEST(PLQFormStepModel, ConfirmationItemsRepeatTextItems) {
    // Both values are tried because the confirmation item takes its optional flag from the
    // original and not from a default.
    for (bool optional : {true, false}) {
        SCOPED_TRACE(optional);
        auto password = PLQFormItem::create("password", "Password", PLQAnswerFormat::textAnswerFormat(), optional);
        auto confirm = password->confirmationAnswerFormItemWithIdentifier("again", "Repeat", "Does not match");
        EXPECT_EQ(confirm->identifier(), "again");
        EXPECT_EQ(confirm->text(), "Repeat");
        EXPECT_EQ(confirm->optional, optional);
        auto format = std::dynamic_pointer_cast<PLQConfirmTextAnswerFormat>(confirm->answerFormat());
        ASSERT_TRUE(format);
        // The confirming format refers to the original by identifier and not by pointer, so it
        // depends on that identifier staying the same.
        EXPECT_EQ(format->originalItemIdentifier(), "password");
        EXPECT_EQ(format->errorMessage(), "Does not match");
    }

    auto boolean = question("b", PLQAnswerFormat::booleanAnswerFormat());
    // The message contains the object's address, which changes from run to run and is replaced by
    // ADDR before comparing. The section title below has no format, so its message holds no
    // address.
    EXPECT_EQ(testing::withoutAddresses(
                  raisedReason([&] { boolean->confirmationAnswerFormItemWithIdentifier("c", "C", "No"); })),
              "NSInternalInconsistencyException: Answer format <PLQBooleanAnswerFormat: ADDR> does not conform to "
              "confirmation protocol");
    auto title = PLQFormItem::createWithSectionTitle("S");
    EXPECT_EQ(raisedReason([&] { title->confirmationAnswerFormItemWithIdentifier("c", "C", "No"); }),
              "NSInternalInconsistencyException: Answer format (null) does not conform to confirmation protocol");
}

TEST(PLQFormStepModel, ArchivesKeepTheFormItemCycleWithOneStep) {
    auto step = formWith({PLQFormItem::createWithSectionTitle("Section"), question("a"),
                          question("b", PLQAnswerFormat::booleanAnswerFormat())});
    step->footerText = "Footer";
    step->useCardView = false;
    step->cardViewStyle = 1;

    // Step and items refer to each other, so the decoder meets the step again while still reading
    // it. It has to reuse that one object, or the items would point to a second step.
    auto decoded = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*step));
    EXPECT_EQ(decoded->footerText, "Footer");
    // Archiving keeps useCardView and footerText, which copying drops, so a round trip through an
    // archive can't stand in for a copy.
    EXPECT_FALSE(decoded->useCardView);
    ASSERT_EQ(decoded->formItems()->size(), 3u);
    for (const auto& item : *decoded->formItems()) {
        EXPECT_EQ(item->step(), decoded) << "every item points to the one decoded step";
    }
    EXPECT_EQ(step->formItems()->front()->step(), step);
}

TEST(PLQFormStepModel, DecodingKeepsTheItemsOwnStepReferences) {
    // An item that the step lost to another step comes back without a step, as it was archived.
    auto lost = question("lost");
    auto first = formWith({lost});
    auto second = formWith({lost});
    // Emptying the second step clears the item's back pointer, while the first step still lists
    // the item. That is the state to be archived.
    second->setFormItems(Items{});
    ASSERT_FALSE(lost->step());

    auto decoded = testsupport::archiveRoundTrip(first);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->formItems()->size(), 1u);
    // A null step shows that decoding restores each item's own reference and does not reassign the
    // items to the step that lists them, as setting them would.
    EXPECT_FALSE(decoded->formItems()->front()->step());
}

} // namespace
} // namespace pollaris
