/*
 * Checks how EventServiceImplementation turns application and scene callbacks, posted
 * notifications and scripted locations into typed streams. Each test calls the service as the
 * system would and compares the texts that a recording subscriber has collected, in order. The
 * application and the location script are process-wide, so the fixture resets them before and
 * after each test, while the notification centre and the service are new each time. Requesting a
 * publisher can itself have effects, such as registering for remote notifications, so the order of
 * requests, subscriptions and callbacks matters.
 */
#include "Shell/EventService.h"

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "geo/LocationScript.h"
#include "support/TemporaryContainer.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using brivant::Event;
using brivant::EventServiceImplementation;

namespace {

// Text that does not parse makes value() throw, which fails the test at once.
fnd::URL eventServiceURL(const std::string& text) {
    return fnd::URL::parse(text).value();
}

// Accepts the URLs of one host; counts what it was offered.
class HostResumer : public brivant::AuthFlowResumer {
public:
    explicit HostResumer(std::string host) : host_(std::move(host)) {}
    bool resumeAuth(const fnd::URL& url) override {
        // Recorded before the host is compared, so refused URLs are listed as well.
        offered.push_back(url.absoluteString());
        return url.host() == host_;
    }
    std::vector<std::string> offered;

private:
    std::string host_;
};

// Writes each element (or "absent") and the completion of a stream.
template <class T> struct EventStreamRecord {
    std::vector<std::string> seen;
    rx::AnyCancellable subscription;

    // The callbacks hold a pointer to this record, so it must not be moved or copied after
    // subscribing and must outlive the deliveries. An empty element is written as "absent", and a
    // failure with code 3 as "failed 3".
    template <class Describe> void subscribe(const brivant::EventService::Publisher<T>& publisher, Describe describe) {
        subscription = publisher.subscribe(
            {[this, describe](const std::optional<T>& value) { seen.push_back(value ? describe(*value) : "absent"); },
             [this](const rx::Completion<fnd::Error>& completion) {
                 seen.push_back(completion.failure ? "failed " + std::to_string(completion.failure->code())
                                                   : "finished");
             }});
    }
};

std::string eventServiceUrlText(const fnd::URL& url) {
    return url.absoluteString();
}

struct EventServiceTest : ::testing::Test {
    testsupport::TemporaryContainer container;
    std::shared_ptr<ui::Application> application = ui::Application::shared();
    std::shared_ptr<fnd::NotificationCenter> center = fnd::NotificationCenter::create();
    // Built from the centre and the application, so both must stay declared before it.
    std::shared_ptr<EventServiceImplementation> service = std::make_shared<EventServiceImplementation>(
        center, std::make_shared<brivant::ApplicationAPNSRegister>(application));
    std::shared_ptr<ui::WindowScene> scene = ui::WindowScene::create();

    EventServiceTest() {
        application->reset();
        geo::LocationScript::reset();
    }
    ~EventServiceTest() override {
        // Deliveries still queued run while the service exists and before the shared state is
        // reset.
        dispatch::drainMain();
        application->reset();
        geo::LocationScript::reset();
    }
};

} // namespace

TEST_F(EventServiceTest, ForwardedURLsOnlyResumeAPendingSignIn) {
    EventStreamRecord<fnd::URL> urls;
    urls.subscribe(service->publisher<fnd::URL>(Event::applicationOpensURL()), eventServiceUrlText);
    // With no sign-in pending, the URL is not handled.
    EXPECT_FALSE(service->application(*application, eventServiceURL("app://auth/done"), {}));

    auto resumer = std::make_shared<HostResumer>("auth");
    service->setAuthFlowResumer(resumer);
    // A refused URL leaves the resumer pending, so a later one can still complete the sign-in.
    EXPECT_FALSE(service->application(*application, eventServiceURL("app://other/x"), {}));
    EXPECT_EQ(service->authFlowResumer(), resumer);
    // Once the resumer accepts, the service lets go of it, so it is offered no further URLs.
    EXPECT_TRUE(service->application(*application, eventServiceURL("app://auth/done"), {}));
    EXPECT_EQ(service->authFlowResumer(), nullptr);
    EXPECT_EQ(resumer->offered, (std::vector<std::string>{"app://other/x", "app://auth/done"}));
    // URLs that come through the application callback are never published, whether accepted or
    // refused; the scene callbacks are what feed this stream.
    EXPECT_TRUE(urls.seen.empty());

    // The sign-in service's handler makes each new flow's resumer the pending one.
    auto handler = brivant::AuthRedirector::authRedirectHandler(service);
    auto next = std::make_shared<HostResumer>("auth");
    handler.handler(next);
    EXPECT_EQ(service->authFlowResumer(), next);
}

