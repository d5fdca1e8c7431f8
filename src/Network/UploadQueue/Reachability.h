#pragma once

#include "net/ReachabilitySource.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivant {

// Whether the network can be used: offline, online, or not known (only when no report could be had).
enum class ReachabilityStatus { offline, online, unknown };

std::string rawValue(ReachabilityStatus status);
// Exactly one of the raw values, letter case included.
std::optional<ReachabilityStatus> fromRawValue(std::type_identity<ReachabilityStatus>, std::string_view raw);
// Online exactly when reachable without a connection to set up first; the other flags do not count.
ReachabilityStatus reachabilityStatus(net::ReachabilityFlags flags);

// Watches one host and posts every change the reachability source reports on the default notification centre,
// with no sender and the status under kStatusUserInfo. Watching never stops once started.
class Reachability {
public:
    static const std::string& kReachabilityStatusNotificationName();
    static constexpr std::string_view kStatusUserInfo = "status";

    explicit Reachability(std::string host) : host_(std::move(host)) {}

    const std::string& host() const { return host_; }

    // Each call starts one more watcher; all of them post. Nothing is posted at start.
    void startMonitoring() const;

private:
    std::string host_;
};

} // namespace brivant
