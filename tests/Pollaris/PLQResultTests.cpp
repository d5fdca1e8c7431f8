/*
 * Exercises plain results, collections of results and step results, from creation through copying,
 * lookup and description to archiving. Collections derive answers such as saveability from their
 * children, so the tests mostly build small trees and inspect them from the parent. Step results
 * also record which assistive technology is running when they are created. That state is global,
 * so the test that switches it uses a fixture that resets it afterwards.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"
#include "ui/Accessibility.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;

// A result that carries data, as question results do.
class SaveableResult : public fnd::Subclass<SaveableResult, PLQResult> {
public:
    // A plain result reports false, so a collection can become saveable only through a child like
    // this one.
    bool isSaveable() const override { return true; }
    static void describe(fnd::ClassBuilder<SaveableResult>& c) { c.name("TestSaveableResult"); }
};

std::shared_ptr<PLQResult> child(const std::string& identifier) {
    return PLQResult::create(identifier);
}

fnd::Id children() {
    return fnd::Array::of({child("a"), child("b")});
}

class AssistiveTechnology : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early. Otherwise a flag left on would be recorded
    // by step results in later tests, and the description that expects "None" would fail.
    void TearDown() override {
        ui::accessibility::setScreenReaderRunning(false);
        ui::accessibility::setSwitchControlRunning(false);
    }
};

TEST(PLQResultModel, PropertiesTakePartAsTheirTablesSay) {
    const std::vector<testing::Participation> base{
        {"identifier", makeString("other"), true, true, true, true},
        {"startDate", fnd::Boxed<fnd::Date>::make(fnd::Date(1000)), true, true, true, true},
        {"endDate", fnd::Boxed<fnd::Date>::make(fnd::Date(2000)), true, true, true, true},
        {"userInfo", fnd::Dictionary::of({{"k", makeString("v")}}), true, true, true, true},
    };
    testing::expectParticipation([] { return PLQResult::create("r"); }, base);
    // Each table copies the previous one and adds rows, so the properties of a base class are
    // checked again on each class built on it.
    auto collection = base;
    collection.push_back({"results", children(), true, true, true, true});
    testing::expectParticipation([] { return PLQCollectionResult::create("c"); }, collection);
    auto step = collection;
    step.push_back({"enabledAssistiveTechnology", makeString("VoiceOver"), true, true, true, true});
    // With all four flags off, the mark for previous results takes no part in any of the checked
    // operations. The archive test below confirms that it is not restored.
    step.push_back({"isPreviousResult", Number::boolean(true), false, false, false, false});
    testing::expectParticipation([] { return PLQStepResult::create("s"); }, step);
}

TEST(PLQResultModel, NewResultsAreStampedAndCopiesKeepTheirDates) {
    // The two readings bracket the creation, so the dates can be checked without knowing the exact
    // time. The comparisons allow equality because the clock may not advance between them.
    auto before = fnd::Date::now();
    auto result = PLQResult::create(std::nullopt);
    auto after = fnd::Date::now();
    ASSERT_TRUE(result->startDate && result->endDate);
    EXPECT_LE(before, *result->startDate);
    EXPECT_LE(*result->startDate, *result->endDate);
    EXPECT_LE(*result->endDate, after);

    // Fixed dates far from now make sure that a copy stamped afresh would be noticed.
    result->startDate = fnd::Date(10);
    result->endDate = fnd::Date(20);
    auto copy = std::dynamic_pointer_cast<PLQResult>(result->copy());
    EXPECT_EQ(copy->startDate, fnd::Date(10));
    EXPECT_EQ(copy->endDate, fnd::Date(20));
    EXPECT_FALSE(result->isSaveable());
}

TEST(PLQResultModel, CollectionsStartEmptyAndAreSaveableThroughTheirChildren) {
    auto collection = PLQCollectionResult::create("c");
    EXPECT_TRUE(collection->results().empty());
    EXPECT_FALSE(collection->firstResult());
    EXPECT_FALSE(collection->isSaveable());

    collection->setResults({child("a")});
    EXPECT_FALSE(collection->isSaveable());
    // One saveable child is enough, even when it comes after one that is not.
    collection->setResults({child("a"), std::make_shared<SaveableResult>()});
    EXPECT_TRUE(collection->isSaveable());
    EXPECT_TRUE(fnd::isEqual(collection->valueForKey("saveable"), Number::boolean(true)));
    // The first child by position, whether or not it is saveable.
    EXPECT_EQ(collection->firstResult()->identifier, "a");
}

TEST(PLQResultModel, CollectionCopiesHoldCopiesOfTheChildren) {
    auto source = PLQCollectionResult::create("c");
    source->setResults({child("a")});
    auto copy = std::dynamic_pointer_cast<PLQCollectionResult>(source->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*source));
    EXPECT_NE(copy->results()[0], source->results()[0]);
    // Writing to the copied child shows that the children are separate objects, not just separate
    // lists.
    copy->results()[0]->identifier = "changed";
    EXPECT_EQ(source->results()[0]->identifier, "a");

    auto given = child("g");
    // Unlike setResults, which keeps the given objects, this setter stores equal copies.
    source->setResultsCopyObjects({given});
    EXPECT_NE(source->results()[0], given);
    EXPECT_TRUE(source->results()[0]->isEqual(*given));
}

TEST(PLQResultModel, LookupWalksFromTheLastChild) {
    auto collection = PLQCollectionResult::create("c");
    auto first = child("a");
    auto second = child("b");
    auto third = child("a");
    // The identifier "a" occurs twice, and the later child wins. The child without an identifier
    // stands last, so a walk from the end meets it first and has to pass over it.
    collection->setResults({first, second, third, PLQResult::create(std::nullopt)});
    EXPECT_EQ(collection->resultForIdentifier("a"), third);
    EXPECT_EQ(collection->resultForIdentifier("b"), second);
    EXPECT_FALSE(collection->resultForIdentifier("z"));
    EXPECT_FALSE(collection->resultForIdentifier(std::nullopt)) << "an absent identifier matches nothing";
}

TEST(PLQResultModel, DescriptionsIndentTheirChildren) {
    using testing::withoutAddresses;
    EXPECT_EQ(withoutAddresses(PLQResult::create("a")->description()), "<PLQResult: ADDR; identifier: \"a\">");
    EXPECT_EQ(withoutAddresses(PLQResult::create(std::nullopt)->descriptionWithNumberOfPaddingSpaces(2)),
              "  <PLQResult: ADDR; identifier: \"(null)\">");
    EXPECT_EQ(withoutAddresses(PLQCollectionResult::create("c")->descriptionWithNumberOfPaddingSpaces(2)),
              "  <PLQCollectionResult: ADDR; identifier: \"c\"; results: ()>");

    // Padding applies to the whole block: with 1, the children are indented by 1 + 4 = 5 spaces
    // and the closing bracket by 1. Commas separate the children, with none after the last.
    auto step = PLQStepResult::create("s", {child("a"), child("b")});
    EXPECT_EQ(withoutAddresses(step->descriptionWithNumberOfPaddingSpaces(1)),
              " <PLQStepResult: ADDR; identifier: \"s\"; enabledAssistiveTechnology: None; results: (\n"
              "     <PLQResult: ADDR; identifier: \"a\">,\n"
              "     <PLQResult: ADDR; identifier: \"b\">\n"
              " )>");
}

TEST_F(AssistiveTechnology, StepResultsNoteTheRunningTechnology) {
    EXPECT_FALSE(PLQStepResult::create("s", {})->enabledAssistiveTechnology());

    ui::accessibility::setSwitchControlRunning(true);
    auto switchControl = PLQStepResult::create("s", {});
    EXPECT_EQ(switchControl->enabledAssistiveTechnology(), std::string(ui::accessibility::switchControlIdentifier));

    // Switch control is still on, so this step is created with both running and shows that the
    // screen reader takes precedence.
    ui::accessibility::setScreenReaderRunning(true);
    auto voiceOver = PLQStepResult::create("s", {});
    EXPECT_EQ(voiceOver->enabledAssistiveTechnology(), std::string(ui::accessibility::screenReaderIdentifier));
    EXPECT_NE(voiceOver->description().find(std::string("enabledAssistiveTechnology: ") +
                                            ui::accessibility::screenReaderIdentifier + ";"),
              std::string::npos);

    ui::accessibility::setScreenReaderRunning(false);
    ui::accessibility::setSwitchControlRunning(false);
    // An update with nothing running leaves the recorded value alone, so a result keeps the
    // technology that was in use earlier.
    voiceOver->updateEnabledAssistiveTechnology();
    EXPECT_EQ(voiceOver->enabledAssistiveTechnology(), std::string(ui::accessibility::screenReaderIdentifier))
        << "kept when nothing runs";
}

TEST(PLQResultModel, StepResultsRoundTripThroughArchives) {
    auto step = PLQStepResult::create("s", {child("a"), std::make_shared<SaveableResult>()});
    step->userInfo = fnd::Dictionary::of({{"n", Number::integer(3)}});
    // Set to true so that the false after decoding shows the flag was left out of the archive. The
    // two steps are equal all the same, because equality ignores it.
    step->isPreviousResult = true;
    // The test's own subclass is handed over along with the step, since it occurs among the
    // children to be decoded.
    auto decoded = testsupport::archiveRoundTrip(step, {&SaveableResult::staticClass()});
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*step));
    EXPECT_FALSE(decoded->isPreviousResult);
    // Holds only if the second child came back as SaveableResult; a plain result in its place
    // would give false.
    EXPECT_TRUE(decoded->isSaveable());
}

} // namespace
} // namespace pollaris
