#pragma once

#include "net/ReachabilitySource.h"

#include <mutex>
#include <vector>

namespace net {

// A source for tests: reports what the test tells it to, to the watchers of that host.
class ScriptedReachabilitySource : public ReachabilitySource {
public:
    void watch(const std::string& host, Callback onChange) override;
    std::optional<ReachabilityFlags> flagsForAnyAddress() override;

    // Nothing makes the one-shot query fail.
    void setFlagsForAnyAddress(std::optional<ReachabilityFlags> flags);
    // Calls the watchers of the host in the order they started watching. Call it on the main thread.
    void report(const std::string& host, ReachabilityFlags flags);
    std::vector<std::string> watchedHosts() const;

private:
    struct Watcher {
        std::string host;
        Callback onChange;
    };
    mutable std::mutex mutex_;
    std::vector<Watcher> watchers_;
    std::optional<ReachabilityFlags> anyAddressFlags_ = ReachabilityFlag::reachable;
};

} // namespace net
