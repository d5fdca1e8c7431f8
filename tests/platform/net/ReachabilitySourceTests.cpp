/*
 * Checks how two sources of network reachability inform those who watch a host. The scripted one
 * passes on whatever a test reports, at once and in the order of watching, even when nothing
 * changed. The system one reads flags through a function, compares them with the previous reading
 * and calls back on the main thread only for a change. The last test swaps the shared source and
 * puts the system one back, which also keeps the change from leaking into other tests.
 */
#include "net/ScriptedReachabilitySource.h"
#include "net/SystemReachabilitySource.h"

#include "dispatch/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using net::ReachabilityFlags;
namespace Flag = net::ReachabilityFlag;

namespace {
// The defaulted comparison lets a whole sequence of reports be checked in one step.
struct Report {
    std::string watcher;
    ReachabilityFlags flags;
    bool onMainThread;
    bool operator==(const Report&) const = default;
};
} // namespace

TEST(ScriptedReachabilitySource, ReportsReachOnlyTheWatchersOfThatHostInOrder) {
    net::ScriptedReachabilitySource source;
    std::vector<Report> reports;
    // The name is captured by value because the parameter is gone once the watcher is returned.
    // The true here is a constant, not a measurement of the thread.
    auto watcher = [&](std::string name) {
        return [&reports, name](ReachabilityFlags flags) { reports.push_back({name, flags, true}); };
    };
    source.watch("api.example.org", watcher("first"));
    source.watch("other.example.org", watcher("other"));
    source.watch("api.example.org", watcher("second"));
    EXPECT_TRUE(reports.empty());

    source.report("api.example.org", Flag::reachable | Flag::connectionRequired);
    // The repeated report is delivered again, giving four entries. The 6 is both flags combined.
    source.report("api.example.org", Flag::reachable | Flag::connectionRequired);
    EXPECT_EQ(reports,
              (std::vector<Report>{{"first", 6, true}, {"second", 6, true}, {"first", 6, true}, {"second", 6, true}}));
    // A host watched twice is listed twice, in the order of the calls.
    EXPECT_EQ(source.watchedHosts(),
              (std::vector<std::string>{"api.example.org", "other.example.org", "api.example.org"}));

    EXPECT_EQ(source.flagsForAnyAddress(), Flag::reachable);
    source.setFlagsForAnyAddress(std::nullopt);
    EXPECT_FALSE(source.flagsForAnyAddress());
}

TEST(SystemReachabilitySource, ReportsChangesOnlyOnTheMainThreadAndNothingAtStart) {
    // Atomic, so the reading function may run on another thread while the test changes the value.
    std::atomic<ReachabilityFlags> current = Flag::reachable;
    net::SystemReachabilitySource source([&](const std::string&) { return current.load(); });
    std::vector<Report> reports;
    source.watch("api.example.org", [&](ReachabilityFlags flags) {
        reports.push_back({"api", flags, dispatch::isMainThread()});
    });
    // Runs the main loop until the source says it has dealt with the possible change, so reports
    // are compared only after each reading is through.
    auto settle = [&] {
        bool done = false;
        source.networkMayHaveChanged([&] { done = true; });
        ASSERT_TRUE(dispatch::runMainUntil([&] { return done; }, 20s));
    };

    settle();
    EXPECT_TRUE(reports.empty()) << "the first reading is no change";
    current = 0;
    settle();
    settle(); // the same flags again: nothing new
    current = Flag::reachable | Flag::connectionRequired;
    settle();
    EXPECT_EQ(reports, (std::vector<Report>{{"api", 0, true}, {"api", 6, true}}));
}

TEST(SystemReachabilitySource, RouteFlagsSeeLoopbackAndRejectNoHost) {
    EXPECT_EQ(net::SystemReachabilitySource::routeFlags("127.0.0.1"), Flag::reachable);
    EXPECT_EQ(net::SystemReachabilitySource::routeFlags("localhost"), Flag::reachable);
    EXPECT_EQ(net::SystemReachabilitySource::routeFlags(""), 0u);
    // Whether this machine has a default route is not known here; the answer holds at most the reachable bit.
    auto any = net::SystemReachabilitySource().flagsForAnyAddress();
    ASSERT_TRUE(any);
    // Clearing the reachable bit must leave nothing, so both 0 and reachable alone pass.
    EXPECT_EQ(*any & ~Flag::reachable, 0u);
}

TEST(ReachabilitySource, SharedIsTheSystemSourceUntilReplaced) {
    auto system = net::ReachabilitySource::shared();
    EXPECT_NE(dynamic_cast<net::SystemReachabilitySource*>(system.get()), nullptr);
    auto scripted = std::make_shared<net::ScriptedReachabilitySource>();
    net::ReachabilitySource::setShared(scripted);
    EXPECT_EQ(net::ReachabilitySource::shared(), scripted);
    net::ReachabilitySource::setShared(nullptr);
    EXPECT_EQ(net::ReachabilitySource::shared(), system);
}
