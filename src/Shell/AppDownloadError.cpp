/*
 * Builds the error for a refused definition download from status and body, and words its alert
 * text.
 */
#include "Shell/AppDownloadError.h"

#include "Configuration/Localizations.h"
#include "foundation/UnicodeText.h"

namespace brivant {

std::expected<AppDownloadError, fnd::Error> AppDownloadError::build(long statusCode, const fnd::Data& body) {
    auto decoded = fnd::JSONDecoder().decode<AppDownloadError>(body);
    if (!decoded) {
        return std::unexpected(decoded.error().toError());
    }
    // The body's own code is dropped: status 403 with errorCode 7 in the body gives 403.
    return AppDownloadError(statusCode, decoded->message_, decoded->error_);
}

std::string AppDownloadError::localizedMessage(const std::optional<std::string>& detail) {
    return fnd::trimmingWhitespaceAndNewlines(
        localizedFormat("alert.unauthorizedMessage", std::nullopt, {detail.value_or(std::string())}));
}

} // namespace brivant
