/*
 * Shows a step's PDF on the screen or hands it to another app. Each appearance starts a load: the
 * URL is resolved, the bytes come from a temporary copy or the network, viewAction chooses where
 * they are shown, and presentInApp or presentOutside carries that out. Reading, writing and
 * opening documents during a load happen on a background queue, changes to the views on the main
 * queue. Both sides share a running flag per pipeline, and a callback that finds its flag cleared
 * returns without effect. The primary button is off while loading and on once a document shows.
 */
#include "Steps/PDF/BVPDFStepViewController.h"
#include "Steps/PDF/PDFAppOptionTitle.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Network/HexDigest.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "Workflow/StepServices.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/FileNameComponent.h"
#include "foundation/Json.h"
#include "reactive/Future.h"
#include "reactive/Just.h"
#include "ui/AlertController.h"
#include "ui/LayoutConstraint.h"
#include "ui/PopoverPresentationController.h"

#include <functional>
#include <utility>
#include <vector>

namespace brivant {

// --- Errors

std::string errorDescription(BVPDFStepViewControllerError error) {
    // A URL that does not resolve has its own text; every other enumerator falls to the general
    // one.
    return error == BVPDFStepViewControllerError::invalidURL ? localizations::pdfStep::invalidUrlError()
                                                             : localizations::pdfStep::generalError();
}

fnd::Error toError(BVPDFStepViewControllerError error) {
    // The enumerator's number becomes the error code, so reordering the enumeration changes the
    // codes that receivers see.
    return fnd::errorFromEnumeration("BVPDFStepViewControllerError", static_cast<long>(error), errorDescription(error));
}

// --- The screen

namespace {

using PDFViewAction = BVPDFStepViewController::PDFViewAction;

// Where the decision of one load stands: what it was given when it started, so that nothing off the main queue
// touches the screen.
struct PDFLoadContext {
    // Weak, so that a slow download does not keep a closed screen alive.
    std::weak_ptr<ui::ViewController> screen;
    // In a context made by load this is the same object as the screen's running_. It is atomic
    // because cancelPipeline clears it while blocks on the background queue read it. It goes from
    // true to false and not back, since a new pipeline gets a new flag.
    std::shared_ptr<std::atomic<bool>> running;
    std::shared_ptr<StepServices> services;
    std::shared_ptr<Session> session;
    // Worked out once from the step and the URL, so a background block need not ask the screen for
    // it.
    std::filesystem::path filePath;
    bool enforceOpenInApp = false;

