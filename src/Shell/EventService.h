#pragma once

#include "Network/AuthRedirector.h"
#include "Shell/LocationService.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "foundation/URL.h"
#include "reactive/PassthroughSubject.h"
#include "reactive/Publisher.h"
#include "ui/Application.h"
#include "ui/WindowScene.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

class QueueControllerNetworkAsyncTaskService;

// What can be subscribed to.
struct Event {
    enum class Kind { notification, apnsTokenRegistered, significantLocationChanges, applicationOpensURL };
    Kind kind;
    // The notification's name; empty for the other kinds.
    std::string name;

    // Elements: fnd::Notification, from any sender.
    static Event notification(std::string name) { return {Kind::notification, std::move(name)}; }
    // Elements: the device token, fnd::Data.
    static Event apnsTokenRegistered() { return {Kind::apnsTokenRegistered, {}}; }
    // Elements: LocationService::Locations.
    static Event significantLocationChanges() { return {Kind::significantLocationChanges, {}}; }
    // Elements: fnd::URL.
    static Event applicationOpensURL() { return {Kind::applicationOpensURL, {}}; }
};

// The application-delegate callbacks a host forwards.
class AppEventDelegate {
public:
    virtual ~AppEventDelegate() = default;
    // Whether the URL was handled.
    virtual bool application(ui::Application& application, const fnd::URL& url,
                             const ui::Application::OpenURLOptions& options) = 0;
    virtual void applicationDidRegisterForRemoteNotifications(ui::Application& application,
                                                              const fnd::Data& deviceToken) = 0;
    virtual void applicationDidFailToRegisterForRemoteNotifications(ui::Application& application,
                                                                    const fnd::Error& error) = 0;
};

// The scene callbacks the scene delegate hands on after its own handling.
class SceneEventDelegate {
public:
    virtual ~SceneEventDelegate() = default;
    virtual void scene(ui::Scene& scene, const ui::OpenURLContexts& contexts) = 0;
    virtual void scene(ui::Scene& scene, const ui::UserActivity& userActivity) = 0;
};

// Adopted by the host's application delegate: it keeps the event delegate it is given and forwards the three
// callbacks to it, answering the open-URL question with the delegate's answer.
class AppEventDelegator {
public:
    virtual ~AppEventDelegator() = default;
    virtual std::shared_ptr<AppEventDelegate> eventDelegate() const = 0;
    virtual void setEventDelegate(std::shared_ptr<AppEventDelegate> delegate) = 0;
};

// Adopted by the host's application delegate to hand the framework an upload queue.
class QueueControllerProvider {
public:
    virtual ~QueueControllerProvider() = default;
    virtual std::shared_ptr<QueueControllerNetworkAsyncTaskService> queueController() const = 0;
};

// Registers the app for remote notifications.
class APNSRegister {
public:
    virtual ~APNSRegister() = default;
    virtual void registerForRemoteNotifications() = 0;
};

// The application as the default register.
class ApplicationAPNSRegister final : public APNSRegister {
public:
    explicit ApplicationAPNSRegister(std::shared_ptr<ui::Application> application)
        : application_(std::move(application)) {}
    void registerForRemoteNotifications() override { application_->registerForRemoteNotifications(); }

private:
    std::shared_ptr<ui::Application> application_;
};

// The events that reach the app from outside the framework, as publishers anyone may subscribe to.
class EventService : public AppEventDelegate, public SceneEventDelegate, public AuthRedirector {
public:
    template <class T> using Publisher = rx::AnyPublisher<std::optional<T>, fnd::Error>;

    // The event's elements, each cast to T: an element of another type arrives as an absent value.
    template <class T> Publisher<T> publisher(const Event& event) {
        return elementPublisher(event)
            .map([](const std::any& element) -> std::optional<T> {
                if (const T* value = std::any_cast<T>(&element)) {
                    return *value;
                }
                return std::nullopt;
            })
            .eraseToAnyPublisher();
    }

    // The event's elements as they are. Requesting it may act at once (registering for tokens, switching location
    // monitoring on), whether or not anyone subscribes.
    virtual rx::AnyPublisher<std::any, fnd::Error> elementPublisher(const Event& event) = 0;
};

class EventServiceImplementation : public EventService {
public:
    // Creates its location service over the standard user defaults, which applies the stored monitoring switch.
    EventServiceImplementation(std::shared_ptr<fnd::NotificationCenter> notificationCenter,
                               std::shared_ptr<APNSRegister> apnsRegister);

    std::shared_ptr<AuthFlowResumer> authFlowResumer() const override { return authFlowResumer_; }
    void setAuthFlowResumer(std::shared_ptr<AuthFlowResumer> resumer) override {
        authFlowResumer_ = std::move(resumer);
    }
    const std::shared_ptr<LocationService>& locationService() const { return locationService_; }

    rx::AnyPublisher<std::any, fnd::Error> elementPublisher(const Event& event) override;

    // Only resumes a pending sign-in flow; the URL is never published.
    bool application(ui::Application& application, const fnd::URL& url,
                     const ui::Application::OpenURLOptions& options) override;
    void applicationDidRegisterForRemoteNotifications(ui::Application& application,
                                                      const fnd::Data& deviceToken) override;
    // Ends the token stream for good.
    void applicationDidFailToRegisterForRemoteNotifications(ui::Application& application,
                                                            const fnd::Error& error) override;
    // Publishes the first context's URL only.
    void scene(ui::Scene& scene, const ui::OpenURLContexts& contexts) override;
    // Publishes the activity's web-page URL, when it has one.
    void scene(ui::Scene& scene, const ui::UserActivity& userActivity) override;

private:
    std::shared_ptr<fnd::NotificationCenter> notificationCenter_;
    std::shared_ptr<APNSRegister> apnsRegister_;
    rx::PassthroughSubject<fnd::Data, fnd::Error> apnsTokenSubject_;
    std::shared_ptr<LocationService> locationService_;
    rx::PassthroughSubject<fnd::URL, fnd::Error> urlSubject_;
    std::shared_ptr<AuthFlowResumer> authFlowResumer_;
};

} // namespace brivant
