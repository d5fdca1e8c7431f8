/*
 * Feeds scripted location lists and failures to LocationService and checks what its subscribers
 * see and what ends up in the defaults. A delivery enters through geo::LocationScript, and the
 * tests run dispatch::drainMain() before they look for it in the text lines kept for each
 * subscriber. The same tests tie a stored boolean to significant-change monitoring: setting the
 * switch changes both, and a new service picks the stored value up. The location script is shared
 * static state, so the fixture resets it around each test.
 */
#include "Shell/LocationService.h"

#include "Configuration/Localizations.h"
#include "dispatch/MainLoop.h"
#include "geo/LocationError.h"
#include "geo/LocationScript.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::LocationService;

namespace {

// Only the latitude and the date vary. Latitude 2 gives a date value of 200, so fixes listed by
// rising latitude are in rising time order too.
fnd::Location locationServiceFix(double latitude) {
    return {{latitude, 8.5}, 0, 5, -1, fnd::Date(latitude * 100)};
}

// What one subscriber saw: the latitude of the first location of every list, then "failed: <text>" or "finished".
struct LocationStreamRecord {
    std::vector<std::string> seen;
    // The callbacks below capture the address of this record, so it must stay in place, neither
    // moved nor copied, while the subscription is held here.
    rx::AnyCancellable subscription;

    void subscribe(const LocationService::LocationsPublisher& publisher) {
        subscription = publisher.subscribe(
            {[this](const LocationService::Locations& list) {
                 // Every location of the list adds its latitude cut to an int: latitudes 1 and 2
                 // become "list 1 2", and an empty list leaves the bare word "list".
                 std::string line = "list";
                 for (const auto& location : list) {
                     line += " " + std::to_string(static_cast<int>(location.coordinate.latitude));
                 }
                 seen.push_back(line);
             },
             [this](const rx::Completion<fnd::Error>& completion) {
                 seen.push_back(completion.failure ? "failed: " + completion.failure->localizedDescription()
                                                   : "finished");
             }});
    }
};

struct LocationServiceTest : ::testing::Test {
    testsupport::TemporaryContainer container;
    std::shared_ptr<fnd::UserDefaults> defaults = fnd::UserDefaults::standard();

    LocationServiceTest() { geo::LocationScript::reset(); }
    ~LocationServiceTest() override {
        // This body runs before the members are destroyed, so work still queued by the test finds
        // the container and defaults alive. Draining comes before the reset so that such work does
        // not run against a script that is already cleared.
        dispatch::drainMain();
        geo::LocationScript::reset();
    }
};

} // namespace

TEST_F(LocationServiceTest, TheStoredSwitchDecidesMonitoringAndOnlyATruthValueCounts) {
    auto service = LocationService::create(defaults);
    EXPECT_FALSE(service->isSignificantLocationChangesEnabled());
    EXPECT_FALSE(service->locationManager()->isMonitoringSignificantLocationChanges());

    // The text "true" is not a boolean, so a service created on top of it must still read the
    // switch as off.
    defaults->set(LocationService::isSignificantLocationChangesEnabledKey, fnd::Json("true"));
    EXPECT_FALSE(LocationService::create(defaults)->isSignificantLocationChangesEnabled());

    // One call has two effects: monitoring starts, and the boolean true replaces the text stored
    // above.
    service->setIsSignificantLocationChangesEnabled(true);
    EXPECT_TRUE(service->locationManager()->isMonitoringSignificantLocationChanges());
    EXPECT_EQ(defaults->boolForKey(LocationService::isSignificantLocationChangesEnabledKey), true);
    // The next start of the app resumes monitoring.
    EXPECT_TRUE(LocationService::create(defaults)->locationManager()->isMonitoringSignificantLocationChanges());

    service->setIsSignificantLocationChangesEnabled(false);
    EXPECT_FALSE(service->locationManager()->isMonitoringSignificantLocationChanges());
    EXPECT_EQ(defaults->boolForKey(LocationService::isSignificantLocationChangesEnabledKey), false);
}

