/*
 * Tests how location managers pass fixes, failures and authorization changes to their delegates.
 * The test drives LocationScript, whose state is shared by the managers, and a Recorder notes each
 * delegate call with the queue it came on. Deliveries are queued and not made inline, so a test
 * drains the main queue before looking at the record. Whether a manager hears something depends on
 * its monitoring, on the authorization status and on the queue it was created on.
 */
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "geo/LocationError.h"
#include "geo/LocationManager.h"
#include "geo/LocationScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using geo::AuthorizationStatus;

// Altitude and accuracies are fixed, so fixes in these tests differ only in place and time.
fnd::Location fix(double latitude, double longitude, double time) {
    return {{latitude, longitude}, 10, 5, 3, fnd::Date(time)};
}

// Writes every call as a line, with the queue it came on.
class Recorder : public geo::LocationManagerDelegate {
public:
    // One call gives one line however many fixes it carries, so the record shows how fixes were
    // grouped: two in one call read "update 1,1 2,2".
    void locationManagerDidUpdateLocations(geo::LocationManager&,
                                           const std::vector<fnd::Location>& locations) override {
        std::string line = "update";
        for (const auto& location : locations) {
            line += fmt::format(" {},{}", location.coordinate.latitude, location.coordinate.longitude);
        }
        note(line);
    }
    void locationManagerDidFailWithError(geo::LocationManager&, const fnd::Error& error) override {
        note(fmt::format("fail {} {}", error.domain(), error.code()));
    }
    void locationManagerDidChangeAuthorization(geo::LocationManager&, AuthorizationStatus status) override {
        note(fmt::format("status {}", static_cast<int>(status)));
    }

    // Hands over the lines and leaves the list empty, so each check sees only what came since the
    // previous one. The queue labels are not cleared.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }
    std::vector<std::string> queues() {
        std::lock_guard lock(mutex_);
        return queues_;
    }

private:
    void note(std::string line) {
        // The delegate may be called on another queue while the test reads the record. Both lists
        // grow under one lock, so a reader never sees a label without its line.
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        // The label must be read here, on the calling thread, to show where the delegate was
        // called.
        queues_.push_back(dispatch::currentQueueLabel());
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<std::string> queues_;
};

struct LocationManagerTest : ::testing::Test {
    // The script outlives a single test, so it is reset on both sides. The destructor drains
    // before resetting, because a delivery still queued would otherwise run against the fresh
    // script.
    LocationManagerTest() { geo::LocationScript::reset(); }
    ~LocationManagerTest() override {
        dispatch::drainMain();
        geo::LocationScript::reset();
    }

