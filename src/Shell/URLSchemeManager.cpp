/*
 * Turns opened links into at most one configuration; managers outrank links, so the first
 * manager's match on the second link beats the second manager's match on the first.
 */
#include "Shell/URLSchemeManager.h"

namespace brivant {

std::optional<AppConfigurationContext>
firstValidConfiguration(std::span<const std::shared_ptr<URLSchemeManager>> managers, std::span<const fnd::URL> urls) {
    for (const auto& manager : managers) {
        for (const fnd::URL& url : urls) {
            if (auto context = manager->parse(url)) {
                return context;
            }
        }
    }
    return std::nullopt;
}

} // namespace brivant
