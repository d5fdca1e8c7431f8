/*
 * Checks that asStepResult turns Pollaris results into step results that a session can use, with
 * the abilities that fit each kind: children, values, JSON text or a navigation key. Small
 * builders make the questions, and the tests cast the bridged object to one interface at a time,
 * so a null cast shows that an ability is absent. Changes made through the bridge must reach the
 * Pollaris object behind it. The last cases cover DictionaryResult, which can hold such results as
 * elements.
 */
#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "Session/DictionaryResult.h"
#include "Session/FileResult.h"
#include "Session/PollarisResultBridge.h"
#include "Session/Session.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include "SessionFakes.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>

using brivant::asStepResult;
using fnd::makeString;
using fnd::Number;
using pollaris::PLQQuestionType;

namespace {

// The dynamic cast gives null when the bridged object is not a question result, so the table test
// checks for null before using it.
std::shared_ptr<brivant::PollarisQuestionResult> bridged(const std::shared_ptr<pollaris::PLQQuestionResult>& result) {
    return std::dynamic_pointer_cast<brivant::PollarisQuestionResult>(asStepResult(result));
}

// The type is separate from the values, so the same kind of list can be asked as a single or a
// multiple choice. The list may be empty.
std::shared_ptr<pollaris::PLQChoiceQuestionResult> choices(PLQQuestionType type, std::vector<fnd::Id> values) {
    auto result = pollaris::PLQChoiceQuestionResult::create("fruit");
    result->questionType = type;
    result->setAnswer(fnd::Array::make(std::move(values)));
    return result;
}

// A part given as nullopt stays unset in the components. timeOfDay(8, nullopt) makes an hour
// without a minute, for which no JSON text is expected.
std::shared_ptr<pollaris::PLQTimeOfDayQuestionResult> timeOfDay(std::optional<int> hour, std::optional<int> minute) {
    auto result = pollaris::PLQTimeOfDayQuestionResult::create("wake");
    fnd::DateComponents components;
    components.hour = hour;
    components.minute = minute;
    result->dateComponentsAnswer = fnd::box(components);
    return result;
}

// A null answer means that the question was not answered, which must stay distinct from a "no",
// passed as Number::boolean(false).
std::shared_ptr<pollaris::PLQBooleanQuestionResult> yesNo(fnd::Id answer) {
    auto result = pollaris::PLQBooleanQuestionResult::create("agree");
    result->questionType = PLQQuestionType::Boolean;
    result->setAnswer(std::move(answer));
    return result;
}

// Takes any object as the answer, not just a string. The tests also pass a don't-know answer, a
// dictionary and null to see how a text question reports them.
std::shared_ptr<pollaris::PLQQuestionResult> text(fnd::Id answer) {
    auto result = pollaris::PLQTextQuestionResult::create("name");
    result->setAnswer(std::move(answer));
    return result;
}

TEST(PollarisResultBridge, IdentifierReadsAndWritesThePollarisProperty) {
    auto plain = pollaris::PLQResult::create(std::nullopt);
    auto step = asStepResult(plain);
    // The Pollaris identifier is unset here, and the bridge must report that as an empty string.
    EXPECT_EQ(step->identifier(), "");
    step->setIdentifier("sign");
    EXPECT_EQ(plain->identifier, "sign");
    EXPECT_EQ(step->value(), fnd::Any(plain));
    // A plain result is neither a value provider nor JSON.
    EXPECT_EQ(std::dynamic_pointer_cast<brivant::ValueProvider>(step), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<brivant::JSONRepresentable>(step), nullptr);
    EXPECT_EQ(asStepResult(nullptr), nullptr);
}

TEST(PollarisResultBridge, StepResultListsItsChildrenInOrder) {
    auto empty =
        std::dynamic_pointer_cast<brivant::StepResultCollection>(asStepResult(pollaris::PLQStepResult::create("step")));
    // A step that was given no results still bridges to a collection, whose list of children is
    // empty.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->bvResults().empty());

    auto file = brivant::FileResult::create("", "jpg", fnd::URL::fileURLWithPath("/tmp/a.jpg"), "image/jpeg");
    auto step = pollaris::PLQStepResult::create("step");
    step->setResults({text(makeString("Ada")), yesNo(Number::boolean(true)), file});
    auto collection = std::dynamic_pointer_cast<brivant::StepResultCollection>(asStepResult(step));
    auto children = collection->bvResults();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->identifier(), "name");
    EXPECT_EQ(children[1]->identifier(), "agree");
    // A file result is a step result of its own, and stays one.
    EXPECT_EQ(children[2], std::dynamic_pointer_cast<brivant::StepResult>(file));

