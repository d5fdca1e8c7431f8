/*
 * Builds the PDF step from its configuration and creates the screen that shows it. The step itself
 * loads nothing; it holds the URL text, session and services, which the screen reads through the
 * PDFStep interface.
 */
#include "Steps/PDF/BVPDFStep.h"

#include "Configuration/ParseError.h"
#include "Steps/PDF/BVPDFStepViewController.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

BVPDFStep::BVPDFStep(std::string identifier, std::string pdfURL, std::shared_ptr<Session> session,
                     std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      pdfURL_(std::move(pdfURL)), session_(std::move(session)), services_(std::move(services)) {}

std::expected<std::shared_ptr<Step>, fnd::Error> BVPDFStep::build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services) {
    // A missing "pdfURL" and one that is not text both end here. Whether the text resolves to a
    // usable URL is found out when the screen loads.
    auto pdfURL = fnd::jsonString(stepInfo.data.content, "pdfURL");
    if (!pdfURL) {
        return std::unexpected(ParseError::invalidStepData("Invalid PDF URL").toError());
    }
    return std::make_shared<BVPDFStep>(stepInfo.data.identifier, std::move(*pdfURL), stepInfo.session, services,
                                       stepInfo.context.theme);
}

std::shared_ptr<StepViewController> BVPDFStep::instantiateViewController() {
    return std::make_shared<BVPDFStepViewController>(shared_from_this());
}

} // namespace brivant
