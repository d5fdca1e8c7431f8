/*
 * Follows the completion step from its JSON to the finished workflow: the icon type the builder
 * picks, the path and styling of the badge, and whole runs that end on the completion screen. The
 * first two tests build a step or a CompletionView directly. The end-to-end tests drive a
 * WorkflowHarness, where timed pushes and animations move on as the harness clock is advanced or
 * settled, so the screen is read after that.
 */
#include "Steps/Completion/BVCompletionStep.h"
#include "Steps/Completion/CompletionView.h"
#include "Steps/StepsTestSupport.h"
#include "support/SourceTree.h"
#include "support/WorkflowHarness.h"
#include "ui/BezierPath.h"
#include "ui/LayerAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivant::BVCompletionStep;
using brivant::BVCompletionStepViewController;
using brivant::CompletionView;
using brivant::IconType;

TEST(BVCompletionStep, OnlyTheExactTextFailureGivesTheFailureBadge) {
    struct Case {
        const char* iconType; // the JSON value, none for an absent key
        IconType expected;
    };
    // Each entry is raw JSON, quotes included, so 3 arrives as a number and not as text. A
    // different case, an unknown word, a wrong type and an absent key all fall back to success
    // instead of failing the build.
    const Case cases[] = {{R"("failure")", IconType::failure},
                          {R"("success")", IconType::success},
                          {R"("Failure")", IconType::success},
                          {R"("broken")", IconType::success},
                          {"3", IconType::success},
                          {nullptr, IconType::success}};
    auto session = stepstest::freshSession();
    // The table translates the step's text, so finding "Fertig" below shows that the builder
    // localizes it.
    auto services = stepstest::servicesWith({{"All done", "Fertig"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iconType ? c.iconType : "absent");
        std::string json = R"({"type": "completion", "identifier": "end", "uuid": "u-end", "text": "All done")";
        if (c.iconType) {
            json += std::string(R"(, "icon_type": )") + c.iconType;
        }
        // The object is closed after the optional key, which keeps the JSON valid when icon_type
        // is left out.
        json += "}";
        auto step =
            stepstest::buildCoreStep<BVCompletionStep>(brivant::CoreStepType::completion, json, services, session);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->iconType(), c.expected);
        EXPECT_EQ(step->text(), "Fertig");
        EXPECT_EQ(step->session(), session);
    }
}

TEST(BVCompletionStep, TheBadgeIsACircleWithAWhiteMarkOfATenthOfItsSide) {
    using Element = ui::BezierPath::Element;
    // Reads the first point of each element, which is enough for moveTo and lineTo, as they carry
    // one point each.
    auto points = [](const CompletionView& view) {
        std::vector<std::pair<Element::Type, ui::Point>> list;
        for (const auto& element : view.shapeLayer()->path()->elements()) {
            list.emplace_back(element.type, element.points[0]);
        }
        return list;
    };
    auto success = CompletionView::create(IconType::success, 80);
    // The corners of the check mark are fractions of the side: for 80 they are (21.6, 41.6),
    // (33.6, 54.4) and (54.4, 25.6). They are compared exactly, so the products are written out
    // instead of rounded results.
    EXPECT_EQ(points(*success),
              (std::vector<std::pair<Element::Type, ui::Point>>{{Element::Type::moveTo, {0.27 * 80, 0.52 * 80}},
                                                                {Element::Type::lineTo, {0.42 * 80, 0.68 * 80}},
                                                                {Element::Type::lineTo, {0.68 * 80, 0.32 * 80}}}));
    auto failure = CompletionView::create(IconType::failure, 80);
    // An exclamation mark: a stem from y 20 to y 44, then a line of no length at y 60. The round
    // line cap checked below turns that second line into a dot; with a butt cap it would not be
    // drawn.
    EXPECT_EQ(points(*failure), (std::vector<std::pair<Element::Type, ui::Point>>{{Element::Type::moveTo, {40, 20}},
                                                                                  {Element::Type::lineTo, {40, 44}},
                                                                                  {Element::Type::moveTo, {40, 60}},
                                                                                  {Element::Type::lineTo, {40, 60}}}));
    for (const auto& view : {success, failure}) {
        EXPECT_DOUBLE_EQ(view->shapeLayer()->lineWidth(), 8);
        EXPECT_EQ(view->shapeLayer()->lineCap(), ui::LineCap::round);
        EXPECT_EQ(view->shapeLayer()->strokeColor(), ui::Color::white());
        // Half the side of 80, which makes the square view a circle.
        EXPECT_DOUBLE_EQ(view->layer()->cornerRadius(), 40);
        EXPECT_EQ(view->intrinsicContentSize(), (ui::Size{80, 80}));
        EXPECT_EQ(view->backgroundColor(), view->tintColor());
        EXPECT_EQ(view->accessibilityLabel(), "Finished");
    }
}