    // The engine gives an unnamed child the step's identifier through the bridge.
    children[2]->setIdentifier("step");
    // The new name is set through the step result side and read back through the binary provider
    // side, so both must share one identifier. The file's location must not change with it.
    EXPECT_EQ(file->getFileURL().path(), "/tmp/a.jpg");
    EXPECT_EQ(std::dynamic_pointer_cast<brivant::BinaryProvider>(children[2])->identifier(), "step");

    // Two results go in and one comes out: the bridged question is unwrapped and kept, while the
    // DictionaryResult has no Pollaris object behind it and is dropped.
    collection->setBvResults({children[1], std::make_shared<brivant::DictionaryResult>("other", fnd::Any::Map{})});
    ASSERT_EQ(step->results().size(), 1u);
    EXPECT_EQ(step->results()[0]->identifier, "agree");
}

// Each row: a result, its JSON text, and what fetchValue("answer") gives.
TEST(PollarisResultBridge, QuestionJSONFollowsTheRulesInOrder) {
    struct Case {
        const char* name;
        std::shared_ptr<pollaris::PLQQuestionResult> result;
        std::optional<std::string> json;
        fnd::Any answer;
    };
    // These results have names of their own because their rows compare the fetched value with the
    // object's own answer field.
    auto single = choices(PLQQuestionType::SingleChoice, {makeString("Yes"), makeString("No")});
    auto eight = timeOfDay(8, 5);
    auto date = pollaris::PLQDateQuestionResult::create("born");
    date->setAnswer(fnd::box(fnd::Date(0)));
    auto numeric = pollaris::PLQNumericQuestionResult::create("count");
    numeric->setAnswer(Number::integer(42));
    // JSON text and fetched value can differ: a "yes" is the bare word true in JSON but the string
    // "true" as a value. A single choice writes just its first entry, so Yes and No give "Yes",
    // and the number 3 becomes the text "3". A multiple choice writes an array. Hour 8 and minute
    // 5 are padded to "08:05".
    const Case cases[] = {
        {"single choice text", single, "\"Yes\"", fnd::Any(single->choiceAnswers)},
        {"quote escaped", choices(PLQQuestionType::SingleChoice, {makeString("say \"hi\"")}), R"("say \"hi\"")", {}},
        {"single choice of a number", choices(PLQQuestionType::SingleChoice, {Number::integer(3)}), "\"3\"", {}},
        {"multiple choice",
         choices(PLQQuestionType::MultipleChoice, {makeString("a"), makeString("b")}),
         R"(["a","b"])",
         {}},
        {"time of day", eight, "\"08:05\"", fnd::Any(eight->dateComponentsAnswer)},
        {"time without minute", timeOfDay(8, std::nullopt), std::nullopt, {}},
        {"boolean yes", yesNo(Number::boolean(true)), "true", std::string("true")},
        {"boolean no", yesNo(Number::boolean(false)), "false", std::string("false")},
        {"boolean unanswered", yesNo(nullptr), std::nullopt, {}},
        {"date as its own JSON", date, "\"" + fnd::iso8601String(fnd::Date(0)) + "\"", fnd::Any(date->dateAnswer)},
        {"number", numeric, "42", fnd::Any(numeric->numericAnswer)},
        {"text", text(makeString("Ada")), "\"Ada\"", fnd::Any(makeString("Ada"))},
        // Told apart from a question never answered.
        {"don't know", text(pollaris::PLQDontKnowAnswer::answer()), R"({"_class":"PLQDontKnowAnswer"})", {}},
    };
    for (const auto& c : cases) {
        auto provider = bridged(c.result);
        ASSERT_NE(provider, nullptr) << c.name;
        EXPECT_EQ(provider->jsonContent(), c.json) << c.name;
        // A row that has an answer but names no expected value, such as the escaped quote, skips
        // this check. The unanswered boolean has neither, so there the lookup itself must come
        // back empty.
        if (c.answer.hasValue() || !c.result->answer()) {
            EXPECT_EQ(provider->fetchValue("answer"), c.answer) << c.name;
        }
    }
}

TEST(PollarisResultBridge, QuestionContentAndKeys) {
    auto numeric = pollaris::PLQNumericQuestionResult::create("count");
    numeric->setAnswer(Number::integer(42));
    auto provider = bridged(numeric);
    // Content nests the answer under the question's identifier and uses its text form, so the
    // number 42 appears as the string "42".
    EXPECT_EQ(provider->content(),
              (brivant::ValueProvider::Content{{"count", fnd::Any::Map{{"answer", std::string("42")}}}}));
    // Lookup keys are case-sensitive, and the question's own identifier is not one of them: that
    // name is for the session to resolve.
    EXPECT_FALSE(provider->fetchValue("Answer").hasValue());
    EXPECT_FALSE(provider->fetchValue("count").hasValue());
    EXPECT_EQ(provider->fetchProvider("answer"), nullptr);

    // An answer with neither a text form nor a coded form contributes nothing.
    auto dictionary = fnd::Dictionary::of({{"a", Number::integer(1)}});
    EXPECT_TRUE(bridged(text(dictionary))->content().empty());
    // The two outputs are independent. The same dictionary answer that leaves the content empty
    // still has a JSON text.
    EXPECT_EQ(bridged(text(dictionary))->jsonContent(), R"({"a":1})");
    EXPECT_TRUE(bridged(text(nullptr))->content().empty());
}

