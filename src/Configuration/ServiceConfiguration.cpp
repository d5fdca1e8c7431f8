/*
 * Reads a service's type and its properties object, giving no configuration, rather than an error,
 * when either is missing or of another kind.
 */
#include "Configuration/ServiceConfiguration.h"

#include "Configuration/JsonReadingShim.h"

namespace brivant {

std::optional<ServiceConfiguration> ServiceConfiguration::parse(const fnd::Json& value) {
    auto type = detail::jsonString(value, "type");
    const fnd::Json* properties = detail::jsonObject(value, "properties");
    if (!type || properties == nullptr) {
        return std::nullopt;
    }
    return ServiceConfiguration{std::move(*type), *properties};
}

} // namespace brivant
