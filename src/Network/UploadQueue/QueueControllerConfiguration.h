#pragma once

#include "foundation/Coding.h"

#include <tuple>

namespace brivant {

class QueueControllerNetworkAsyncTaskService;

// Whether the upload queue shows the number of stored items on the application icon. Coded as
// {"badgeAppIconWithQueueCount": Boolean}, the key required.
class QueueControllerConfiguration {
public:
    QueueControllerConfiguration() = default;
    static QueueControllerConfiguration disabled() { return {}; }

    bool showQueueOnBadge() const { return showQueueOnBadge_; }

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("badgeAppIconWithQueueCount", &QueueControllerConfiguration::showQueueOnBadge_)};
    }

private:
    // Only the service sets it, from the app definition.
    friend class QueueControllerNetworkAsyncTaskService;
    bool showQueueOnBadge_ = false;
};

} // namespace brivant
