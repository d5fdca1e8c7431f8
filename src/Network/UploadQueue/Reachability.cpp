/*
 * Turns the flags that the network source reports for a host into a status and broadcasts it
 * through the default notification centre. startMonitoring registers a callback that captures
 * nothing; on a report it maps the flags with reachabilityStatus and posts the result. One table
 * serves both directions of the text form, so rawValue and fromRawValue stay in step.
 */
#include "Network/UploadQueue/Reachability.h"

#include "foundation/NotificationCenter.h"
#include "foundation/RawValueTable.h"

namespace brivant {
namespace {
constexpr auto rawValues = fnd::rawValueTable<ReachabilityStatus>({
    {ReachabilityStatus::offline, "offline"},
    {ReachabilityStatus::online, "online"},
    {ReachabilityStatus::unknown, "unknown"},
});
} // namespace

std::string rawValue(ReachabilityStatus status) {
    return std::string(rawValues.rawValue(status));
}

std::optional<ReachabilityStatus> fromRawValue(std::type_identity<ReachabilityStatus>, std::string_view raw) {
    return rawValues.value(raw);
}

ReachabilityStatus reachabilityStatus(net::ReachabilityFlags flags) {
    // Masking drops the other flags before comparing: reachable plus an unrelated flag is online,
    // while reachable with connectionRequired keeps two flags and is offline. No flags at all is
    // offline too; unknown is never answered here.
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
