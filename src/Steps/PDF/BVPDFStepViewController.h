#pragma once

#include "Components/StateView.h"
#include "Network/PDFTasks.h"
#include "Steps/PDF/BVPDFStep.h"
#include "Workflow/BVContentStepViewController.h"
#include "dispatch/Queue.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "pdf/Document.h"
#include "pdf/View.h"
#include "reactive/Cancellable.h"
#include "reactive/Publisher.h"
#include "ui/StackView.h"

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace brivant {

enum class BVPDFStepViewControllerError {
    // The document's URL is missing or does not resolve: "pdfStep.invalidUrlError".
    invalidURL,
    // The screen went away meanwhile, or the data is no PDF document: "pdfStep.generalError".
    unableToLoad
};

std::string errorDescription(BVPDFStepViewControllerError error);
// Domain "BrivantCore.BVPDFStepViewControllerError", the case's position as code, the description as localised
// description.
fnd::Error toError(BVPDFStepViewControllerError error);

// Shows the step's document with a strip of page thumbnails, or hands it to another app that a task service
// offers. Each appearance loads anew: from the step's temporary copy when there is one, else from the network; the
// copy is kept only for data that is a PDF. A loading view covers the document meanwhile; the footer's button is
// enabled once there is a document (or after a hand-off). Stores no result.
class BVPDFStepViewController : public fnd::Subclass<BVPDFStepViewController, BVContentStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVPDFStepViewController>& builder) {
        builder.name("BVPDFStepViewController");
    }

    // What to do with loaded data. The bytes are shared, not copied, on their way to the document.
    using Bytes = std::shared_ptr<const fnd::Data>;
    struct InApp {
        Bytes data;
    };
    struct PresentedOutside {
        std::string appId;
        std::string filePath;
    };
    using PDFViewAction = std::variant<InApp, PresentedOutside>;
    using LoadCompletion = std::function<void(std::expected<std::shared_ptr<pdf::Document>, fnd::Error>)>;

    // The step must be a PDFStep.
    explicit BVPDFStepViewController(std::shared_ptr<Step> step);

    StepViewControllerTitleMode titleMode() const override { return StepViewControllerTitleMode::smallTitle; }

    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    virtual std::shared_ptr<pdf::View> pdfView() const { return pdfView_; }
    virtual void setPdfView(std::shared_ptr<pdf::View> view) { pdfView_ = std::move(view); }
    const std::shared_ptr<pdf::ThumbnailView>& pdfThumbnailView() const { return pdfThumbnailView_; }
    const std::shared_ptr<StateView>& loadingView() const { return loadingView_; }

    // When true every document opens in the screen, whatever the apps offered.
    virtual bool enforceOpenInApp() const { return false; }
    // The step's document, without a completion.
    virtual void load();
    // The completion hears, on the main queue, of the shown document or of a failed fetch, choice, document or
    // preparation; not of an unusable URL, a hand-off to another app or a cancelled load.
    virtual void load(const std::optional<std::string>& pdfURL, LoadCompletion completion);
    // Applied to every document before it shows; publishes it unchanged here.
    virtual rx::AnyPublisher<std::shared_ptr<pdf::Document>, fnd::Error>
    prepare(const std::shared_ptr<pdf::Document>& document);

    // Has the chosen app open the file, then shows the reopen state.
    void presentOutside(const std::string& appId, const std::string& filePath);
    void presentInApp(const Bytes& data, LoadCompletion completion);
    // Lists the apps that may open the document and picks one: by itself when there is one, through a sheet when
    // there are more.
    rx::AnyPublisher<PDFViewAction, fnd::Error> viewAction(const Bytes& data, const fnd::URL& url);
    // The step's copy of the document at this URL: its identifier made safe, "_", the SHA-256 of the URL and
    // ".pdf", directly in the temporary directory.
    std::filesystem::path temporaryFilePath(const fnd::URL& url) const;
    // Written atomically, readable by the owner only, and only when the data is a PDF document; whether it was.
    std::expected<bool, fnd::Error> saveTemporaryFile(const fnd::Data& data, const fnd::URL& url);
    std::optional<fnd::Data> temporaryFileData(const fnd::URL& url) const;

    void setupViews();
    void setupLoadingView();
    void setupLayout();
    // A spinner over the document, the footer's button disabled.
    void showLoading();
    // A note that the document is open elsewhere, with a button that loads it again; the footer's button enabled.
    void showReopenState();
    // Cancels the running load; the footer's button is enabled when a document shows.
    void hideLoading();
    // The shown document's worker failed after the opening: the document goes, its error shows and the footer's
    // button is disabled.
    void documentDidFail(const pdf::Document& document);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // Set false when the load it belongs to is cancelled or replaced.
    using LoadToken = std::shared_ptr<std::atomic<bool>>;
    LoadToken startPipeline();
    void cancelPipeline();
    std::shared_ptr<PDFStep> pdfStep() const;
    void setPrimaryButtonEnabled(bool enabled);

    std::shared_ptr<ui::StackView> stackView_;
    std::shared_ptr<pdf::View> pdfView_;
    std::shared_ptr<pdf::ThumbnailView> pdfThumbnailView_;
    std::shared_ptr<StateView> loadingView_;
    dispatch::Queue loadQueue_;
    LoadToken running_;
    rx::AnyCancellable decision_;
    rx::AnyCancellable preparation_;
    // The document a fetch already opened from its data (main queue only): shown in the screen, it is not opened
    // a second time.
    struct OpenedDocument {
        Bytes data;
        std::shared_ptr<pdf::Document> document;
    };
    std::optional<OpenedDocument> opened_;
    // Hears of the shown document's failure.
    std::shared_ptr<pdf::DocumentDelegate> documentWatcher_;
};

} // namespace brivant
