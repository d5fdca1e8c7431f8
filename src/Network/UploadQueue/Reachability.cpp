#include "Network/UploadQueue/Reachability.h"

#include "foundation/NotificationCenter.h"

#include <array>
#include <utility>

namespace brivant {
namespace {
constexpr std::array<std::pair<ReachabilityStatus, std::string_view>, 3> rawValues{{
    {ReachabilityStatus::offline, "offline"},
    {ReachabilityStatus::online, "online"},
    {ReachabilityStatus::unknown, "unknown"},
}};
} // namespace

std::string rawValue(ReachabilityStatus status) {
    for (const auto& [value, raw] : rawValues) {
        if (value == status) {
            return std::string(raw);
        }
    }
    return {};
}

std::optional<ReachabilityStatus> fromRawValue(std::type_identity<ReachabilityStatus>, std::string_view raw) {
    for (const auto& [value, text] : rawValues) {
        if (text == raw) {
            return value;
        }
    }
    return std::nullopt;
}

ReachabilityStatus reachabilityStatus(net::ReachabilityFlags flags) {
    constexpr auto kept = net::ReachabilityFlag::reachable | net::ReachabilityFlag::connectionRequired;
    return (flags & kept) == net::ReachabilityFlag::reachable ? ReachabilityStatus::online
                                                              : ReachabilityStatus::offline;
}

const std::string& Reachability::kReachabilityStatusNotificationName() {
    static const std::string name = "com.brivant.core.reachability.status-changed";
    return name;
}

void Reachability::startMonitoring() const {
    // The callback knows nothing of this instance, so releasing it does not stop the reports.
    net::ReachabilitySource::shared()->watch(host_, [](net::ReachabilityFlags flags) {
        fnd::NotificationCenter::defaultCenter()->post(kReachabilityStatusNotificationName(), nullptr,
                                                       {{std::string(kStatusUserInfo), reachabilityStatus(flags)}});
    });
}

} // namespace brivant
