/*
 * Copies one Boolean from the main bundle's information dictionary into a web view configuration,
 * writing false when the bundle or key is absent.
 */
#include "Components/WebViewHelpers.h"

#include "foundation/Bundle.h"

namespace brivant {

void configureAppBoundDomains(web::WebViewConfiguration& configuration) {
    bool limits = false;
    if (auto bundle = fnd::Bundle::main()) {
        const auto value = bundle->objectForInfoDictionaryKey("LimitWKAppBoundDomains");
        limits = value && value->is_boolean() && value->get<bool>();
    }
    configuration.limitsNavigationsToAppBoundDomains = limits;
}

} // namespace brivant
