#pragma once

#include "Configuration/ParseError.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <expected>
#include <optional>
#include <string>

namespace brivant {

// Where and how device locations are uploaded.
struct LocationUploadServiceConfiguration {
    std::string id;
    // A URL template, resolved against the session at each upload.
    std::string url;
    // An HTTP method name in any letter case; interpreted only at upload time.
    std::string method;

    // Keeps the strings "url" and "method" of the properties and nothing else; both are required.
    static std::expected<LocationUploadServiceConfiguration, ParseError> create(std::string id,
                                                                                const fnd::Json& properties);

    // Reads the definition's "backgroundLocationService" value. Without a string "pluginId" and an object
    // "properties" there is no configuration (not an error); with them, create() decides.
    static std::expected<std::optional<LocationUploadServiceConfiguration>, ParseError> parse(const fnd::Json& value);

    // Archived in the definition's own shape: {"pluginId", "properties": {"url", "method"}}, all required.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static LocationUploadServiceConfiguration decode(fnd::KeyedDecodingContainer& container);

    bool operator==(const LocationUploadServiceConfiguration&) const = default;
};

} // namespace brivant
