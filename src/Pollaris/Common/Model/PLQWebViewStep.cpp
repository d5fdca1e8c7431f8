/*
 * Describes the web page step's fields, builds a step from an identifier and HTML, and rejects a
 * step that has no HTML.
 */
#include "Pollaris/Common/Model/PLQWebViewStep.h"

#include "foundation/Exception.h"

namespace pollaris {

using fnd::Prop;

void PLQWebViewStep::describe(fnd::ClassBuilder<PLQWebViewStep>& c) {
    blankFactory(c);
    const Prop unhashed = Prop::all - Prop::hashed;
    // Steps that differ only in html hash alike but still compare unequal. The provider takes no
    // part in either, so it can differ between equal steps.
    c.name("PLQWebViewStep")
        .property("html", &PLQWebViewStep::html, unhashed)
        .property("customCSS", &PLQWebViewStep::customCSS, unhashed)
        .property("showSignatureAfterContent", &PLQWebViewStep::showSignatureAfterContent, unhashed)
        .property("customViewProvider", &PLQWebViewStep::customViewProvider, Prop::archived | Prop::copied);
}

// Accepts a missing html without complaint; that surfaces only when validateParameters runs.
std::shared_ptr<PLQWebViewStep> PLQWebViewStep::webViewStepWithIdentifier(const std::optional<std::string>& identifier,
                                                                          std::optional<std::string> html) {
    auto step = create(identifier);
    step->html = std::move(html);
    return step;
}

void PLQWebViewStep::validateParameters() const {
    Subclass::validateParameters();
    if (!html) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "WebViewStep requires html property.");
    }
}

} // namespace pollaris
