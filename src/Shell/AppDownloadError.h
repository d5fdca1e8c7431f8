#pragma once

#include "Network/ResponseError.h"
#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"

#include <expected>
#include <optional>
#include <string>
#include <tuple>

namespace brivant {

// A failed download of the app definition: the server's error body, or a failure of any kind wrapped for the
// error screen.
class AppDownloadError : public ResponseError {
public:
    AppDownloadError() = default;
    AppDownloadError(std::optional<long> errorCode, std::optional<std::string> message,
                     std::optional<std::string> error)
        : errorCode_(errorCode), message_(std::move(message)), error_(std::move(error)) {}

    // The body decoded with a fresh decoder (each key may be missing or null; a value of another type fails), its
    // code replaced by the status.
    static std::expected<AppDownloadError, fnd::Error> build(long statusCode, const fnd::Data& body);

    // The "alert.unauthorizedMessage" text filled with the detail (empty when absent), trimmed at both ends.
    static std::string localizedMessage(const std::optional<std::string>& detail);

    // The localised message with the server's message, else its error text.
    std::string description() const { return localizedMessage(message_ ? message_ : error_); }

    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& error() const { return error_; }
    std::optional<long> errorCode() const override { return errorCode_; }
    std::string typeName() const override { return "AppDownloadError"; }
    std::optional<std::string> errorDescription() const override { return description(); }

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("errorCode", &AppDownloadError::errorCode_),
                          fnd::field("message", &AppDownloadError::message_),
                          fnd::field("error", &AppDownloadError::error_)};
    }

private:
    std::optional<long> errorCode_;
    std::optional<std::string> message_;
    std::optional<std::string> error_;
};

} // namespace brivant
