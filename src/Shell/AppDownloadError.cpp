#include "Shell/AppDownloadError.h"

#include "Configuration/Localizations.h"
#include "foundation/UnicodeText.h"

namespace brivant {

std::string AppDownloadError::localizedMessage(const std::optional<std::string>& detail) {
    return fnd::trimmingWhitespaceAndNewlines(
        localizedFormat("alert.unauthorizedMessage", std::nullopt, {detail.value_or(std::string())}));
}

} // namespace brivant
