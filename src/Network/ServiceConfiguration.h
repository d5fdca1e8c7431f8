#pragma once

#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <optional>
#include <string>

namespace brivant {

// A pluggable service named by its type, with free-form settings that belong to the service that reads them.
struct ServiceConfiguration {
    std::string type;
    // A JSON object.
    fnd::Json properties = fnd::Json::object();

    // Reads the definition's "networkService" value: present only for an object holding a string "type" and an
    // object "properties"; anything else means the definition has no network service (never an error).
    static std::optional<ServiceConfiguration> parse(const fnd::Json& value);

    // Archived as {"type", "properties": the data of the properties' JSON text}.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static ServiceConfiguration decode(fnd::KeyedDecodingContainer& container);

    bool operator==(const ServiceConfiguration&) const = default;
};

} // namespace brivant
