/*
 * Builds a network service for configurations whose type equals one process-wide text, read afresh
 * under a mutex at each build, so a text set later also applies to instances already handed out.
 */
#include "Workflow/CoreServiceType.h"

#include "Network/NetworkAsyncTaskService.h"
#include "net/URLSession.h"

#include <mutex>

namespace brivant {

namespace {
// Definitions are built on background queues while a host may set the text.
std::mutex typeNameMutex;
// Hands out a reference, so callers must hold typeNameMutex for as long as they use it.
std::string& typeNameSetting() {
    static std::string setting(CoreServiceType::defaultNetworkTypeName);
    return setting;
}
} // namespace

std::shared_ptr<const CoreServiceType> CoreServiceType::network() {
    static const auto network = std::make_shared<const CoreServiceType>();
    return network;
}

std::string CoreServiceType::networkTypeName() {
    std::lock_guard lock(typeNameMutex);
    return typeNameSetting();
}

void CoreServiceType::setNetworkTypeName(std::string typeName) {
    std::lock_guard lock(typeNameMutex);
    typeNameSetting() = std::move(typeName);
}

std::expected<std::shared_ptr<AsyncTaskService>, fnd::Error>
CoreServiceType::buildService(const ServiceConfiguration& configuration) const {
    // A mismatch is a success holding null, so callers must test the pointer too.
    if (configuration.type != typeName()) {
        return nullptr;
    }
    return std::make_shared<NetworkAsyncTaskService>(net::URLSession::shared());
}

} // namespace brivant