    bool isRunning() const { return running->load(); }
    // Null once the screen is gone. The unchecked cast holds because the contexts are made from
    // weak_from_this() inside BVPDFStepViewController; a context made by another class would break
    // it.
    std::shared_ptr<BVPDFStepViewController> lockScreen() const {
        return std::static_pointer_cast<BVPDFStepViewController>(screen.lock());
    }
};

// Runs its work when a touch beside the popover dismisses it.
class OnPopoverDismissed : public ui::PopoverPresentationControllerDelegate {
public:
    explicit OnPopoverDismissed(std::function<void()> work) : work_(std::move(work)) {}
    void popoverPresentationControllerDidDismissPopover(ui::PopoverPresentationController&) override { work_(); }

private:
    std::function<void()> work_;
};

// Tells the screen that its document's worker failed.
class DocumentWatcher : public pdf::DocumentDelegate {
public:
    // Weak because the screen owns its watcher in documentWatcher_; a strong pointer here would
    // keep both alive for good.
    explicit DocumentWatcher(std::weak_ptr<ui::ViewController> screen) : screen_(std::move(screen)) {}
    void documentDidFail(pdf::Document& document) override {
        if (auto screen = std::static_pointer_cast<BVPDFStepViewController>(screen_.lock())) {
            screen->documentDidFail(document);
        }
    }

private:
    std::weak_ptr<ui::ViewController> screen_;
};

// Another app is given the path of the temporary copy, reading here gets the bytes already in
// memory. An option that is not a PDFExternalApp counts as reading here.
PDFViewAction actionFor(const PDFAppOption& option, const BVPDFStepViewController::Bytes& data,
                        const std::filesystem::path& path) {
    if (const auto* app = std::get_if<PDFExternalApp>(&option)) {
        return BVPDFStepViewController::PresentedOutside{app->appId, path.string()};
    }
    return BVPDFStepViewController::InApp{data};
}

// Gives nothing for a missing file or for a directory of that name, and load then turns to the
// network.
std::optional<fnd::Data> readableContents(const fnd::FileManager& files, const std::filesystem::path& path) {
    bool isDirectory = false;
    if (!files.fileExists(path, &isDirectory) || isDirectory) {
        return std::nullopt;
    }
    return files.contents(path);
}

} // namespace

BVPDFStepViewController::BVPDFStepViewController(std::shared_ptr<Step> step)
    : Subclass(std::move(step)), loadQueue_(dispatch::Queue::global(dispatch::QoS::userInitiated)) {
    // Checked once at construction, so that the other methods can use pdfStep() without testing
    // for null.
    if (!std::dynamic_pointer_cast<PDFStep>(bvStep())) {
        throw fnd::Exception("NSInternalInconsistencyException", "step must be a PDFStep");
    }
}

std::shared_ptr<PDFStep> BVPDFStepViewController::pdfStep() const {
    return std::dynamic_pointer_cast<PDFStep>(bvStep());
}

// The order matters: the loading view is added after the stack view so that it lies on top, and
// the layout comes last because it needs both views in the view tree.
void BVPDFStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    setupViews();
    setupLoadingView();
    setupLayout();
}

void BVPDFStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    load();
}

void BVPDFStepViewController::viewDidDisappear(bool animated) {
    Subclass::viewDidDisappear(animated);
    // Clears the running flag before the subscriptions go, so blocks already waiting on a queue
    // find it false and return.
    hideLoading();
    // Every appearance loads the document again, so out of sight the screen holds none, nor its worker: a workflow
    // of many PDF steps keeps one document open, not one per step passed.
    decision_ = rx::AnyCancellable();
    preparation_ = rx::AnyCancellable();
    opened_.reset();
    if (pdfView_ && pdfView_->document()) {
        pdfView_->setDocument(nullptr);
    }
}

void BVPDFStepViewController::setupViews() {
    auto document = pdf::View::create();
    document->setTranslatesAutoresizingMaskIntoConstraints(false);
    document->setAutoScales(true);
    document->setDisplayMode(pdf::DisplayMode::singlePageContinuous);
    setPdfView(document);

    pdfThumbnailView_ = pdf::ThumbnailView::create();
    pdfThumbnailView_->setThumbnailSize(ui::Size{40, 40});
    pdfThumbnailView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The strip takes 60 points and the stack's spacing 10 more. In a stack 700 points high,
    // margins aside, the document gets 630, and the full 700 when the strip is hidden for a single
    // page.
    ui::LayoutConstraint::activate({pdfThumbnailView_->heightAnchor().constraintEqualToConstant(60)});
    pdfThumbnailView_->setLayoutMode(pdf::ThumbnailLayoutMode::horizontal);
    // The strip is tied to the view and not to a document, so it follows each setDocument without
    // a call of its own.
    pdfThumbnailView_->setPdfView(document);

    stackView_ = ui::StackView::create({document, pdfThumbnailView_});
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setSpacing(10);
    stackView_->setLayoutMarginsRelativeArrangement(true);
    stackView_->setAxis(ui::LayoutAxis::vertical);
    stackView_->setDistribution(ui::StackView::Distribution::fill);
    view()->addSubview(stackView_);
}

void BVPDFStepViewController::setupLoadingView() {
    loadingView_ = StateView::create();
    loadingView_->configure(true, std::nullopt, std::nullopt, std::nullopt, bvStep()->theme());
    loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingView_->setBackgroundColor(view()->backgroundColor());
    view()->addSubview(loadingView_);
    // No document is set yet, so besides hiding the view this leaves the primary button disabled.
    hideLoading();
}

