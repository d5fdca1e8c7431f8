#pragma once

#include "Pollaris/Common/Model/PLQStep.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A page of HTML, optionally followed by a signature area; the text the page posts back is its result.
class PLQWebViewStep : public PLQStepSubclass<PLQWebViewStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    static std::shared_ptr<PLQWebViewStep> webViewStepWithIdentifier(const std::optional<std::string>& identifier,
                                                                     std::optional<std::string> html);

    std::string_view stepViewControllerClass() const override { return "PLQWebViewStepViewController"; }
    // Raises NSInvalidArgumentException without html; an empty page passes.
    void validateParameters() const override;

    std::optional<std::string> html;
    // Used in place of the default page style.
    std::optional<std::string> customCSS;
    bool showSignatureAfterContent = false;
    // Supplies custom views around the signature area (the signature views' accessory-view provider contract).
    // Weak, not compared; copies keep the same weak reference.
    std::weak_ptr<fnd::Object> customViewProvider;

    static void describe(fnd::ClassBuilder<PLQWebViewStep>& c);
};

} // namespace pollaris
