#pragma once

#include "Workflow/Analytics.h"

#include <optional>
#include <string>

namespace brivant {

// Prints each event as one debug line: "Event: NAME, Parameters: DICT".
class ConsoleWorker : public AnalyticsWorker {
public:
    void logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) override;
};

} // namespace brivant