// Both views get the same four edges, so the loading view covers the whole document area.
// Activating a constraint between views without a common ancestor raises an exception, hence the
// need to add the views first.
void BVPDFStepViewController::setupLayout() {
    if (!stackView_ || !loadingView_) {
        return;
    }
    const auto& guide = contentView()->safeAreaLayoutGuide();
    std::vector<ui::LayoutConstraintPtr> constraints;
    for (const std::shared_ptr<ui::View>& pinned :
         {std::shared_ptr<ui::View>(stackView_), std::shared_ptr<ui::View>(loadingView_)}) {
        constraints.push_back(pinned->topAnchor().constraintEqualTo(guide->topAnchor()));
        constraints.push_back(pinned->leadingAnchor().constraintEqualTo(guide->leadingAnchor()));
        constraints.push_back(pinned->trailingAnchor().constraintEqualTo(guide->trailingAnchor()));
        constraints.push_back(pinned->bottomAnchor().constraintEqualTo(guide->bottomAnchor()));
    }
    ui::LayoutConstraint::activate(constraints);
}

void BVPDFStepViewController::setPrimaryButtonEnabled(bool enabled) {
    navigationFooterView()->updateConfig(
        [enabled](NavigationFooterView::Config& config) { config.primaryButton.isEnabled = enabled; });
}

void BVPDFStepViewController::showLoading() {
    // Configured again at each load because showReopenState leaves its text and button in this
    // same view.
    loadingView_->configure(true, std::nullopt, std::nullopt, std::nullopt, bvStep()->theme());
    loadingView_->setHidden(false);
    setPrimaryButtonEnabled(false);
}

// Ends the current pipeline as well as hiding the view, so a callback must test its flag before
// calling this, not after. The button depends on the document in the view, which is why
// presentInApp sets the document first and comes here afterwards.
void BVPDFStepViewController::hideLoading() {
    cancelPipeline();
    loadingView_->setHidden(true);
    setPrimaryButtonEnabled(pdfView_ && pdfView_->document() != nullptr);
}

void BVPDFStepViewController::documentDidFail(const pdf::Document& document) {
    // The document is recognised by its address. A late failure of one that has since been
    // replaced must not blank the one now shown.
    if (!pdfView_ || pdfView_->document().get() != &document) {
        return;
    }
    pdfView_->setDocument(nullptr);
    pdfThumbnailView_->setHidden(true);
    setPrimaryButtonEnabled(false);
    show(*this, toError(BVPDFStepViewControllerError::unableToLoad));
}

// Turns the loading view into a message with a button that loads again. It ends the pipeline
// directly and not through hideLoading, which would hide the message and, with no document in the
// view, disable the primary button. The user has to be able to move on after reading elsewhere.
void BVPDFStepViewController::showReopenState() {
    cancelPipeline();
    // The handler is stored in a view that the screen owns, so a strong pointer in it would form a
    // cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    loadingView_->configure(
        false, localizations::pdfStep::reopenTitle(), localizations::pdfStep::reopenSubtitle(),
        StateView::ButtonConfig{localizations::pdfStep::reopenButton(), ButtonStyle::textOnly,
                                [weak] {
                                    if (auto screen = std::static_pointer_cast<BVPDFStepViewController>(weak.lock())) {
                                        screen->load();
                                    }
                                }},
        bvStep()->theme());
    setPrimaryButtonEnabled(true);
}

// Makes a new pipeline the current one. The earlier flag is cleared and a separate one handed out,
// so old callbacks cannot take the new pipeline for theirs: after two loads in a row the first
// flag reads false and the second true.
BVPDFStepViewController::LoadToken BVPDFStepViewController::startPipeline() {
    cancelPipeline();
    running_ = std::make_shared<std::atomic<bool>>(true);
    return running_;
}

// The store tells those who hold the flag, the reset makes the screen forget it. With nothing
// running the call does nothing, which viewDidLoad relies on when it hides the loading view for
// the first time.
void BVPDFStepViewController::cancelPipeline() {
    if (running_) {
        running_->store(false);
        running_.reset();
    }
}