TEST_F(LocationServiceTest, WithoutMonitoringTheSwitchStoresFalseAndTheStreamFailsAtOnce) {
    // Starting from a stored true makes the false expected below a real write and not just an
    // absent value.
    defaults->set(LocationService::isSignificantLocationChangesEnabledKey, fnd::Json(true));
    auto service = LocationService::create(defaults);
    // Monitoring becomes unavailable after the service was created, so the answer has to come from
    // a check made when the stream is requested or subscribed to.
    geo::LocationScript::setSignificantLocationChangeMonitoringAvailable(false);
    LocationStreamRecord record;
    record.subscribe(service->significantLocationChangesPublisher());
    // The main loop has not been drained since subscribing, so the failure must arrive
    // synchronously.
    EXPECT_EQ(record.seen,
              (std::vector<std::string>{
                  "failed: " +
                  brivant::localizations::locationService::significantLocationChangeMonitoringUnavailableError()}));
    EXPECT_EQ(defaults->boolForKey(LocationService::isSignificantLocationChangesEnabledKey), false);
    auto error = brivant::LocationServiceError::significantLocationChangeMonitoringUnavailable();
    EXPECT_EQ(error.toError().localizedDescription(), error.errorDescription());
}

TEST_F(LocationServiceTest, ListsReachEverySubscriberThroughOneSharedStreamUntilAFailure) {
    auto service = LocationService::create(defaults);
    // The four records differ in when they subscribe: two before any list, one between two lists,
    // one after the failure.
    LocationStreamRecord first, second, late, afterFailure;
    first.subscribe(service->significantLocationChangesPublisher());
    second.subscribe(service->significantLocationChangesPublisher());
    // The switch was not set here; subscribing is enough to start monitoring.
    EXPECT_TRUE(service->locationManager()->isMonitoringSignificantLocationChanges());

    geo::LocationScript::deliverLocations({locationServiceFix(1), locationServiceFix(2)});
    dispatch::drainMain();
    late.subscribe(service->significantLocationChangesPublisher());
    geo::LocationScript::deliverLocations({locationServiceFix(3)});
    dispatch::drainMain();
    geo::LocationScript::deliverFailure(geo::LocationError::make(geo::LocationError::network));
    dispatch::drainMain();
    // The stream has already failed, so latitude 4 must show up in none of the records.
    geo::LocationScript::deliverLocations({locationServiceFix(4)});
    dispatch::drainMain();
    afterFailure.subscribe(service->significantLocationChangesPublisher());

    auto failed = "failed: " + geo::LocationError::make(geo::LocationError::network).localizedDescription();
    // The first subscriber connected the shared stream and so got the subject's starting empty list.
    EXPECT_EQ(first.seen, (std::vector<std::string>{"list", "list 1 2", "list 3", failed}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"list 1 2", "list 3", failed}));
    // Joining late brings no replay: "list 1 2" was delivered before this subscription and is
    // absent.
    EXPECT_EQ(late.seen, (std::vector<std::string>{"list 3", failed}));
    // The failure is kept for those who come later. It arrives during the subscribe call, as no
    // drain follows it.
    EXPECT_EQ(afterFailure.seen, (std::vector<std::string>{failed}));
}

TEST_F(LocationServiceTest, StoredFlagAnswersOnlyForTruthValues) {
    const std::string key = "root.hasCompletedOnboarding";
    // Comparing optionals keeps "nothing stored" apart from a stored false, since std::nullopt
    // does not equal false.
    EXPECT_EQ(brivant::storedFlag(key, *defaults), std::nullopt);
    defaults->set(key, fnd::Json(false));
    EXPECT_EQ(brivant::storedFlag(key, *defaults), false);
    defaults->set(key, fnd::Json(true));
    EXPECT_EQ(brivant::storedFlag(key, *defaults), true);
    // The number 1 is not taken as true; it answers like a missing value.
    defaults->set(key, fnd::Json(1));
    EXPECT_EQ(brivant::storedFlag(key, *defaults), std::nullopt);
}