    // Joins a manager to its own recorder. Created in the test body, on the main thread, such a
    // manager calls its delegate on the main queue.
    struct Watched {
        std::shared_ptr<geo::LocationManager> manager = geo::LocationManager::create();
        std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
        Watched() { manager->setDelegate(delegate); }
    };
};

TEST_F(LocationManagerTest, SignificantChangesReachDelegateInOrder) {
    EXPECT_EQ(geo::LocationManager::authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    EXPECT_TRUE(geo::LocationManager::significantLocationChangeMonitoringAvailable());
    // The switch changes only the reported availability: the managers started below still monitor
    // and receive fixes.
    geo::LocationScript::setSignificantLocationChangeMonitoringAvailable(false);
    EXPECT_FALSE(geo::LocationManager::significantLocationChangeMonitoringAvailable());

    Watched first, second, idle;
    first.manager->startMonitoringSignificantLocationChanges();
    second.manager->startMonitoringSignificantLocationChanges();
    EXPECT_TRUE(first.manager->isMonitoringSignificantLocationChanges());
    EXPECT_FALSE(idle.manager->isMonitoringSignificantLocationChanges());

    // Out of order in the script, oldest first at the delegate.
    geo::LocationScript::deliverLocations({fix(2, 2, 200), fix(1, 1, 100)});
    geo::LocationScript::deliverLocations({fix(3, 3, 300)});
    // Nothing may arrive before the drain, or a delegate could be called in the middle of the code
    // that caused the delivery.
    EXPECT_TRUE(first.delegate->take().empty()) << "delivered inline";
    dispatch::drainMain();
    // Each deliverLocations call stays a separate update; fixes are sorted by time within a call
    // and calls are not merged.
    const std::vector<std::string> both{"update 1,1 2,2", "update 3,3"};
    EXPECT_EQ(first.delegate->take(), both);
    EXPECT_EQ(second.delegate->take(), both);
    EXPECT_TRUE(idle.delegate->take().empty());
    // Two labels remain although take() has already emptied the lines.
    EXPECT_EQ(first.delegate->queues(), (std::vector<std::string>{"main", "main"}));

    // Stopping one leaves the other on, even for a list already on its way.
    geo::LocationScript::deliverLocations({fix(4, 4, 400)});
    // The fix at 4,4 is queued but not yet delivered. Monitoring must be checked again at
    // delivery, or a stopped manager would still hear it.
    first.manager->stopMonitoringSignificantLocationChanges();
    geo::LocationScript::deliverFailure(geo::LocationError::make(geo::LocationError::network));
    dispatch::drainMain();
    EXPECT_TRUE(first.delegate->take().empty());
    EXPECT_TRUE(second.manager->isMonitoringSignificantLocationChanges());
    EXPECT_EQ(second.delegate->take(), (std::vector<std::string>{"update 4,4", "fail kCLErrorDomain 2"}));
    // The script remembers the last delivered fix as the current location, whether or not a given
    // manager heard it.
    EXPECT_EQ(geo::LocationScript::currentLocation(), fix(4, 4, 400));
}

TEST_F(LocationManagerTest, DeniedMonitoringFailsAndHearsNothing) {
    Watched monitoring, idle;
    monitoring.manager->startMonitoringSignificantLocationChanges();
    // Denial comes while one manager is monitoring: both hear the new status, but only the
    // monitoring one gets failure code 1. The fix and the network failure sent afterwards reach
    // neither.
    geo::LocationScript::setAuthorizationStatus(AuthorizationStatus::denied);
    geo::LocationScript::deliverLocations({fix(1, 1, 1)});
    geo::LocationScript::deliverFailure(geo::LocationError::make(geo::LocationError::network));
    dispatch::drainMain();
    const auto deniedLine = fmt::format("status {}", static_cast<int>(AuthorizationStatus::denied));
    EXPECT_EQ(monitoring.delegate->take(), (std::vector<std::string>{deniedLine, "fail kCLErrorDomain 1"}));
    EXPECT_EQ(idle.delegate->take(), std::vector<std::string>{deniedLine});
    EXPECT_EQ(idle.manager->authorizationStatus(), AuthorizationStatus::denied);

    // Restricted is no better; a manager starting then fails at once.
    geo::LocationScript::setAuthorizationStatus(AuthorizationStatus::restricted);
    // Created after the status changed, so its record holds the failure alone and no status line.
    Watched late;
    late.manager->startMonitoringSignificantLocationChanges();
    dispatch::drainMain();
    EXPECT_EQ(late.delegate->take(), std::vector<std::string>{"fail kCLErrorDomain 1"});
}

TEST_F(LocationManagerTest, RequestIsAnsweredOnlyWhileUndetermined) {
    Watched asking;
    // Authorised by default: the request changes nothing.
    asking.manager->requestWhenInUseAuthorization();
    dispatch::drainMain();
    EXPECT_TRUE(asking.delegate->take().empty());

    geo::LocationScript::setAuthorizationStatus(AuthorizationStatus::notDetermined);
    geo::LocationScript::deliverLocations({fix(1, 1, 1)});
    // Starting while the status is undetermined is no failure, unlike a start when denied or
    // restricted. The manager stays on and simply hears no fixes.
    asking.manager->startMonitoringSignificantLocationChanges();
    dispatch::drainMain();
    EXPECT_EQ(asking.delegate->take(), std::vector<std::string>{"status 0"}) << "no fixes while undetermined";

    // Now the request has something to decide. The script's default answer grants it, and the
    // delegate hears the resulting status 4.
    asking.manager->requestWhenInUseAuthorization();
    dispatch::drainMain();
    EXPECT_EQ(geo::LocationManager::authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(asking.delegate->take(), std::vector<std::string>{"status 4"});

    geo::LocationScript::setAuthorizationStatus(AuthorizationStatus::notDetermined);
    // Replaces the default answer, so the next request ends in a denial.
    geo::LocationScript::setAuthorizationRequestAnswer(AuthorizationStatus::denied);
    asking.manager->requestWhenInUseAuthorization();
    dispatch::drainMain();
    // Both changes are reported in order. The failure follows because this manager has been
    // monitoring since its start above; denial alone would bring only the status.
    EXPECT_EQ(asking.delegate->take(), (std::vector<std::string>{"status 0", "status 2", "fail kCLErrorDomain 1"}));
}

TEST_F(LocationManagerTest, DelegateHearsOnTheQueueThatMadeTheManager) {
    dispatch::Queue queue("geo.test");
    auto delegate = std::make_shared<Recorder>();
    // The manager must be created inside the queue's block, since the queue current at that moment
    // is the one its delegate is called on.
    auto manager = queue.sync([&] {
        auto made = geo::LocationManager::create();
        made->setDelegate(delegate);
        made->startMonitoringSignificantLocationChanges();
        return made;
    });
    geo::LocationScript::deliverLocations({fix(5, 6, 1)});
    // The delivery runs on another queue, so draining the main queue once might look too early.
    // This waits until a label shows up, for ten seconds at most.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !delegate->queues().empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(delegate->queues(), std::vector<std::string>{"geo.test"});
    // The line is certain to be there once the label was seen, because note() adds both under the
    // same lock.
    EXPECT_EQ(delegate->take(), std::vector<std::string>{"update 5,6"});
    manager.reset();
}

} // namespace
