#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/ResponseError.h"
#include "Workflow/Plugin.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

class AppEventDelegator;
class EventService;
class QueueControllerNetworkAsyncTaskService;
class QueueControllerProvider;

// The collaborators the app shell builds its services from. A plain value: a host app may replace any field before
// the first scene connects, when the configuration manager copies it.
struct AppConfigurationDependencies {
    // The host app's identifier; carried for the host, read by nothing here.
    std::string appId;
    std::vector<std::shared_ptr<const Plugin>> plugins;
    // The root session's. None: the default file manager of the moment the configuration manager is made (the
    // scene's connection), so that a container root the host sets until then holds all of the app's files.
    std::shared_ptr<fnd::FileManager> fileManager;
    // None: the configuration manager makes a keychain store of its own.
    std::shared_ptr<CredentialStoreProtocol> credentialStore;
    std::shared_ptr<EventService> eventService;
    // Offered to steps before the network service.
    std::vector<std::shared_ptr<AsyncTaskService>> asyncServices;
    // The host app's upload queue, when it has one.
    std::shared_ptr<QueueControllerNetworkAsyncTaskService> queueController;
    // Server error bodies the app's network services try in order.
    std::vector<ResponseErrorType> responseErrorTypes;

    // The event service over the default notification centre (made the delegator's event delegate when there is
    // one), a keychain credential store, the sign-in service as the only task service, no file manager (the
    // default one, when the manager is made), the provider's upload queue read once now, and SimpleResponseError as
    // the only server error type.
    static AppConfigurationDependencies
    makeDefault(std::string appId, std::vector<std::shared_ptr<const Plugin>> plugins,
                const std::shared_ptr<AppEventDelegator>& eventDelegator,
                const std::shared_ptr<QueueControllerProvider>& queueControllerProvider);

    // Fills in what the engine leaves to the layers above it: the built-in step types and the Pollaris screens give
    // it their classes and makers. Once per process, however often called; the configuration manager calls it, so
    // every app has them before its first definition is read. A program that builds configurations without the
    // manager calls it itself at start-up.
    static void registerBuiltIns();
    // Whether registerBuiltIns() has run in this process.
    static bool builtInsRegistered();
    // What a configuration build answers before registerBuiltIns() has run: without it the engine would refuse the
    // built-in types as unknown or fail later on other threads, none of which would name the cause.
    static fnd::Error unregisteredBuiltInsError();
};

} // namespace brivant