TEST(PollarisResultBridge, ChoiceResultNamesItsFirstTextAsDestination) {
    // The text "not a trigger" keeps a failed cast apart from a trigger that has no key. Both
    // would otherwise come back as nullopt.
    auto destination = [](std::vector<fnd::Id> values) {
        auto trigger = std::dynamic_pointer_cast<brivant::NavigationTriggerResult>(
            asStepResult(choices(PLQQuestionType::SingleChoice, std::move(values))));
        return trigger ? trigger->navigationDestinationKey() : std::optional<std::string>("not a trigger");
    };
    EXPECT_EQ(destination({makeString("north"), makeString("south")}), "north");
    // Only the first entry counts. With a number in front the result has no destination, and the
    // search does not move on to "south".
    EXPECT_EQ(destination({Number::integer(1), makeString("south")}), std::nullopt);
    EXPECT_EQ(destination({}), std::nullopt);
    EXPECT_EQ(std::dynamic_pointer_cast<brivant::NavigationTriggerResult>(asStepResult(text(makeString("x")))),
              nullptr);
}

TEST(PollarisResultBridge, StoredQuestionsAnswerSessionPathsAndJSON) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()));
    auto step = pollaris::PLQStepResult::create("form");
    // The children are stored one by one under their own identifiers, so the paths below begin
    // with "agree" and "wake" and not with "form".
    step->setResults({yesNo(Number::boolean(true)), timeOfDay(7, 30)});
    for (const auto& child :
         std::dynamic_pointer_cast<brivant::StepResultCollection>(asStepResult(step))->bvResults()) {
        session->appendProvider(child);
    }
    EXPECT_EQ(session->resolveValue("{agree.answer} at {wake.answer}"), "true at 07:30");
    // The comparison is on exact text, so it also fixes the space after each colon and the lack of
    // one after the comma.
    EXPECT_EQ(session->jsonContent(), R"({"agree": true,"wake": "07:30"})");
}

TEST(DictionaryResult, EncodableElementsMakeTheContent) {
    // A plain Pollaris result is the one element here that cannot be encoded. Four elements go in
    // and three reach the content, but a direct lookup still finds the fourth.
    auto opaque = pollaris::PLQResult::create("opaque");
    brivant::DictionaryResult result("profile", {{"name", std::string("Ada")},
                                                 {"age", 36},
                                                 {"address", fnd::Any::Map{{"city", std::string("Bonn")}}},
                                                 {"opaque", opaque}});
    auto content = result.content();
    EXPECT_EQ(content.size(), 3u);
    EXPECT_FALSE(content.contains("opaque"));
    // The members appear in key order, and the dictionary's own identifier, "profile", is not part
    // of the text.
    EXPECT_EQ(result.jsonContent(), R"({"address":{"city":"Bonn"},"age":36,"name":"Ada"})");
    EXPECT_EQ(result.fetchValue("opaque"), fnd::Any(opaque));
    EXPECT_FALSE(result.fetchValue("missing").hasValue());
    // Text and dictionary elements can be fetched as providers; the number and the plain Pollaris
    // result cannot, though both can be read as values.
    EXPECT_NE(result.fetchProvider("name"), nullptr);
    EXPECT_NE(result.fetchProvider("address"), nullptr);
    EXPECT_EQ(result.fetchProvider("age"), nullptr);
    EXPECT_EQ(result.fetchProvider("opaque"), nullptr);

    // A date is encodable, but the JSON writer cannot write it.
    brivant::DictionaryResult dated("d", {{"when", fnd::Date(0)}});
    EXPECT_EQ(dated.jsonContent(), std::nullopt);
}

TEST(DictionaryResult, NestedQuestionResultIsAProvider) {
    // The element is the Pollaris question itself, not a bridge. fetchProvider must wrap it, so
    // that the key "answer" works on what it returns.
    brivant::DictionaryResult result("outer", {{"inner", text(makeString("Ada"))}});
    auto inner = result.fetchProvider("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->fetchValue("answer"), fnd::Any(makeString("Ada")));
}

} // namespace
