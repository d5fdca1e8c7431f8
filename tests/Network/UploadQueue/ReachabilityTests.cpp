/*
 * Checks how reachability flags become a status, how a status converts to and from its raw text,
 * and how reports for a watched host turn into notifications. The fixture installs a scripted
 * source in place of the shared one and collects what the default notification center posts. A
 * test then plays reports into the source and looks at the collected list.
 */
#include "Network/UploadQueue/Reachability.h"

#include "foundation/NotificationCenter.h"
#include "net/ScriptedReachabilitySource.h"

#include <gtest/gtest.h>

using brivant::Reachability;
using brivant::ReachabilityStatus;
namespace flag = net::ReachabilityFlag;

namespace {

TEST(ReachabilityStatus, OnlineOnlyWhenReachableWithoutAConnectionToSetUp) {
    // Online needs the reachable flag and no connectionRequired; the other flags change nothing.
    // Reachable together with connectionRequired is therefore offline.
    const std::vector<std::pair<net::ReachabilityFlags, ReachabilityStatus>> cases{
        {0, ReachabilityStatus::offline},
        {flag::reachable, ReachabilityStatus::online},
        {flag::reachable | flag::transientConnection | flag::isDirect | flag::isLocalAddress,
         ReachabilityStatus::online},
        {flag::reachable | flag::connectionRequired, ReachabilityStatus::offline},
        {flag::connectionRequired | flag::transientConnection, ReachabilityStatus::offline},
    };
    for (const auto& [flags, status] : cases) {
        EXPECT_EQ(brivant::reachabilityStatus(flags), status) << flags;
    }
}

TEST(ReachabilityStatus, RawValuesMatchExactly) {
    for (auto status : {ReachabilityStatus::offline, ReachabilityStatus::online, ReachabilityStatus::unknown}) {
        EXPECT_EQ(brivant::fromRawValue(std::type_identity<ReachabilityStatus>{}, brivant::rawValue(status)), status);
    }
    EXPECT_EQ(brivant::rawValue(ReachabilityStatus::unknown), "unknown");
    // Case, an empty text and a trailing space each count as a mismatch; nothing is trimmed or
    // folded.
    for (const char* raw : {"Online", "OFFLINE", "", "online "}) {
        EXPECT_FALSE(brivant::fromRawValue(std::type_identity<ReachabilityStatus>{}, raw)) << raw;
    }
}

class ReachabilityTest : public ::testing::Test {
protected:
    std::shared_ptr<net::ScriptedReachabilitySource> source = std::make_shared<net::ScriptedReachabilitySource>();
    std::vector<fnd::Notification> heard;
    fnd::NotificationCenter::Token token;

    void SetUp() override {
        // The source must be in place before a test starts monitoring.
        net::ReachabilitySource::setShared(source);
        token = fnd::NotificationCenter::defaultCenter()->addObserver(
            Reachability::kReachabilityStatusNotificationName(), nullptr,
            [this](const fnd::Notification& notification) { heard.push_back(notification); });
    }
    void TearDown() override {
        // The observer captures this fixture, while the default center lives on, so it has to be
        // removed before the fixture goes away.
        fnd::NotificationCenter::defaultCenter()->removeObserver(token);
        net::ReachabilitySource::setShared(nullptr);
    }
};

TEST_F(ReachabilityTest, EveryReportIsPostedWithTheStatusAndNoSenderFromStartOnly) {
    Reachability reachability("api.example.com");
    source->report("api.example.com", flag::reachable);
    EXPECT_TRUE(heard.empty()) << "nothing is watched before monitoring starts";

    reachability.startMonitoring();
    EXPECT_TRUE(heard.empty()) << "nothing is posted at start";
    // The tests count right after reporting, without running a queue, so a notification must
    // arrive within the `report` call.
    source->report("api.example.com", flag::reachable);
    source->report("api.example.com", flag::reachable);
    source->report("other.example.com", 0);
    source->report("api.example.com", flag::reachable | flag::connectionRequired);
    // Four reports follow the start and the one for the other host is dropped, which leaves three.
    // The report made before the start is not delivered late.
    ASSERT_EQ(heard.size(), 3u) << "repeats are posted too; other hosts are not";
    std::vector<ReachabilityStatus> statuses;
    for (const auto& notification : heard) {
        EXPECT_EQ(notification.object, nullptr);
        EXPECT_EQ(notification.userInfo.size(), 1u);
        auto* status = notification.userInfoValue<ReachabilityStatus>("status");
        ASSERT_NE(status, nullptr);
        statuses.push_back(*status);
    }
    EXPECT_EQ(statuses,
              (std::vector{ReachabilityStatus::online, ReachabilityStatus::online, ReachabilityStatus::offline}));
}

TEST_F(ReachabilityTest, EachStartIsAWatcherOfItsOwnThatOutlivesTheInstance) {
    {
        Reachability reachability("api.example.com");
        reachability.startMonitoring();
        reachability.startMonitoring();
    }
    // The instance is already destroyed here, yet one report is heard twice, once for each start.
    // Calling `startMonitoring` again therefore adds notifications rather than renewing the watch.
    source->report("api.example.com", 0);
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
