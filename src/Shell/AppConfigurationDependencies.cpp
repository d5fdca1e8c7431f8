/*
 * Registers the built-in step types once per process and assembles the default set of services for
 * loading app definitions. Registration leaves a flag behind that the configuration build reads
 * first; while it is unset, the build returns the error made here.
 */
#include "Shell/AppConfigurationDependencies.h"

#include "Network/AuthenticationService.h"
#include "Network/SecurityStore.h"
#include "Pollaris/Common/Screens/PLQWorkflowEngineRegistration.h"
#include "Shell/EventService.h"
#include "Steps/CoreStepClasses.h"
#include "foundation/NotificationCenter.h"
#include "ui/Application.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace brivant {

namespace {
// Atomic because it can be read without passing through the once-guard that protects the
// registration.
std::atomic<bool> registered{false};
} // namespace

void AppConfigurationDependencies::registerBuiltIns() {
    static std::once_flag once;
    // Simultaneous callers wait for the first to finish, so registration is complete whenever this
    // returns normally.
    std::call_once(once, [] {
        registerCoreStepTypes();
        pollaris::PLQRegisterWithWorkflowEngine();
        // Set last, so whoever reads true finds both registrations done.
        registered = true;
    });
}

bool AppConfigurationDependencies::builtInsRegistered() {
    return registered;
}

fnd::Error AppConfigurationDependencies::unregisteredBuiltInsError() {
    return fnd::errorFromEnumeration(
        "AppConfigurationDependencies.RegistrationError", 0,
        "The built-in step types, screens and bridges are not registered: call "
        "AppConfigurationDependencies::registerBuiltIns() once at start-up, before the first app definition loads.");
}

AppConfigurationDependencies
AppConfigurationDependencies::makeDefault(std::string appId, std::vector<std::shared_ptr<const Plugin>> plugins,
                                          const std::shared_ptr<AppEventDelegator>& eventDelegator,
                                          const std::shared_ptr<QueueControllerProvider>& queueControllerProvider) {
    auto eventService = std::make_shared<EventServiceImplementation>(
        fnd::NotificationCenter::defaultCenter(), std::make_shared<ApplicationAPNSRegister>(ui::Application::shared()));
    if (eventDelegator) {
        eventDelegator->setEventDelegate(eventService);
    }
    // One store is shared by the sign-in service and the bundle, so both work on the same
    // credentials.
    auto credentialStore = std::make_shared<CredentialStore>(std::make_shared<SecurityStore>());
    // The handler holds the event service weakly: the bundle never keeps it alive through the sign-in service.
    auto authentication =
        AuthenticationService::create(credentialStore, AuthRedirector::authRedirectHandler(eventService));
    // The values are matched by position, so their order must follow the declaration. Without a
    // provider the queue is null, and steps then use the chosen network service directly.
    return AppConfigurationDependencies{
        std::move(appId),
        std::move(plugins),
        nullptr,
        credentialStore,
        eventService,
        {authentication},
        queueControllerProvider ? queueControllerProvider->queueController() : nullptr,
        {ResponseErrorType::of<SimpleResponseError>()},
    };
}

} // namespace brivant
