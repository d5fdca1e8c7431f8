/*
 * Gathers events from several sources behind one type-erased stream. Callbacks from the
 * application and the scene push values into two subjects, one for device tokens and one for URLs,
 * while locations and notifications come from publishers owned by other services. A request for an
 * event picks the source by its kind and wraps it, so subscribers see std::any elements and one
 * error type.
 */
#include "Shell/EventService.h"

namespace brivant {

namespace {
// A stream of T as a stream of std::any, failing with the platform error.
template <class P> rx::AnyPublisher<std::any, fnd::Error> eventElements(const P& upstream) {
    using Output = typename P::Output;
    using Failure = typename P::Failure;
    // The upstream is captured by value and subscribed to only when someone subscribes to the
    // wrapper, once for each subscriber.
    return rx::AnyPublisher<std::any, fnd::Error>([upstream](rx::Observer<std::any, fnd::Error> down) {
        return upstream.subscribe(
            rx::Observer<Output, Failure>{[receive = down.receive](const Output& value) { receive(std::any(value)); },
                                          [complete = down.complete](const rx::Completion<Failure>& completion) {
                                              complete(rx::completionAs<fnd::Error>(completion));
                                          }});
    });
}
} // namespace

EventServiceImplementation::EventServiceImplementation(std::shared_ptr<fnd::NotificationCenter> notificationCenter,
                                                       std::shared_ptr<APNSRegister> apnsRegister)
    : notificationCenter_(std::move(notificationCenter)), apnsRegister_(std::move(apnsRegister)),
      locationService_(LocationService::create(fnd::UserDefaults::standard())) {}

rx::AnyPublisher<std::any, fnd::Error> EventServiceImplementation::elementPublisher(const Event& event) {
    switch (event.kind) {
    case Event::Kind::apnsTokenRegistered:
        // Registration is asked for on every request for this event, not once per service.
        apnsRegister_->registerForRemoteNotifications();
        return eventElements(apnsTokenSubject_);
    case Event::Kind::significantLocationChanges:
        return eventElements(locationService_->significantLocationChangesPublisher());
    case Event::Kind::applicationOpensURL:
        return eventElements(urlSubject_);
    case Event::Kind::notification:
        break;
    }
    // Only the notification kind leaves the switch, as it alone needs the event's name to find its
    // publisher.
    return eventElements(notificationCenter_->publisher(event.name));
}

bool EventServiceImplementation::application(ui::Application&, const fnd::URL& url,
                                             const ui::Application::OpenURLOptions&) {
    return handleAuthRedirect(url);
}

void EventServiceImplementation::applicationDidRegisterForRemoteNotifications(ui::Application&,
                                                                              const fnd::Data& deviceToken) {
    // A passthrough subject keeps no past values, so a token reaches only those subscribed at this
    // moment.
    apnsTokenSubject_.send(deviceToken);
}

void EventServiceImplementation::applicationDidFailToRegisterForRemoteNotifications(ui::Application&,
                                                                                    const fnd::Error& error) {
    apnsTokenSubject_.sendCompletion(rx::Completion<fnd::Error>::failed(error));
}

void EventServiceImplementation::scene(ui::Scene&, const ui::OpenURLContexts& contexts) {
    if (!contexts.empty()) {
        urlSubject_.send(contexts.front().url);
    }
}

void EventServiceImplementation::scene(ui::Scene&, const ui::UserActivity& userActivity) {
    if (const auto& url = userActivity.webpageURL()) {
        // Opened links and continued activities share one subject, so a subscriber cannot tell
        // which of the two brought a URL.
        urlSubject_.send(*url);
    }
}

} // namespace brivant