// The name joins the step's identifier in a form fit for files, an underscore, the 64 hex digits
// of the URL's SHA-256 and ".pdf". The same step and URL find their copy again, while a changed
// URL leads to a different file.
std::filesystem::path BVPDFStepViewController::temporaryFilePath(const fnd::URL& url) const {
    auto key = sha256HexDigest(fnd::dataFromString(url.absoluteString()));
    return pdfStep()->session()->fileManager()->temporaryDirectory() /
           (fnd::safeFileNameComponent(bvStep()->identifier()) + "_" + key + ".pdf");
}

std::optional<fnd::Data> BVPDFStepViewController::temporaryFileData(const fnd::URL& url) const {
    return readableContents(*pdfStep()->session()->fileManager(), temporaryFilePath(url));
}

// Answers false both for data that does not open as a PDF, which is not written, and for a write
// that failed; the cause is not passed on.
std::expected<bool, fnd::Error> BVPDFStepViewController::saveTemporaryFile(const fnd::Data& data, const fnd::URL& url) {
    if (!pdf::Document::create(data)) {
        return false;
    }
    auto written =
        pdfStep()->session()->fileManager()->createFile(temporaryFilePath(url), data, fnd::FileProtection::complete);
    return written.has_value();
}

// The way taken by an appearance and by the reopen button: the step's own URL, with nobody waiting
// for the outcome.
void BVPDFStepViewController::load() {
    load(pdfStep()->pdfURL(), nullptr);
}