namespace {

// The note comes first so that the completion screen is reached by a push; as the first step it
// would appear without one.
const char* const completionWorkflow = R"({"id": "5", "identifier": "done", "name": "Done", "steps": [
    {"type": "note", "identifier": "before", "uuid": "u-before", "text": "Before"},
    {"type": "completion", "identifier": "end", "uuid": "u-end", "title": "Thanks", "text": "All sent."}]})";

} // namespace

TEST(CompletionEndToEnd, AnAnimatedPushDrawsTheMarkAndDoneCompletesWithNothingStored) {
    testsupport::WorkflowHarness harness;
    ASSERT_TRUE(harness.start(completionWorkflow));
    // The push takes 0.35 s; the mark is drawn in the 0.3 s after it.
    harness.top()->goForward();
    dispatch::drainMain();
    // Stops 0.01 s after the push ends, while the mark is still being drawn. A longer advance
    // could finish the animation, and the lookup by key below would then have nothing to inspect.
    harness.clock.advance(dispatch::Seconds(0.36));
    dispatch::drainMain();
    auto screen = harness.top<BVCompletionStepViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->cancelButtonItem(), nullptr);
    EXPECT_EQ(screen->titleLabel()->textAlignment(), ui::TextAlignment::center);
    auto badge = screen->completionView();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(screen->contentStackView()->arrangedSubviews().front(), screen->checkmarkStackView());
    // The badge already holds its end value although the drawing has just begun; the course from
    // there is carried by the animation object.
    EXPECT_DOUBLE_EQ(badge->animationPoint(), 1.0);
    auto animation = std::dynamic_pointer_cast<ui::BasicAnimation>(badge->shapeLayer()->animation("strokeEnd"));
    ASSERT_NE(animation, nullptr);
    EXPECT_DOUBLE_EQ(animation->duration, 0.3);
    EXPECT_EQ(animation->fillMode, ui::FillMode::both);
    EXPECT_EQ(animation->timingFunction, ui::TimingFunction(ui::TimingFunction::Name::easeInEaseOut));
    EXPECT_EQ(animation->toValue, ui::AnimationValue(1.0));
    // Lets the drawing finish before the button is tapped.
    harness.settle();

    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    // Finishing the workflow leaves no value under the step's identifier.
    EXPECT_FALSE(harness.session()->fetchValue("end").hasValue());
}

TEST(CompletionEndToEnd, WithoutAnimationTheMarkIsWholeAndAPictureTakesTheBadgesPlace) {
    testsupport::WorkflowHarness harness;
    // The completion step is the only step, so no push takes place and the mark has to be whole
    // from the start.
    ASSERT_TRUE(harness.start(R"({"id": "5", "identifier": "done", "steps": [
        {"type": "completion", "identifier": "end", "uuid": "u-end", "icon_type": "failure",
         "title": "Not sent", "text": "Try again later."}]})"));
    auto screen = harness.top<BVCompletionStepViewController>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->completionView(), nullptr);
    EXPECT_DOUBLE_EQ(screen->completionView()->shapeLayer()->strokeEnd(), 1.0);
    EXPECT_EQ(screen->completionView()->shapeLayer()->animation("strokeEnd"), nullptr);
    harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "completion-failure");

    testsupport::WorkflowHarness pictured;
    ASSERT_TRUE(pictured.start(R"({"id": "5", "identifier": "done", "steps": [
        {"type": "completion", "identifier": "end", "uuid": "u-end", "imageURL": "https://pictures.test/p.png"}]})"));
    auto withPicture = pictured.top<BVCompletionStepViewController>();
    ASSERT_NE(withPicture, nullptr);
    // With an imageURL the screen has no completion view at all, so callers must be ready for null
    // here.
    EXPECT_EQ(withPicture->completionView(), nullptr);
}

TEST(CompletionEndToEnd, TheTourEndsCompletedWithNothingStoredForItsSteps) {
    stepstest::FixtureApp app("tour");
    ASSERT_TRUE(stepstest::startTour(app));
    auto& harness = app.harness;
    ASSERT_TRUE(harness.tapContinue());
    // One tap leaves the first step; the clock then carries the tour on to the completion screen
    // without a second tap.
    harness.clock.advance(dispatch::Seconds(3));
    harness.settle();
    auto screen = harness.top<BVCompletionStepViewController>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->completionView(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<BVCompletionStep>(screen->bvStep())->iconType(), IconType::success);
    EXPECT_DOUBLE_EQ(screen->completionView()->shapeLayer()->strokeEnd(), 1.0);
    harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "completion-success");

    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    for (const char* step : {"welcome", "sending", "finished"}) {
        EXPECT_FALSE(harness.session()->fetchValue(step).hasValue()) << step;
    }
}
