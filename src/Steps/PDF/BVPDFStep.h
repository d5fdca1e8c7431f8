#pragma once

#include "Configuration/StepContext.h"
#include "Workflow/BVStep.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

class Session;
class StepServices;

// A step whose screen shows one PDF document.
class PDFStep {
public:
    virtual ~PDFStep() = default;

    // The document's URL template, resolved against the session by the screen.
    virtual std::optional<std::string> pdfURL() const = 0;
    virtual std::shared_ptr<Session> session() const = 0;
    // Run the screen's download, app list and hand-off tasks.
    virtual std::shared_ptr<StepServices> services() const = 0;
};

// The "pdfViewer" step: the user reads a document and moves on. Stores no result.
class BVPDFStep : public BVStep, public PDFStep {
public:
    BVPDFStep(std::string identifier, std::string pdfURL, std::shared_ptr<Session> session,
              std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme);

    // "pdfURL" must be text, kept as written; anything else is invalidStepData "Invalid PDF URL".
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    std::optional<std::string> pdfURL() const override { return pdfURL_; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::string pdfURL_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

} // namespace brivant
