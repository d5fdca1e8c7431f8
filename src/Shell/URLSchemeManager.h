#pragma once

#include "Configuration/AppConfigurationContext.h"
#include "foundation/URL.h"

#include <memory>
#include <optional>
#include <span>

namespace brivant {

// A link parser set by the host app: the definition source a link names, if it handles the link.
class URLSchemeManager {
public:
    virtual ~URLSchemeManager() = default;
    virtual std::optional<AppConfigurationContext> parse(const fnd::URL& url) const = 0;
};

// Asks each manager in order about each opened link in order; the first context given ends the search.
std::optional<AppConfigurationContext>
firstValidConfiguration(std::span<const std::shared_ptr<URLSchemeManager>> managers, std::span<const fnd::URL> urls);

} // namespace brivant