// Starts on the main queue and continues on the load queue. The closures fail, decide and
// unreadable are the ways back: each one hops to the main queue and acts only if the screen still
// exists and this load is still the current one. A superseded load therefore shows no alert and
// does not call its completion.
void BVPDFStepViewController::load(const std::optional<std::string>& pdfURL, LoadCompletion completion) {
    auto step = pdfStep();
    auto url = pdfURL ? step->session()->resolveURL(*pdfURL) : std::nullopt;
    if (!url) {
        pdfView_->setDocument(nullptr);
        // On a first appearance the screen is not in its window yet, where an alert could not be presented.
        if (view()->window()) {
            show(*this, toError(BVPDFStepViewControllerError::invalidURL));
        } else {
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            dispatch::Queue::main().async([weak] {
                if (auto screen = weak.lock()) {
                    show(*screen, toError(BVPDFStepViewControllerError::invalidURL));
                }
            });
        }
        return;
    }
    showLoading();
    // startPipeline clears the flag of a load still under way, which from here on reports nothing.
    auto context = std::make_shared<const PDFLoadContext>(PDFLoadContext{weak_from_this(), startPipeline(),
                                                                         step->services(), step->session(),
                                                                         temporaryFilePath(*url), enforceOpenInApp()});
    // The flag is tested inside the main queue's block and not before, because the load may be
    // cancelled while the block waits its turn.
    auto fail = [context, completion](fnd::Error error) {
        dispatch::Queue::main().async([context, completion, error = std::move(error)] {
            auto screen = context->lockScreen();
            if (!screen || !context->isRunning()) {
                return;
            }
            show(*screen, error);
            if (completion) {
                completion(std::unexpected(error));
            }
        });
    };
    // Decides on the main queue, where the screen may ask; carries the decision out there too.
    auto decide = [context, completion, fail, url = *url](const Bytes& data, std::shared_ptr<pdf::Document> document) {
        dispatch::Queue::main().async([context, completion, fail, url, data, document = std::move(document)] {
            auto screen = context->lockScreen();
            if (!screen || !context->isRunning()) {
                return;
            }
            // A downloaded document was already opened to check it, so it is kept for
            // presentInApp, which would otherwise open the same bytes again. A temporary copy
            // arrives without a document and leaves this empty.
            screen->opened_.reset();
            if (document) {
                screen->opened_ = OpenedDocument{data, document};
            }
            // The answer may have to wait for the user's choice, so the subscription is kept in a
            // member. Assigning it also lets go of the one from an earlier load.
            screen->decision_ = screen->viewAction(data, url).sink(
                [fail](const rx::Completion<fnd::Error>& end) {
                    if (end.failure) {
                        fail(*end.failure);
                    }
                },
                [context, completion](const PDFViewAction& action) {
                    // Tested anew, because the screen may have gone or loaded again while the
                    // choice was open.
                    auto screen = context->lockScreen();
                    if (!screen || !context->isRunning()) {
                        return;
                    }
                    if (const auto* inApp = std::get_if<InApp>(&action)) {
                        screen->presentInApp(inApp->data, completion);
                    } else {
                        const auto& outside = std::get<PresentedOutside>(action);
                        screen->presentOutside(outside.appId, outside.filePath);
                    }
                });
        });
    };
    // The fetch: the temporary copy, else the network. The copy is written off the main queue, and only for a
    // PDF.
    // As for data that is no PDF: the loading view goes, the alert shows.
    auto unreadable = [context, completion] {
        dispatch::Queue::main().async([context, completion] {
            auto screen = context->lockScreen();
            if (!screen || !context->isRunning()) {
                return;
            }
            screen->hideLoading();
            auto error = toError(BVPDFStepViewControllerError::unableToLoad);
            show(*screen, error);
            if (completion) {
                completion(std::unexpected(error));
            }
        });
    };
    // Captures the context and a copy of the queue instead of the screen, so the work can outlive
    // the screen and the network's answer can still return to this queue.
    loadQueue_.async([context, decide, fail, unreadable, url = *url, loadQueue = loadQueue_] {
        if (!context->isRunning()) {
            return;
        }
        auto files = context->session->fileManager();
        // The copy is passed on unopened. If it is read here, presentInApp opens it and reports
        // unableToLoad when that fails.
        if (auto kept = readableContents(*files, context->filePath)) {
            decide(std::make_shared<const fnd::Data>(std::move(*kept)), nullptr);
            return;
        }
        // The parser returns the body as it came. Whether it is a PDF is decided in the load
        // queue's block below, which keeps the opening of a large document off the queue on which
        // the answer arrives.
        auto task = URLAsyncTask<fnd::Data>::build(url, HTTPMethod::GET, std::nullopt, context->session, std::nullopt,
                                                   {{"Accept", "application/pdf"}}, false,
                                                   [](const fnd::Data& body) -> TaskResult<fnd::Data> { return body; });
        context->services->perform(
            task, context->session, [context, decide, fail, unreadable, loadQueue, files](TaskResult<fnd::Data> body) {
                if (!body) {
                    fail(std::move(body.error()));
                    return;
                }
                auto data = std::make_shared<const fnd::Data>(std::move(*body));
                loadQueue.async([context, decide, unreadable, files, data] {
                    // A screen that went away meanwhile opens nothing.
                    if (!context->isRunning()) {
                        return;
                    }
                    auto document = pdf::Document::create(data);
                    if (!document) {
                        // Found unreadable: neither offered to another app nor opened a second time.
                        unreadable();
                        return;
                    }
                    // A copy that cannot be written is fetched again next time.
                    (void)files->createFile(context->filePath, *data, fnd::FileProtection::complete);
                    // Comes after the write, because the decision may hand the file's path to
                    // another app, which needs the file in place.
                    decide(data, std::move(document));
                });
            });
    });
}

// Passes the document on at once. presentInApp calls this on the load queue, so work done here
// does not hold up the main queue but must not touch the views. The published document is the one
// shown, and a failure becomes an alert.
rx::AnyPublisher<std::shared_ptr<pdf::Document>, fnd::Error>
BVPDFStepViewController::prepare(const std::shared_ptr<pdf::Document>& document) {
    return rx::Just<std::shared_ptr<pdf::Document>, fnd::Error>(document).eraseToAnyPublisher();
}

