#pragma once

#include "net/ReachabilitySource.h"

#include <mutex>
#include <thread>
#include <vector>

namespace net {

// Reachability from the Linux network state: a host is reachable when the kernel has a route to one of its
// addresses. Route and address changes arrive over netlink (where the process may listen); each one re-reads the
// watched hosts on a thread of the source and reports those whose flags changed on the main queue.
class SystemReachabilitySource : public ReachabilitySource {
public:
    using Evaluator = std::function<ReachabilityFlags(const std::string& host)>;

    explicit SystemReachabilitySource(Evaluator evaluate = routeFlags);
    ~SystemReachabilitySource() override;
    SystemReachabilitySource(const SystemReachabilitySource&) = delete;
    SystemReachabilitySource& operator=(const SystemReachabilitySource&) = delete;

    void watch(const std::string& host, Callback onChange) override;
    // Reachable when there is a route to the internet at large (a default route for IPv4 or IPv6).
    std::optional<ReachabilityFlags> flagsForAnyAddress() override;

    // Re-reads every watched host as a network change does; `done` then runs on the main queue after the reports.
    void networkMayHaveChanged(std::function<void()> done = {});

    // The reachable flag when the host's name resolves and the kernel routes to one of its addresses; zero otherwise.
    // No packet is sent.
    static ReachabilityFlags routeFlags(const std::string& host);

private:
    struct Watcher {
        std::string host;
        Callback onChange;
        std::optional<ReachabilityFlags> last;
    };

    void run();
    void wake();

    const Evaluator evaluate_;
    int netlink_ = -1;
    int wakeup_ = -1;
    std::thread thread_;

    std::mutex mutex_;
    bool stopping_ = false;
    bool recheck_ = false;
    std::vector<Watcher> added_;
    std::vector<std::function<void()>> done_;

    // The source's thread only.
    std::vector<Watcher> watchers_;
};

} // namespace net
