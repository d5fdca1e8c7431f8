#include "Configuration/LocationUploadServiceConfiguration.h"

#include "Configuration/JsonReadingShim.h"

namespace brivant {

std::expected<LocationUploadServiceConfiguration, ParseError>
LocationUploadServiceConfiguration::create(std::string id, const fnd::Json& properties) {
    auto url = detail::jsonString(properties, "url");
    auto method = detail::jsonString(properties, "method");
    if (!url || !method) {
        return std::unexpected(
            ParseError::invalidAppData("Missing required properties for LocationUploadService: 'url' and 'method'"));
    }
    return LocationUploadServiceConfiguration{std::move(id), std::move(*url), std::move(*method)};
}

std::expected<std::optional<LocationUploadServiceConfiguration>, ParseError>
LocationUploadServiceConfiguration::parse(const fnd::Json& value) {
    auto pluginId = detail::jsonString(value, "pluginId");
    const fnd::Json* properties = detail::jsonObject(value, "properties");
    if (!pluginId || properties == nullptr) {
        return std::nullopt;
    }
    return create(std::move(*pluginId), *properties);
}

} // namespace brivant
