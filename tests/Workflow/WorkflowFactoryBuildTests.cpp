/*
 * Builds workflows from small JSON definitions and checks what WorkflowFactory makes of them. The
 * fixture turns the JSON into WorkflowData and supplies two step factories, one of them fed by a
 * test plugin. build() takes the app's session and returns either a workflow or an error; a step
 * that fails or a repeated identifier loses the whole build. An unknown step type is no such
 * failure and becomes an UnsupportedStep. Each built workflow has a session of its own, so two
 * builds of one definition keep their answers apart.
 */
#include "Workflow/WorkflowFactory.h"

#include "Configuration/ParseError.h"
#include "Session/DictionaryResult.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/BVWorkflow.h"
#include "Workflow/PollarisStepFactory.h"
#include "Workflow/StepServices.h"
#include "Workflow/StepViewController.h"
#include "Workflow/UnsupportedStep.h"
#include "Workflow/WorkflowTestSupport.h"
#include "support/TestPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::ParseError;
using brivant::WorkflowData;
using brivant::WorkflowFactory;

namespace {

class WorkflowFactoryBuild : public ::testing::Test {
protected:
    std::shared_ptr<brivant::Session> appSession = workflowtest::makeSession();
    std::shared_ptr<testsupport::TestPlugin> plugin = std::make_shared<testsupport::TestPlugin>();
    // The one translation turns the name "Trip" into "Reise", which lets a test tell name() from
    // title().
    std::shared_ptr<brivant::StepServices> services = std::make_shared<brivant::StepServices>(
        nullptr, nullptr, nullptr, brivant::LocalizationService{{{"Trip", "Reise"}}}, nullptr, nullptr,
        std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});

    // A workflow "w" of the given steps (JSON objects) and navigation rules.
    WorkflowFactory factory(const std::string& steps, const std::string& rules = "[]",
                            std::optional<std::string> name = "Trip") const {
        WorkflowData data;
        data.id = "7";
        data.identifier = "w";
        data.name = std::move(name);
        data.sfSymbolName = "car";
        for (const auto& step : fnd::Json::parse(steps)) {
            brivant::StepData stepData;
            // Missing fields take a default instead of failing, so a test can leave out what it
            // does not check.
            stepData.type = step.value("type", "");
            stepData.identifier = step.value("identifier", "");
            stepData.uuid = step.value("uuid", "");
            stepData.disableBackOnNextStep = step.value("disableBackOnNextStep", false);
            // The whole JSON object goes along as content, so that fields of a single step type,
            // such as "text" or "formItems", reach the code that builds the step.
            stepData.content = step;
            data.steps.push_back(stepData);
        }
        data.navigationRules = workflowtest::parseRules(rules);
        return WorkflowFactory(
            data,
            WorkflowFactory::Dependencies{
                brivant::StepContext{"App", "Trip", brivant::Theme::current(), std::nullopt},
                {std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{plugin}),
                 std::make_shared<brivant::PollarisStepFactory>()},
                services});
    }

    static std::vector<std::string> identifiers(const brivant::Workflow& workflow) {
        std::vector<std::string> ids;
        for (const auto& step : workflow.bvSteps()) {
            ids.push_back(step->identifier());
        }
        return ids;
    }
};

TEST_F(WorkflowFactoryBuild, BuildsEveryStepInOrderWithTheDefinitionsFields) {
    auto built = factory(R"([{"type": "note", "identifier": "a", "uuid": "u-a", "text": "A"},
                              {"type": "hologram", "identifier": "b", "uuid": "u-b", "disableBackOnNextStep": true},
                              {"type": "pick", "identifier": "c", "uuid": "u-c"}])")
                     .build(appSession);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    const auto& workflow = **built;
    EXPECT_EQ(identifiers(workflow), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(workflow.identifier(), "w");
    EXPECT_EQ(workflow.id(), "7");
    EXPECT_EQ(workflow.name(), "Trip");
    EXPECT_EQ(workflow.title(), "Reise");
    EXPECT_EQ(workflow.systemImageName(), "car");
    EXPECT_EQ(workflow.bvSteps()[0]->uuid(), "u-a");

    auto unsupported = std::dynamic_pointer_cast<brivant::UnsupportedStep>(workflow.bvSteps()[1]);
    ASSERT_NE(unsupported, nullptr);
    // The definition gives "b" a uuid and disables back, but the unsupported step keeps neither.
    // The unknown type is named in its body text instead.
    EXPECT_EQ(unsupported->uuid(), std::nullopt);
    EXPECT_FALSE(unsupported->disableBackOnNextStep());
    EXPECT_NE(unsupported->errorBody().find("hologram"), std::string::npos);

    auto pick = std::dynamic_pointer_cast<testsupport::PickStep>(workflow.bvSteps()[2]);
    ASSERT_NE(pick, nullptr);
    // The step is bound to the workflow's session and not to the one passed to build(), so what it
    // reads and stores stays within this workflow.
    EXPECT_EQ(pick->session(), workflow.session());
    EXPECT_NE(workflow.session(), appSession);
}

