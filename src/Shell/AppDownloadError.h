#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brivant {

// The error body a server sends when an app definition cannot be downloaded.
struct AppDownloadError {
    std::optional<std::int64_t> errorCode;
    std::optional<std::string> message;
    std::optional<std::string> error;

    // The "alert.unauthorizedMessage" text filled with the detail (empty when absent), trimmed at both ends.
    static std::string localizedMessage(const std::optional<std::string>& detail);

    // The localised message with the server's message, else its error text.
    std::string description() const { return localizedMessage(message ? message : error); }
};

} // namespace brivant