void BVPDFStepViewController::presentInApp(const Bytes& data, LoadCompletion completion) {
    // Replaces the flag of the load that led here, so the callbacks of that load have no further
    // effect while this pipeline runs.
    auto running = startPipeline();
    std::shared_ptr<pdf::Document> opened;
    // The pointers are compared, not the bytes: the held document counts when it was opened from
    // this very buffer.
    if (opened_ && opened_->data == data) {
        opened = std::move(opened_->document);
    }
    opened_.reset();
    auto self = std::static_pointer_cast<BVPDFStepViewController>(shared_from_this());
    std::weak_ptr<ui::ViewController> weak = self;
    // Closes the pipeline, with an error or without. It runs after the document is set, since
    // hideLoading reads the view's document to decide about the button. On success the completion
    // has already received the document, so here it is told of errors alone.
    auto finish = [weak, running, completion](std::optional<fnd::Error> error) {
        auto screen = std::static_pointer_cast<BVPDFStepViewController>(weak.lock());
        if (!screen || !running->load()) {
            return;
        }
        screen->hideLoading();
        if (error) {
            show(*screen, *error);
            if (completion) {
                completion(std::unexpected(*error));
            }
        }
    };
    // The screen is held strongly for this block because prepare is one of its methods and runs on
    // this queue; the weak pointer serves the callbacks that follow.
    loadQueue_.async([self, data, opened, running, weak, completion, finish]() mutable {
        if (!running->load()) {
            return;
        }
        auto document = opened ? opened : pdf::Document::create(data);
        if (!document) {
            dispatch::Queue::main().async([finish] { finish(toError(BVPDFStepViewControllerError::unableToLoad)); });
            return;
        }
        auto prepared = self->prepare(document);
        // Released on the main queue, with the rest of the screen's work.
        dispatch::Queue::main().async([self = std::move(self), prepared, weak, running, completion, finish] {
            if (!running->load()) {
                return;
            }
            // Held in a member so that the subscription lasts until the result comes or the screen
            // disappears. The screen thereby owns these callbacks, which is why they refer to it
            // weakly.
            self->preparation_ = prepared.receiveOn(dispatch::Queue::main())
                                     .sink(
                                         [finish](const rx::Completion<fnd::Error>& end) {
                                             finish(end.failure ? std::optional(*end.failure) : std::nullopt);
                                         },
                                         [weak, running, completion](const std::shared_ptr<pdf::Document>& shown) {
                                             auto screen =
                                                 std::static_pointer_cast<BVPDFStepViewController>(weak.lock());
                                             if (!screen || !running->load()) {
                                                 return;
                                             }
                                             // Made for the first document and used again for
                                             // later ones; documentDidFail tells by the address
                                             // which document is meant.
                                             if (!screen->documentWatcher_) {
                                                 screen->documentWatcher_ = std::make_shared<DocumentWatcher>(weak);
                                             }
                                             shown->setDelegate(screen->documentWatcher_);
                                             screen->pdfView_->setDocument(shown);
                                             screen->pdfView_->sizeToFit();
                                             // One page hides the strip, two or more show it.
                                             screen->pdfThumbnailView_->setHidden(shown->pageCount() < 2);
                                             if (completion) {
                                                 completion(shown);
                                             }
                                         });
        });
    });
}

// The loading view stays up while the hand-off runs. The reopen message then replaces the spinner
// whether the hand-off worked or not, and a failure adds its alert. The document held for reading
// here is dropped first, because the other app is given the file's path.
void BVPDFStepViewController::presentOutside(const std::string& appId, const std::string& filePath) {
    opened_.reset();
    auto step = pdfStep();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    step->services()->perform(PDFViewerTask(PDFViewInput{filePath, appId}), step->session(),
                              [weak](TaskResult<std::monostate> answer) {
                                  auto screen = std::static_pointer_cast<BVPDFStepViewController>(weak.lock());
                                  if (!screen) {
                                      return;
                                  }
                                  screen->showReopenState();
                                  if (!answer) {
                                      show(*screen, answer.error());
                                  }
                              });
}