TEST_F(WorkflowFactoryBuild, NoStepsBuildAnEmptyWorkflow) {
    auto built = factory("[]", "[]", std::nullopt).build(appSession);
    ASSERT_TRUE(built.has_value());
    EXPECT_TRUE((*built)->bvSteps().empty());
    EXPECT_EQ((*built)->title(), std::nullopt);
}

TEST_F(WorkflowFactoryBuild, ADuplicatedIdentifierFailsTheBuild) {
    // The second pair starts with an unknown type. Its UnsupportedStep still carries the
    // identifier "a" and so clashes with the note.
    for (const char* steps :
         {R"([{"type": "note", "identifier": "a", "text": "1"}, {"type": "note", "identifier": "a", "text": "2"}])",
          R"([{"type": "hologram", "identifier": "a"}, {"type": "note", "identifier": "a", "text": "2"}])"}) {
        auto built = factory(steps).build(appSession);
        ASSERT_FALSE(built.has_value()) << steps;
        EXPECT_EQ(built.error(), ParseError::invalidStepData("Step identifier 'a' is duplicated"));
    }
}

TEST_F(WorkflowFactoryBuild, AFailingStepEndsTheBuildWithTheWrappedCause) {
    auto built = factory(R"([{"type": "note", "identifier": "a", "text": "1"},
                              {"type": "note", "identifier": "b", "text": "2"},
                              {"type": "note", "identifier": "c"},
                              {"type": "form", "identifier": "d", "formItems": [{"_class": "PLQFormItem"}]}])")
                     .build(appSession);
    ASSERT_FALSE(built.has_value());
    // "a" and "b" pass, then "c" fails for want of a text. The error names the step and the
    // workflow and puts the step's own message after the line break. "d" leaves no trace in it,
    // because the build ends at the first failure.
    EXPECT_EQ(built.error(),
              ParseError::invalidWorkflowData("Failed to parse step 'c' in workflow 'w':\nA note needs a text"));
}

TEST_F(WorkflowFactoryBuild, EachBuildIsANewWorkflowOnItsOwnChildSession) {
    auto made = factory(
        R"([{"type": "note", "identifier": "a", "text": "1"}, {"type": "note", "identifier": "b", "text": "2"},
                            {"type": "note", "identifier": "c", "text": "3"}])",
        R"([{"from": "a", "rules": [{"to": "c", "propertyKeyPath": "a.text", "operand": "==", "value": "go"}]}])");
    // Both builds come from one factory, so anything it kept and handed out twice would show up as
    // equal pointers below.
    auto first = made.build(appSession);
    auto second = made.build(appSession);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(*first, *second);
    EXPECT_NE((*first)->session(), (*second)->session());
    EXPECT_NE((*first)->bvSteps()[0], (*second)->bvSteps()[0]);

    (*first)->session()->appendProvider(
        std::make_shared<brivant::DictionaryResult>("a", fnd::Any::Map{{"text", "go"}}));
    // Only the first session holds a.text = "go", so the rule matches there and jumps to "c". In
    // the second workflow the rule finds no such value and the next step in order, "b", follows.
    // The app session gets no provider "a", so an answer in the child does not reach its parent.
    EXPECT_EQ((*first)->stepAfterStep(*(*first)->bvSteps()[0])->identifier(), "c");
    EXPECT_EQ((*second)->stepAfterStep(*(*second)->bvSteps()[0])->identifier(), "b");
    EXPECT_EQ(appSession->provider("a"), nullptr);

    auto rules = std::dynamic_pointer_cast<brivant::BVWorkflow>(*first)->stepNavigationRules();
    ASSERT_EQ(rules.count("a"), 1u);
    // The rule set of "a" holds the first workflow's own session, which is why the same rule could
    // lead to two different steps above.
    EXPECT_EQ(rules.at("a")->session(), (*first)->session());
}

} // namespace
