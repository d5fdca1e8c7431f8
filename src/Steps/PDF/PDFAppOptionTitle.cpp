/*
 * Tests the option for an external app; whatever else it holds gets the localised in-app text.
 */
#include "Steps/PDF/PDFAppOptionTitle.h"

#include "Configuration/Localizations.h"

namespace brivant {

std::string title(const PDFAppOption& option) {
    if (const auto* app = std::get_if<PDFExternalApp>(&option)) {
        return app->appName;
    }
    return localizations::pdfStep::inAppName();
}

} // namespace brivant
