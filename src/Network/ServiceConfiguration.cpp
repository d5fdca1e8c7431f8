/*
 * Reads a service's type and settings from JSON and carries them through a keyed archive; encode
 * and decode must keep the same keys and the same JsonTextData wrapper.
 */
#include "Network/ServiceConfiguration.h"

#include "Network/JsonTextData.h"

namespace brivant {

std::optional<ServiceConfiguration> ServiceConfiguration::parse(const fnd::Json& value) {
    auto type = fnd::jsonString(value, "type");
    const fnd::Json* properties = fnd::jsonObject(value, "properties");
    // An empty "properties" object is accepted, but a missing one gives no configuration.
    if (!type || properties == nullptr) {
        return std::nullopt;
    }
    return ServiceConfiguration{std::move(*type), *properties};
}

void ServiceConfiguration::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("type", type);
    container.encode("properties", JsonTextData{properties});
}

ServiceConfiguration ServiceConfiguration::decode(fnd::KeyedDecodingContainer& container) {
    auto type = container.decode<std::string>("type");
    return ServiceConfiguration{std::move(type), container.decode<JsonTextData>("properties").value};
}

} // namespace brivant
