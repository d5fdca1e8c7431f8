#pragma once

#include "foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

namespace brivant {

// Reads an error's integer code. The default is the network layer's, which knows URL errors and the codes that
// server error bodies carry; with none installed an error has no code.
using ErrorCodeExtractor = std::function<std::optional<long>(const fnd::Error&)>;
// Installs the extractor (none removes it) and answers the one it replaces. Set at start-up, on the main thread.
ErrorCodeExtractor setErrorCodeExtractor(ErrorCodeExtractor extractor);
// The installed extractor's answer; none without one.
std::optional<long> extractErrorCode(const fnd::Error& error);

// The title and message of an alert that shows an error.
struct ErrorAlertComponents {
    std::string title;
    std::string message;
};

// The title is the unauthorized title when the error's code asks for (or cancelled) user authentication or is
// 401 or 403, else the generic error title; the message is the error's localised description.
ErrorAlertComponents alertComponents(const fnd::Error& error);

} // namespace brivant