TEST_F(EventServiceTest, TokensAreNotReplayedAndAFailureEndsTheStreamForGood) {
    // Comes before any publisher is requested and appears in neither record.
    service->applicationDidRegisterForRemoteNotifications(*application, fnd::Data({1}));
    EventStreamRecord<fnd::Data> first, later;
    auto describe = [](const fnd::Data& data) { return "token " + std::to_string(data.size()); };
    first.subscribe(service->publisher<fnd::Data>(Event::apnsTokenRegistered()), describe);
    EXPECT_EQ(application->remoteNotificationRegistrationCount(), 1);
    // Requested before the failure but subscribed to after it, so it shows what a late subscriber
    // gets.
    auto second = service->publisher<fnd::Data>(Event::apnsTokenRegistered());
    EXPECT_EQ(application->remoteNotificationRegistrationCount(), 2); // at the request, not at subscription

    service->applicationDidRegisterForRemoteNotifications(*application, fnd::Data({1, 2}));
    service->applicationDidFailToRegisterForRemoteNotifications(*application, fnd::Error("APNS", 3));
    // Comes after the failure, so it reaches nobody.
    service->applicationDidRegisterForRemoteNotifications(*application, fnd::Data({1, 2, 3}));
    later.subscribe(second, describe);
    // The first record has the token of two bytes and then the failure. The late one gets the
    // failure alone, not the token before it.
    EXPECT_EQ(first.seen, (std::vector<std::string>{"token 2", "failed 3"}));
    EXPECT_EQ(later.seen, (std::vector<std::string>{"failed 3"}));
}

TEST_F(EventServiceTest, RequestingLocationChangesSwitchesMonitoringOnWithoutASubscriber) {
    // The request alone must start monitoring and store the setting, so both are checked before
    // anything subscribes.
    auto publisher = service->publisher<brivant::LocationService::Locations>(Event::significantLocationChanges());
    EXPECT_TRUE(service->locationService()->locationManager()->isMonitoringSignificantLocationChanges());
    EXPECT_EQ(
        fnd::UserDefaults::standard()->boolForKey(brivant::LocationService::isSignificantLocationChangesEnabledKey),
        true);

    EventStreamRecord<brivant::LocationService::Locations> record;
    record.subscribe(publisher, [](const brivant::LocationService::Locations& list) {
        return "list of " + std::to_string(list.size());
    });
    geo::LocationScript::deliverLocations({fnd::Location{{1, 2}, 0, 5, -1, fnd::Date(1)}});
    dispatch::drainMain();
    // The subscriber first gets the empty list held at the time, then the one with the delivered
    // location.
    EXPECT_EQ(record.seen, (std::vector<std::string>{"list of 0", "list of 1"}));
}

TEST_F(EventServiceTest, SceneLinksPublishOneURLAndActivitiesOnlyWebPages) {
    EventStreamRecord<fnd::URL> urls;
    EventStreamRecord<std::string> wrongType;
    urls.subscribe(service->publisher<fnd::URL>(Event::applicationOpensURL()), eventServiceUrlText);
    // Asks for the same event as the wrong type: elements then arrive as absent instead of being
    // left out or failing the stream.
    wrongType.subscribe(service->publisher<std::string>(Event::applicationOpensURL()),
                        [](const std::string& text) { return text; });

    // Only the first of the two URLs is published, and the empty set below publishes nothing.
    service->scene(*scene,
                   ui::OpenURLContexts{{eventServiceURL("app://first"), {}}, {eventServiceURL("app://second"), {}}});
    service->scene(*scene, ui::OpenURLContexts{});
    // An activity that is not web browsing publishes nothing.
    ui::UserActivity handoff("com.example.handoff");
    service->scene(*scene, handoff);
    ui::UserActivity web(ui::UserActivity::browsingWebType);
    web.setWebpageURL(eventServiceURL("https://example.org/open"));
    service->scene(*scene, web);

    EXPECT_EQ(urls.seen, (std::vector<std::string>{"app://first", "https://example.org/open"}));
    // One absent element for each of the two URLs published, which shows that the skipped calls
    // reached neither stream.
    EXPECT_EQ(wrongType.seen, (std::vector<std::string>{"absent", "absent"}));
}

TEST_F(EventServiceTest, NotificationsArriveOnThePostingThread) {
    EventStreamRecord<fnd::Notification> record;
    std::thread::id deliveredOn;
    record.subscribe(service->publisher<fnd::Notification>(Event::notification("ping")),
                     [&deliveredOn](const fnd::Notification& notification) {
                         deliveredOn = std::this_thread::get_id();
                         return notification.name;
                     });
    std::thread poster([this] {
        // A name nobody asked for, to show that the stream is filtered by name.
        center->post("other");
        center->post("ping", this);
    });
    // Read before the join, since a joined thread no longer has an id of its own.
    auto posterId = poster.get_id();
    poster.join();
    // The join makes the other thread's writes visible here. The main loop has not run, so the
    // delivery happened within the post itself.
    EXPECT_EQ(record.seen, (std::vector<std::string>{"ping"}));
    EXPECT_EQ(deliveredOn, posterId);
}
