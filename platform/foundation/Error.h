#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// The platform error object: a domain, an integer code and a user-info map.
// A value type so that it travels inside std::expected; the underlying error is shared.
class Error {
public:
    static constexpr std::string_view localizedDescriptionKey = "NSLocalizedDescription";
    static constexpr std::string_view localizedFailureReasonKey = "NSLocalizedFailureReason";
    static constexpr std::string_view urlErrorFailingURLStringKey = "NSErrorFailingURLStringKey";
    static constexpr std::string_view debugDescriptionKey = "NSDebugDescription";

    Error() = default;
    Error(std::string domain, long code, std::map<std::string, std::string> userInfo = {},
          std::shared_ptr<const Error> underlying = nullptr);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
    const Error* underlyingError() const { return underlying_.get(); }

    // The description from the user info, or the platform's generic sentence naming domain and code.
    std::string localizedDescription() const;
    std::string localizedFailureReason() const;

    // An error whose localised description is `description`, or the generic sentence when it is empty.
    static Error described(std::string_view domain, long code, std::string description);

    Error withUserInfo(std::string key, std::string value) const;
    Error withUnderlying(Error underlying) const;

    bool operator==(const Error& other) const { return domain_ == other.domain_ && code_ == other.code_; }

private:
    std::string domain_;
    long code_ = 0;
    std::map<std::string, std::string> userInfo_;
    std::shared_ptr<const Error> underlying_;
};

// The module that qualifies the framework's error type names in bridged domains.
inline constexpr std::string_view frameworkModuleName = "BrivantCore";

// The platform's default bridging of an error enumeration: the domain is the module-qualified type name
// ("BrivantCore.ParseError"), the code the case's position, and the localised description the type's own
// description when it gives one (otherwise the generic sentence naming domain and code).
Error errorFromEnumeration(std::string_view typeName, long casePosition,
                           std::optional<std::string> description = std::nullopt);

// Errors of the platform's coders and JSON serialisation, in the platform's general domain.
namespace CocoaError {
inline constexpr std::string_view domain = "NSCocoaErrorDomain";
enum Code : long {
    propertyListReadCorrupt = 3840,
    coderReadCorrupt = 4864,
    coderValueNotFound = 4865,
    coderInvalidValue = 4866,
};
Error make(long code, std::string debugDescription = {});
} // namespace CocoaError

// URL loading errors as the platform names them.
namespace URLError {
inline constexpr std::string_view domain = "NSURLErrorDomain";
enum Code : long {
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    userCancelledAuthentication = -1012,
    userAuthenticationRequired = -1013,
    cannotOpenFile = -3000,
};
Error make(long code, std::string description = {});
} // namespace URLError

} // namespace fnd
