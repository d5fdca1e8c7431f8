/*
 * Builds the location upload settings from an app definition and archives them in the same nested
 * shape. parse() decides whether there is a configuration at all and leaves the required strings
 * to create(). encode() and decode() must keep using the same keys, or stored archives no longer
 * read back.
 */
#include "Configuration/LocationUploadServiceConfiguration.h"

namespace brivant {

std::expected<LocationUploadServiceConfiguration, ParseError>
LocationUploadServiceConfiguration::create(std::string id, const fnd::Json& properties) {
    auto url = fnd::jsonString(properties, "url");
    auto method = fnd::jsonString(properties, "method");
    if (!url || !method) {
        // One message covers both keys, whichever is missing or not a string.
        return std::unexpected(
            ParseError::invalidAppData("Missing required properties for LocationUploadService: 'url' and 'method'"));
    }
    return LocationUploadServiceConfiguration{std::move(id), std::move(*url), std::move(*method)};
}

std::expected<std::optional<LocationUploadServiceConfiguration>, ParseError>
LocationUploadServiceConfiguration::parse(const fnd::Json& value) {
    auto pluginId = fnd::jsonString(value, "pluginId");
    const fnd::Json* properties = fnd::jsonObject(value, "properties");
    // An absent "properties" gives no configuration, but an empty object passes this test and
    // makes create() return its error.
    if (!pluginId || properties == nullptr) {
        return std::nullopt;
    }
    return create(std::move(*pluginId), *properties);
}

void LocationUploadServiceConfiguration::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("pluginId", id);
    container.encodeNested("properties", [this](fnd::KeyedEncodingContainer& properties) {
        properties.encode("url", url);
        properties.encode("method", method);
    });
}

// Failure is not checked here, so the caller has to ask the container before using the strings.
LocationUploadServiceConfiguration LocationUploadServiceConfiguration::decode(fnd::KeyedDecodingContainer& container) {
    LocationUploadServiceConfiguration configuration;
    configuration.id = container.decode<std::string>("pluginId");
    fnd::KeyedDecodingContainer properties = container.nestedContainer("properties");
    configuration.url = properties.decode<std::string>("url");
    configuration.method = properties.decode<std::string>("method");
    return configuration;
}

} // namespace brivant
