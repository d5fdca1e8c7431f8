/*
 * Checks that Analytics hands each event to its workers, that events carry the right names and
 * parameters, and what the console worker prints. Recording workers write into one shared log, so
 * the order between workers can be seen as well as the order of events. The console test captures
 * the real printed lines and compares them letter by letter.
 */
#include "Shell/ConsoleWorker.h"
#include "Workflow/Analytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using brivant::Analytics;
using brivant::AppEvent;

namespace {

// Writes "worker:name" for every event into a shared log and keeps the parameters.
class AnalyticsRecordingWorker : public brivant::AnalyticsWorker {
public:
    // The log is held by reference, so the vector must outlive the worker.
    AnalyticsRecordingWorker(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
    void logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) override {
        log_.push_back(tag_ + ":" + name);
        // Overwritten by each event, and also emptied by one without parameters.
        lastParameters = parameters;
    }
    std::optional<fnd::Any::Map> lastParameters;

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

std::set<std::string> analyticsKeysOf(const std::optional<fnd::Any::Map>& map) {
    std::set<std::string> keys;
    // value_or returns a map by value, and the range-for keeps that temporary alive for the whole
    // loop. A missing map gives no keys.
    for (const auto& entry : map.value_or(fnd::Any::Map{})) {
        keys.insert(entry.first);
    }
    return keys;
}

} // namespace

TEST(AnalyticsFacade, HandsEveryEventToTheWorkersInListOrder) {
    std::vector<std::string> log;
    auto first = std::make_shared<AnalyticsRecordingWorker>("console", log);
    auto second = std::make_shared<AnalyticsRecordingWorker>("ahoy", log);
    Analytics analytics{{first, second}};
    // A copy holds the same worker pointers, so an event logged through it lands in the same log.
    Analytics copy = analytics;
    analytics.logEvent(AppEvent::workflowOpened("7"));
    copy.logEvent(AppEvent::appOpened());
    EXPECT_EQ(log, (std::vector<std::string>{"console:workflow_opened", "ahoy:workflow_opened", "console:app_opened",
                                             "ahoy:app_opened"}));
    // The last event had no parameters, so the workflow_id of the one before must be gone.
    EXPECT_FALSE(second->lastParameters.has_value());

    Analytics{}.logEvent(AppEvent::appOpened()); // no workers: nothing to reach, nothing to fail
    EXPECT_EQ(log.size(), 4u);
}

TEST(AnalyticsFacade, EventsCarryTheirNamesAndExactParameters) {
    struct Case {
        AppEvent event;
        std::string name;
        std::optional<fnd::Any::Map> parameters;
    };
    const std::vector<Case> cases = {
        {AppEvent::workflowOpened("w1"), "workflow_opened", fnd::Any::Map{{"workflow_id", fnd::Any("w1")}}},
        {AppEvent::workflowCancelled("w2"), "workflow_cancelled", fnd::Any::Map{{"workflow_id", fnd::Any("w2")}}},
        {AppEvent::workflowCompleted("w3"), "workflow_completed", fnd::Any::Map{{"workflow_id", fnd::Any("w3")}}},
        {AppEvent::stepOpened("w4", "u-1", "intro"), "step_opened",
         fnd::Any::Map{
             {"workflow_id", fnd::Any("w4")}, {"step_uuid", fnd::Any("u-1")}, {"step_identifier", fnd::Any("intro")}}},
        {AppEvent::appOpened(), "app_opened", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.name(), c.name);
        EXPECT_EQ(c.event.parameters(), c.parameters);
    }
    EXPECT_EQ(analyticsKeysOf(AppEvent::stepOpened("w", "u", "s").parameters()),
              (std::set<std::string>{"workflow_id", "step_uuid", "step_identifier"}));
}

// Parameters are printed in key order, and none at all looks the same as an empty map, "[:]". Text
// values are escaped twice, once as a quoted value and once with the whole line: the single
// backslash in back\slash becomes two, then four.
TEST(AnalyticsFacade, ConsoleWorkerPrintsOneQuotedEscapedLine) {
    testsupport::LogCapture capture;
    brivant::ConsoleWorker console;
    Analytics analytics{{std::make_shared<brivant::ConsoleWorker>()}};
    analytics.logEvent(AppEvent::appOpened());
    analytics.logEvent(AppEvent::stepOpened("12", "a\"b", "back\\slash"));
    console.logEvent("custom", fnd::Any::Map{});
    std::vector<std::string> lines;
    for (const auto& line : capture.lines()) {
        lines.push_back(line.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"("Event: app_opened, Parameters: [:]")",
                         R"("Event: step_opened, Parameters: [\"step_identifier\": \"back\\\\slash\", )"
                         R"(\"step_uuid\": \"a\\\"b\", \"workflow_id\": \"12\"]")",
                         R"("Event: custom, Parameters: [:]")",
                     }));
}
