#pragma once

#include "Configuration/StepContext.h"
#include "Network/AsyncTaskInterceptor.h"
#include "Network/AsyncTaskService.h"
#include "Network/CredentialStore.h"
#include "Network/ServiceConfiguration.h"
#include "Workflow/Step.h"
#include "foundation/Any.h"
#include "foundation/Coding.h"
#include "foundation/Error.h"
#include "foundation/Json.h"

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brivant {

class StepServices;

// A type the app definition names by a text.
class NamedType {
public:
    virtual ~NamedType() = default;
    virtual std::string typeName() const = 0;
};

// A step class: how it builds a step from its definition, or why it cannot.
struct BuildableStep {
    using Build = std::function<std::expected<std::shared_ptr<Step>, fnd::Error>(
        const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services)>;

    Build build;

    // The class T's own `static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo&, const
    // std::shared_ptr<StepServices>&)`.
    template <class T> static BuildableStep of() { return BuildableStep{&T::build}; }
};

// A step type: the definition's "type" text and the step class that builds such steps.
class StepType : public NamedType {
public:
    virtual BuildableStep stepClass() const = 0;
};

// A service type: builds a task service from a service definition of its own type.
class ServiceType : public NamedType {
public:
    // None when the configuration is not this type's.
    virtual std::expected<std::shared_ptr<AsyncTaskService>, fnd::Error>
    buildService(const ServiceConfiguration& configuration) const = 0;

    // A Service decoded from the configuration's properties as JSON; writing or decoding errors come back unchanged.
    template <class Service>
    requires std::derived_from<Service, AsyncTaskService> && std::move_constructible<Service>
    static std::expected<std::shared_ptr<AsyncTaskService>, fnd::Error>
    buildDecodableService(const ServiceConfiguration& configuration) {
        auto data = fnd::jsonWriteData(configuration.properties);
        if (!data) {
            return std::unexpected(data.error());
        }
        auto decoded = fnd::JSONDecoder().decode<Service>(*data);
        if (!decoded) {
            return std::unexpected(decoded.error().toError());
        }
        return std::make_shared<Service>(std::move(*decoded));
    }
};

// A plugin's long-lived service: given the step services, and able to save and restore its configuration.
class BackgroundService : public NamedType {
public:
    virtual void provide(const std::shared_ptr<StepServices>& services) = 0;
    virtual void restore(const fnd::Any& configuration) = 0;
    virtual fnd::Any saveConfiguration() const = 0;
};

// What a plugin contributes; it overrides only what it adds.
class Plugin {
public:
    virtual ~Plugin() = default;

    virtual std::vector<std::shared_ptr<const StepType>> allStepsTypes() const { return {}; }
    // The built-in network service type unless the plugin brings its own.
    virtual std::shared_ptr<const ServiceType> networkServiceType() const;
    virtual std::vector<std::shared_ptr<AsyncTaskService>> asyncTaskServices() const { return {}; }
    virtual std::vector<std::shared_ptr<BackgroundService>> backgroundServices() const { return {}; }
    virtual std::vector<std::shared_ptr<AsyncTaskInterceptor>>
    buildInterceptors(const std::shared_ptr<CredentialStoreProtocol>& credentialStore) const {
        (void)credentialStore;
        return {};
    }
};

} // namespace brivant
