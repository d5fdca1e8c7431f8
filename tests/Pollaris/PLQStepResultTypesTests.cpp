/*
 * Checks how the video and web view step results archive, copy, compare and hash their own
 * properties. The first test runs a table of properties through a shared helper, and the later
 * ones pin down what a table can't show: the loss of precision in archives, the independence of
 * copies, and comparison with absent values or with the base class.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStepResult.h"
#include "Pollaris/Common/Model/PLQWebViewStepResult.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::copyOf;

TEST(PLQVideoAndWebResults, PropertiesTakePartInEverything) {
    // 2.5 survives the archive's 32-bit float exactly.
    testing::expectParticipation([] { return PLQVideoInstructionStepResult::create("video"); },
                                 {{"playbackStoppedTime", Number::floating(2.5), true, true, true, true},
                                  {"playbackCompleted", Number::boolean(true), true, true, true, true}});
    testing::expectParticipation([] { return PLQWebViewStepResult::create("web"); },
                                 {{"result", makeString("{\"signed\":true}"), true, true, true, true}});
}

// The time is a double in memory but a 32-bit float in the archive, so 12.3456789 comes back as
// the nearest float, widened again.
TEST(PLQVideoAndWebResults, StoppedTimesArchiveAsThirtyTwoBitFloats) {
    auto result = PLQVideoInstructionStepResult::create("video");
    EXPECT_EQ(result->playbackStoppedTime, 0.0);
    EXPECT_FALSE(result->playbackCompleted);
    result->playbackStoppedTime = 12.3456789;
    result->playbackCompleted = true;

    auto restored = testsupport::archiveRoundTrip(result);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->playbackStoppedTime, static_cast<double>(12.3456789f));
    EXPECT_NE(restored->playbackStoppedTime, 12.3456789);
    EXPECT_TRUE(restored->playbackCompleted);
    EXPECT_EQ(restored->identifier, "video");
    EXPECT_EQ(restored->startDate, result->startDate);
    EXPECT_FALSE(restored->isEqual(*result)) << "the narrowed time no longer matches";

    // Putting the original double back restores equality, so the time was the only difference and
    // is compared without tolerance.
    restored->playbackStoppedTime = result->playbackStoppedTime;
    EXPECT_TRUE(restored->isEqual(*result));
}

TEST(PLQVideoAndWebResults, CopiesAreEqualAndIndependent) {
    auto result = PLQVideoInstructionStepResult::create("video");
    result->playbackStoppedTime = 4.25;
    auto copy = copyOf(result);
    EXPECT_TRUE(copy->isEqual(*result));
    EXPECT_EQ(copy->hash(), result->hash());

    // The source changes after the copy was made, and the copy must keep its 4.25 and its unset
    // flag.
    result->playbackStoppedTime = 9;
    result->playbackCompleted = true;
    EXPECT_EQ(copy->playbackStoppedTime, 4.25);
    EXPECT_FALSE(copy->playbackCompleted);
    EXPECT_FALSE(copy->isEqual(*result));
}

TEST(PLQVideoAndWebResults, AbsentWebResultTextsAreEqualOnlyToEachOther) {
    auto first = PLQWebViewStepResult::create("web");
    auto second = PLQWebViewStepResult::create("web");
    // The dates are lined up so that the result text alone decides the comparisons below.
    second->startDate = first->startDate;
    second->endDate = first->endDate;
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());

    // A text on one side only makes the two unequal in either direction, and giving the other side
    // the same text makes them equal again.
    second->result = "";
    EXPECT_FALSE(first->isEqual(*second));
    EXPECT_FALSE(second->isEqual(*first));
    first->result = "";
    EXPECT_TRUE(first->isEqual(*second));

    // A web result never equals a plain result with the same fields.
    auto plain = PLQResult::create("web");
    auto web = PLQWebViewStepResult::create("web");
    web->startDate = plain->startDate;
    web->endDate = plain->endDate;
    // Both directions are checked because each call starts in the isEqual of a different class.
    EXPECT_FALSE(plain->isEqual(*web));
    EXPECT_FALSE(web->isEqual(*plain));
}

} // namespace
} // namespace pollaris
