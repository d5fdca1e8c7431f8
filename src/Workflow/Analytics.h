#pragma once

#include "foundation/Any.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The events the engine logs and whom it hands them to; the shell supplies the workers.

// Receives every logged event; decides itself what to do with it.
class AnalyticsWorker {
public:
    virtual ~AnalyticsWorker() = default;
    virtual void logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) = 0;
};

class AnalyticsEvent {
public:
    virtual ~AnalyticsEvent() = default;
    virtual std::string name() const = 0;
    // Absent and empty differ: workers see which one.
    virtual std::optional<fnd::Any::Map> parameters() const = 0;
};

// Hands events to its workers. Copies share the workers.
struct Analytics {
    std::vector<std::shared_ptr<AnalyticsWorker>> workers;

    // Every worker, in list order, synchronously on the caller's thread.
    void logEvent(const AnalyticsEvent& event) const;
};

// The usage events of the app itself.
class AppEvent : public AnalyticsEvent {
public:
    enum class Kind { workflowOpened, workflowCancelled, workflowCompleted, stepOpened, appOpened };

    static AppEvent workflowOpened(std::string workflowId) { return AppEvent(Kind::workflowOpened, {workflowId}); }
    static AppEvent workflowCancelled(std::string workflowId) {
        return AppEvent(Kind::workflowCancelled, {workflowId});
    }
    static AppEvent workflowCompleted(std::string workflowId) {
        return AppEvent(Kind::workflowCompleted, {workflowId});
    }
    static AppEvent stepOpened(std::string workflowId, std::string stepUUID, std::string stepIdentifier) {
        return AppEvent(Kind::stepOpened, {workflowId, stepUUID, stepIdentifier});
    }
    static AppEvent appOpened() { return AppEvent(Kind::appOpened, {}); }

    Kind kind() const { return kind_; }
    std::string name() const override;
    std::optional<fnd::Any::Map> parameters() const override;

private:
    AppEvent(Kind kind, std::vector<std::string> payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::vector<std::string> payload_;
};

} // namespace brivant
