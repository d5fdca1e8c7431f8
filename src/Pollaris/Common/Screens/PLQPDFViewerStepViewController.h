#pragma once

#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Screens/PLQPDFViewerStepView.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/ActivityViewController.h"
#include "ui/LayoutConstraint.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The screen of a PDF viewer step: the PDF page over a footer whose continue button is always enabled, with the
// actions the step's option leaves shown. Once the user applied a drawing, each result carries the annotated
// document, saved once per screen under a fresh UUID name in the output directory, as a "document/pdf" file result.
// Main thread only.
class PLQPDFViewerStepViewController : public fnd::Subclass<PLQPDFViewerStepViewController, PLQStepViewController>,
                                       public PLQPDFViewerStepViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQPDFViewerStepViewController>& builder) {
        builder.name("PLQPDFViewerStepViewController");
    }
    using Subclass::Subclass;

    // None until the view has loaded.
    const std::shared_ptr<PLQPDFViewerStepView>& pdfView() const { return pdfView_; }
    const std::vector<ui::LayoutConstraintPtr>& constraints() const { return constraints_; }
    // None until the first save.
    const std::optional<std::string>& newFilename() const { return newFilename_; }
    std::shared_ptr<PLQPDFViewerStep> pdfViewerStep() const;

    void stepDidChange() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;

    void hidePDFViewerButtons();
    void setNavigationFooterView();
    void setupConstraints();
    // Writes the page's document (with its annotations) to the output directory under `newFilename`; the file's
    // URL, or why it could not be written.
    std::expected<fnd::URL, fnd::Error> createNewPDFFile() const;

    // With a file result for the annotated document once the page is modified and the file is written.
    std::shared_ptr<PLQStepResult> result() const override;

    void didSelectShareButton(const std::shared_ptr<ui::Button>& shareButton) override;
    // The share sheet up now; none while none is.
    std::shared_ptr<ui::ActivityViewController> activityViewController() const { return activity_.lock(); }

private:
    void showSaveFailure(const fnd::Error& error) const;

    std::shared_ptr<PLQPDFViewerStepView> pdfView_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    mutable std::optional<std::string> newFilename_;
    // The file as written, and the page's drawing revision it holds.
    mutable std::optional<fnd::URL> savedFileURL_;
    mutable std::uint64_t savedRevision_ = 0;
    std::weak_ptr<ui::ActivityViewController> activity_;
};

} // namespace pollaris
