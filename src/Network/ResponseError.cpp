/*
 * Carries a server's refusal into the platform error and reads a numeric code back out of one.
 * toError puts the code into the user info as decimal text, since that map holds only strings, and
 * extractCode parses the same key, so the two must agree on key and format.
 */
#include "Network/ResponseError.h"

#include <charconv>

namespace brivant {

namespace {
void putIfPresent(std::map<std::string, std::string>& info, std::string_view key,
                  const std::optional<std::string>& text) {
    if (text) {
        info.emplace(key, *text);
    }
}
} // namespace

fnd::Error ResponseError::toError() const {
    std::map<std::string, std::string> info;
    putIfPresent(info, fnd::Error::localizedDescriptionKey, errorDescription());
    putIfPresent(info, fnd::Error::localizedFailureReasonKey, failureReason());
    putIfPresent(info, "NSLocalizedRecoverySuggestion", recoverySuggestion());
    putIfPresent(info, "NSHelpAnchor", helpAnchor());
    if (auto code = errorCode()) {
        info.emplace(errorCodeKey, std::to_string(*code));
    }
    return fnd::Error(std::string(fnd::frameworkModuleName) + "." + typeName(), 1, std::move(info));
}

std::expected<SimpleResponseError, fnd::Error> SimpleResponseError::build(long statusCode, const fnd::Data& body) {
    auto decoded = fnd::JSONDecoder().decode<SimpleResponseError>(body);
    if (!decoded) {
        return std::unexpected(decoded.error().toError());
    }
    // A body's own errorCode is dropped here: status 422 with "errorCode" 7 gives 422.
    return SimpleResponseError(decoded->message_, decoded->error_, statusCode);
}

std::optional<long> extractCode(const fnd::Error& error) {
    // URL errors hold the code themselves, including the status errors of validateHTTPStatus.
    if (error.domain() == fnd::URLError::domain) {
        return error.code();
    }
    auto it = error.userInfo().find(std::string(ResponseError::errorCodeKey));
    if (it == error.userInfo().end()) {
        return std::nullopt;
    }
    long code = 0;
    const std::string& text = it->second;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be one number: "404" gives 404, while "404x", an empty text or a value
    // too large for long gives nothing.
    if (failure != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return code;
}

} // namespace brivant
