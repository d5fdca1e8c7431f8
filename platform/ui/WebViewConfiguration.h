#pragma once

namespace ui {

// The settings a web view is created with; the web view copies them.
struct WebViewConfiguration {
    // Navigation only to the domains the host app lists as app-bound.
    bool limitsNavigationsToAppBoundDomains = false;

    bool operator==(const WebViewConfiguration&) const = default;
};

} // namespace ui
