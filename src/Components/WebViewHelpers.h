#pragma once

#include "web/WebViewConfiguration.h"

namespace brivant {

// Limits the web view to the host app's app-bound domains when its information property "LimitWKAppBoundDomains"
// is the Boolean true; anything else (no such key, a text "YES") leaves the limit off.
void configureAppBoundDomains(web::WebViewConfiguration& configuration);

} // namespace brivant
