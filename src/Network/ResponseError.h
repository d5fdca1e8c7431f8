#pragma once

#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace brivant {

// An error that a server's body for a refused request reads as: a code and texts meant for the user.
class ResponseError {
public:
    // Where the bridged error keeps `errorCode`, as decimal text.
    static constexpr std::string_view errorCodeKey = "BrivantResponseErrorCode";

    virtual ~ResponseError() = default;

    virtual std::optional<long> errorCode() const = 0;
    // The unqualified type name, which names the bridged error's domain.
    virtual std::string typeName() const = 0;

    virtual std::optional<std::string> errorDescription() const { return std::nullopt; }
    virtual std::optional<std::string> failureReason() const { return std::nullopt; }
    virtual std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
    virtual std::optional<std::string> helpAnchor() const { return std::nullopt; }

    // Domain "BrivantCore.<type name>", code 1 as the platform bridges a structure, the texts present in the user
    // info, and the code under errorCodeKey when there is one.
    fnd::Error toError() const;
};

// A ResponseError type as the network services keep them in their ordered list: it reads a 4xx answer's status and
// body into the bridged error, or fails when the body is not its kind.
struct ResponseErrorType {
    std::function<std::expected<fnd::Error, fnd::Error>(long statusCode, const fnd::Data& body)> build;

    // With E's static `build(status, body)` when it has one; otherwise E decoded from the body with a decoder of
    // default settings, the status unused.
    template <class E> static ResponseErrorType of() {
        return {[](long statusCode, const fnd::Data& body) -> std::expected<fnd::Error, fnd::Error> {
            std::expected<E, fnd::Error> built = [&]() -> std::expected<E, fnd::Error> {
                if constexpr (requires { E::build(statusCode, body); }) {
                    return E::build(statusCode, body);
                } else {
                    auto decoded = fnd::JSONDecoder().decode<E>(body);
                    if (!decoded) {
                        return std::unexpected(decoded.error().toError());
                    }
                    return std::move(*decoded);
                }
            }();
            if (!built) {
                return std::unexpected(std::move(built.error()));
            }
            return built->toError();
        }};
    }
};

// A body of the form {"message", "error", "errorCode"}, each optional; it is decoded, never encoded.
class SimpleResponseError : public ResponseError {
public:
    SimpleResponseError() = default;
    SimpleResponseError(std::optional<std::string> message, std::optional<std::string> error,
                        std::optional<long> errorCode)
        : message_(std::move(message)), error_(std::move(error)), errorCode_(errorCode) {}

    // The body decoded with a decoder of default settings; the code is always the status, whatever the body held.
    static std::expected<SimpleResponseError, fnd::Error> build(long statusCode, const fnd::Data& body);

    // Meant for the user.
    const std::optional<std::string>& message() const { return message_; }
    // The server's short error text.
    const std::optional<std::string>& error() const { return error_; }
    std::optional<long> errorCode() const override { return errorCode_; }
    std::string typeName() const override { return "SimpleResponseError"; }
    // The message when present, else the error text.
    std::optional<std::string> errorDescription() const override { return message_ ? message_ : error_; }

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("message", &SimpleResponseError::message_),
                          fnd::field("error", &SimpleResponseError::error_),
                          fnd::field("errorCode", &SimpleResponseError::errorCode_)};
    }

private:
    std::optional<std::string> message_;
    std::optional<std::string> error_;
    std::optional<long> errorCode_;
};

// The error's numeric code: a URL error's code, else the code a ResponseError carried, else nothing.
std::optional<long> extractCode(const fnd::Error& error);

} // namespace brivant
