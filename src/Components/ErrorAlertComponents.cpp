/*
 * Turns an error into alert text, choosing the title by an integer code that a replaceable
 * function reads. That function is one process-wide setting, shared by every call and not locked.
 */
#include "Components/ErrorAlertComponents.h"

#include "Configuration/Localizations.h"
#include "Network/ResponseError.h"

#include <utility>

namespace brivant {

namespace {
// The network layer's reading is there from the start, so no host has to install it.
ErrorCodeExtractor& installedExtractor() {
    // A local static is initialised on first use, so even a call during start-up finds the
    // default.
    static ErrorCodeExtractor extractor = &extractCode;
    return extractor;
}
} // namespace

ErrorCodeExtractor setErrorCodeExtractor(ErrorCodeExtractor extractor) {
    // Handing back the old extractor lets the caller restore it later.
    return std::exchange(installedExtractor(), std::move(extractor));
}

std::optional<long> extractErrorCode(const fnd::Error& error) {
    const auto& extractor = installedExtractor();
    // Calling an empty std::function throws, hence the test.
    return extractor ? extractor(error) : std::nullopt;
}

ErrorAlertComponents alertComponents(const fnd::Error& error) {
    auto code = extractErrorCode(error);
    bool unauthorized = code && (*code == fnd::URLError::userAuthenticationRequired ||
                                 *code == fnd::URLError::userCancelledAuthentication || *code == 401 || *code == 403);
    return {unauthorized ? localizations::alert::unauthorizedTitle() : localizations::alert::errorTitle(),
            error.localizedDescription()};
}

} // namespace brivant
