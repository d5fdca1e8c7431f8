/*
 * Hosts a PDF page above a navigation footer and adds the annotated copy to the step's result. A
 * step change builds a fresh page view once the screen's view is loaded, and the step's URL
 * reaches that view when the screen is about to appear. When a result is requested, a modified
 * document is written to the output directory, and the page's drawing revision decides whether the
 * file already written still serves. Sharing takes the document's current bytes straight to the
 * system sheet without that file.
 */
#include "Pollaris/Common/Screens/PLQPDFViewerStepViewController.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Session/FileResult.h"
#include "foundation/FileManager.h"
#include "foundation/UUID.h"
#include "ui/AlertController.h"
#include "ui/LayoutGuide.h"
#include "ui/PopoverPresentationController.h"

#include <any>

namespace pollaris {

// Null when there is no step or the step is of another type, so callers check before reading PDF
// settings.
std::shared_ptr<PLQPDFViewerStep> PLQPDFViewerStepViewController::pdfViewerStep() const {
    return std::dynamic_pointer_cast<PLQPDFViewerStep>(step());
}

// Runs both on a step change and from viewDidLoad. The order matters: the button settings need the
// new page view, and the constraints need the footer to exist and both views to be in the
// hierarchy.
void PLQPDFViewerStepViewController::stepDidChange() {
    Subclass::stepDidChange();
    if (pdfView_) {
        pdfView_->removeFromSuperview();
        pdfView_.reset();
    }
    if (!step() || !isViewLoaded()) {
        return;
    }
    pdfView_ = PLQPDFViewerStepView::create();
    hidePDFViewerButtons();
    // The page view keeps its delegate weakly, so this controller can own the page view without a
    // reference cycle.
    pdfView_->setDelegate(std::static_pointer_cast<PLQPDFViewerStepViewController>(shared_from_this()));
    view()->addSubview(pdfView_);
    setNavigationFooterView();
    setupConstraints();
}

void PLQPDFViewerStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    // A step set before the view was loaded got no page view, because stepDidChange returned
    // early; this call builds it.
    stepDidChange();
}

void PLQPDFViewerStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    if (pdfView_) {
        auto pdfStep = pdfViewerStep();
        // Runs on each appearance. An unchanged URL leaves the document and its applied drawings
        // alone, while a step of another type passes no URL.
        pdfView_->setPdfURL(pdfStep ? pdfStep->pdfURL : std::nullopt);
    }
}

void PLQPDFViewerStepViewController::viewDidDisappear(bool animated) {
    Subclass::viewDidDisappear(animated);
    // The document stays, with its drawings, for a return to the screen; its worker ends until a page is drawn again.
    if (auto document = pdfView_ ? pdfView_->pdfView()->document() : nullptr) {
        document->releaseWorker();
    }
}

void PLQPDFViewerStepViewController::hidePDFViewerButtons() {
    auto pdfStep = pdfViewerStep();
    // Each bit set in the option hides one button, independently of the others. Without a PDF step
    // the option is 0 and all four buttons stay visible.
    std::uint64_t option = pdfStep ? pdfStep->actionBarOption : 0;
    pdfView_->setHideThumbnailButton(option & PLQPDFViewerStep::excludeThumbnails);
    pdfView_->setHideAnnotationButton(option & PLQPDFViewerStep::excludeAnnotation);
    pdfView_->setHideSearchButton(option & PLQPDFViewerStep::excludeSearch);
    pdfView_->setHideShareButton(option & PLQPDFViewerStep::excludeShare);
}

void PLQPDFViewerStepViewController::setNavigationFooterView() {
    // The footer outlives step changes: a later call keeps the existing one, and only the page
    // view is replaced.
    if (navigationFooterView()) {
        return;
    }
    auto footer = PLQNavigationContainerView::create();
    // The qualified name reaches the base's setter, which takes the footer, rather than this
    // method without arguments.
    PLQStepViewController::setNavigationFooterView(footer);
    footer->setContinueButtonItem(continueButtonItem());
    footer->setContinueEnabled(true);
    footer->setHidden(false);
    footer->updateContinueAndSkipEnabled();
    view()->addSubview(footer);
}

void PLQPDFViewerStepViewController::setupConstraints() {
    // The previous set may still tie the footer to a page view that has been replaced, so it is
    // switched off before new constraints are made. On the first run the list is empty.
    ui::LayoutConstraint::deactivate(constraints_);
    const auto& footer = navigationFooterView();
    pdfView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    footer->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto iPad = viewForiPadLayoutConstraints()) {
        constraints_ = {
            pdfView_->topAnchor().constraintEqualTo(iPad->topAnchor()),
            pdfView_->leftAnchor().constraintEqualTo(iPad->leftAnchor()),
            pdfView_->rightAnchor().constraintEqualTo(iPad->rightAnchor()),
            footer->bottomAnchor().constraintEqualTo(iPad->bottomAnchor()),
            footer->leftAnchor().constraintEqualTo(iPad->leftAnchor()),
            footer->rightAnchor().constraintEqualTo(iPad->rightAnchor()),
        };
    } else {
        // The page keeps within the safe area at the top and sides, while the footer runs to the
        // view's own edges and so reaches the bottom of the screen.
        const auto& safeArea = view()->safeAreaLayoutGuide();
        constraints_ = {
            pdfView_->topAnchor().constraintEqualTo(safeArea->topAnchor()),
            pdfView_->leftAnchor().constraintEqualTo(safeArea->leftAnchor()),
            pdfView_->rightAnchor().constraintEqualTo(safeArea->rightAnchor()),
            footer->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
            footer->leftAnchor().constraintEqualTo(view()->leftAnchor()),
            footer->rightAnchor().constraintEqualTo(view()->rightAnchor()),
        };
    }
    // Shared by both layouts: the page ends where the footer begins, so the footer's height
    // determines how much room the page gets.
    constraints_.push_back(pdfView_->bottomAnchor().constraintEqualTo(footer->topAnchor()));
    ui::LayoutConstraint::activate(constraints_);
}

void PLQPDFViewerStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    // The base gets a copy because the item is moved into the footer afterwards. If there is no
    // footer yet, setNavigationFooterView later picks the item up from continueButtonItem().
    Subclass::setContinueButtonItem(item);
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueButtonItem(std::move(item));
    }
}

// --- Result

std::expected<fnd::URL, fnd::Error> PLQPDFViewerStepViewController::createNewPDFFile() const {
    auto directory = outputDirectory();
    auto document = pdfView_ ? pdfView_->getDocument() : nullptr;
    // Error 1 also covers a missing file name; result() chooses the name before calling here.
    if (!directory || !newFilename_) {
        return std::unexpected(fnd::Error::described("PLQPDFViewerStepViewController", 1, "no output directory"));
    }
    if (!document) {
        return std::unexpected(fnd::Error::described("PLQPDFViewerStepViewController", 2, "no document"));
    }
    auto data = document->dataRepresentation();
    if (!data) {
        return std::unexpected(
            fnd::Error::described("PLQPDFViewerStepViewController", 3, "the document could not be written"));
    }
    auto url = directory->appendingPathComponent(*newFilename_ + ".pdf");
    // The document is the user's work: kept readable by the owner only.
    auto written = fnd::FileManager::shared()->createFile(url.path(), *data, fnd::FileProtection::complete);
    if (!written) {
        return std::unexpected(written.error());
    }
    return url;
}

// Without a page view, an applied drawing or an output directory, the base result goes back
// unchanged and nothing is written.
std::shared_ptr<PLQStepResult> PLQPDFViewerStepViewController::result() const {
    auto stepResult = Subclass::result();
    if (!pdfView_ || !pdfView_->pdfModified() || !outputDirectory()) {
        return stepResult;
    }
    // Chosen once and then kept, so later saves go to the same path instead of leaving a new file
    // for each revision.
    if (!newFilename_) {
        newFilename_ = fnd::UUID().uuidString();
    }
    // Asking for the result repeatedly doesn't rewrite an unchanged document. For example, after a
    // save at revision 3, another call at 3 reuses the file; applying one more drawing makes it 4,
    // and the next call writes again.
    if (!savedFileURL_ || savedRevision_ != pdfView_->drawingRevision()) {
        auto written = createNewPDFFile();
        if (!written) {
            // Forgetting the URL makes the next call try again, even at the same revision. This
            // result goes back without the file.
            savedFileURL_.reset();
            showSaveFailure(written.error());
            return stepResult;
        }
        savedFileURL_ = *written;
        savedRevision_ = pdfView_->drawingRevision();
    }
    auto file = brivant::FileResult::create(step()->identifier(), *savedFileURL_, "document/pdf");
    // The file result takes the step's own start and end times, and is added after any children
    // the base result already has.
    file->startDate = stepResult->startDate;
    file->endDate = stepResult->endDate;
    auto children = stepResult->results();
    children.push_back(file);
    stepResult->setResults(std::move(children));
    return stepResult;
}

void PLQPDFViewerStepViewController::showSaveFailure(const fnd::Error& error) const {
    // Asked for from the const result: the alert is the screen's, not the result's.
    auto& self = const_cast<PLQPDFViewerStepViewController&>(*this);
    // The alert appears only while the screen is in a window and presents nothing else, so
    // repeated failed saves don't stack alerts.
    if (!isViewLoaded() || !self.view()->window() || presentedViewController()) {
        return;
    }
    auto alert = ui::AlertController::create(PLQLocalizedString("PDF_SAVE_FAILED_TITLE"), error.localizedDescription(),
                                             ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(PLQLocalizedString("BUTTON_OK"), ui::AlertAction::Style::default_));
    self.present(alert, true);
}

// --- Share

void PLQPDFViewerStepViewController::didSelectShareButton(const std::shared_ptr<ui::Button>& shareButton) {
    auto document = pdfView_ ? pdfView_->getDocument() : nullptr;
    auto data = document ? document->dataRepresentation() : std::nullopt;
    // With no document, or one that yields no data, no sheet opens.
    if (!data) {
        return;
    }
    auto activity = std::make_shared<ui::ActivityViewController>(std::vector<std::any>{std::string("sendPDF"), *data});
    // The handler holds the page weakly: a step change may discard the page while the sheet is
    // open, and the handler then does nothing.
    std::weak_ptr<PLQPDFViewerStepView> page = pdfView_;
    activity->setCompletionWithItemsHandler([page](const std::optional<std::string>&, bool,
                                                   const std::vector<std::any>&, const std::optional<fnd::Error>&) {
        if (auto shown = page.lock()) {
            shown->updateShareButton();
        }
    });
    // Where the sheet is shown as a popover it needs an anchor. An empty rectangle at the button's
    // centre serves: bounds of 25 by 25 from the origin give the point 12.5, 12.5.
    if (auto popover = activity->popoverPresentationController()) {
        popover->setSourceView(shareButton);
        auto bounds = shareButton->bounds();
        popover->setSourceRect(ui::Rect(bounds.midX(), bounds.midY(), 0, 0));
    }
    activity_ = activity;
    present(activity, true);
}

} // namespace pollaris
