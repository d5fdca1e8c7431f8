#pragma once

#include "ui/WebViewConfiguration.h"

namespace brivant {

// Limits the web view to the host app's app-bound domains when its information property "LimitWKAppBoundDomains"
// is the Boolean true; anything else (no such key, a text "YES") leaves the limit off.
void configureAppBoundDomains(ui::WebViewConfiguration& configuration);

} // namespace brivant
