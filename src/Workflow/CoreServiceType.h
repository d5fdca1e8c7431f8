#pragma once

#include "Workflow/Plugin.h"

#include <memory>
#include <string>

namespace brivant {

// The one built-in service type: the plain network service, named in app definitions by a type text whose last
// component is "OAuthRestAsyncService".
class CoreServiceType final : public ServiceType {
public:
    static constexpr std::string_view defaultNetworkTypeName = "example.brivant.OAuthRestAsyncService";

    // The only case.
    static std::shared_ptr<const CoreServiceType> network();

    // The type text definitions name the network service by; a host may set its own before loading a definition.
    static std::string networkTypeName();
    static void setNetworkTypeName(std::string typeName);

    std::string typeName() const override { return networkTypeName(); }
    // A new network service over the shared URL session for exactly this type text, none for any other; the
    // properties are not read. Never fails.
    std::expected<std::shared_ptr<AsyncTaskService>, fnd::Error>
    buildService(const ServiceConfiguration& configuration) const override;
};

} // namespace brivant