// Chooses where the document is read. An empty list means here, and so does enforceOpenInApp,
// whatever the list holds. A single option is taken without asking, so a list of one external app
// goes straight to that app. Two or more bring up a sheet: this screen and one app make three
// entries, counting cancel.
rx::AnyPublisher<PDFViewAction, fnd::Error> BVPDFStepViewController::viewAction(const Bytes& data,
                                                                                const fnd::URL& url) {
    auto step = pdfStep();
    auto context = std::make_shared<const PDFLoadContext>(
        PDFLoadContext{weak_from_this(), std::make_shared<std::atomic<bool>>(true), step->services(), step->session(),
                       temporaryFilePath(url), enforceOpenInApp()});
    using Decision = rx::Future<PDFViewAction, fnd::Error>;
    // This closure captures by reference and so has to run before viewAction returns. The handler
    // given to perform may be called later and therefore copies the context, the data and the
    // promise.
    return Decision([&](Decision::Promise promise) {
               PDFListAppsTask task;
               context->services->perform(
                   task, context->session, [context, data, promise](TaskResult<std::vector<PDFAppOption>> listed) {
                       // No service, or a failing one: the screen itself.
                       auto options = listed.value_or(std::vector<PDFAppOption>{PDFInApp{}});
                       if (options.empty()) {
                           promise(InApp{data});
                           return;
                       }
                       // The screen may have gone while the apps were being listed. The promise is
                       // still answered, with an error, so that the subscriber is not left
                       // waiting.
                       auto screen = context->lockScreen();
                       if (!screen) {
                           promise(std::unexpected(toError(BVPDFStepViewControllerError::unableToLoad)));
                           return;
                       }
                       if (context->enforceOpenInApp) {
                           promise(InApp{data});
                       } else if (options.size() == 1) {
                           promise(actionFor(options.front(), data, context->filePath));
                       } else {
                           auto sheet = ui::AlertController::create(localizations::pdfStep::openPDF::title(),
                                                                    localizations::pdfStep::openPDF::message(),
                                                                    ui::AlertController::Style::actionSheet);
                           for (const auto& option : options) {
                               // The handler runs long after the loop, so it copies the option and
                               // the path instead of referring to them.
                               sheet->addAction(ui::AlertAction::create(
                                   brivant::title(option), ui::AlertAction::Style::default_,
                                   [promise, data, option, path = context->filePath](ui::AlertAction&) {
                                       promise(actionFor(option, data, path));
                                   }));
                           }
                           // Cancelling, or a touch beside the popover on a pad, reads the document here, so the
                           // load never waits for an answer that does not come.
                           auto readHere = [promise, data] { promise(InApp{data}); };
                           // The sheet's cancel action keeps the popover's delegate while the sheet lives.
                           auto dismissed = std::make_shared<OnPopoverDismissed>(readHere);
                           sheet->addAction(ui::AlertAction::create(localizations::alert::cancelTitle(),
                                                                    ui::AlertAction::Style::cancel,
                                                                    [readHere, dismissed](ui::AlertAction&) {
                                                                        (void)dismissed;
                                                                        readHere();
                                                                    }));
                           // On a pad the card stands in the middle of the screen, where the document will
                           // show, without an arrow: no control of the screen is what it is about.
                           if (auto popover = sheet->popoverPresentationController()) {
                               const auto& view = screen->view();
                               popover->setSourceView(view);
                               // A rectangle without size marks a point: for bounds of 1024 by 768
                               // starting at zero it lies at 512, 384.
                               popover->setSourceRect(ui::Rect(view->bounds().midX(), view->bounds().midY(), 0, 0));
                               popover->setPermittedArrowDirections(ui::PopoverArrowDirection::none);
                               popover->setDelegate(dismissed);
                           }
                           // Presented last, once the popover has its source and delegate; on a
                           // pad the platform raises an exception for an action sheet without an
                           // anchor.
                           screen->present(sheet, true);
                       }
                   });
           })
        .eraseToAnyPublisher();
}

} // namespace brivant
