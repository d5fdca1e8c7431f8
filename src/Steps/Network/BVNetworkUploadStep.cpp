/*
 * Sends a session's results to a configured URL and turns the server's answer into a step result,
 * with the screen driving the sequence. Each appearance converts the binaries, then posts the
 * results, then uploads files if the answer names a URL for them, and at last stores the result
 * and asks the delegate to move forward. Each stage starts from the callback of the one before it,
 * so an error ends the chain at that point. An error saying that the upload was queued is the
 * exception: it is announced and leads forward with a result of its own.
 */
#include "Steps/Network/BVNetworkUploadStep.h"

#include "Configuration/Localizations.h"
#include "Configuration/ParseError.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/NetworkUploadStepResult.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Workflow/StepServices.h"
#include "dispatch/Queue.h"
#include "foundation/Json.h"
#include "ui/AlertController.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace brivant {

namespace {

// Every "customOutput" string of the "outputs" objects, in order; nothing when "outputs" is not an array of objects.
std::vector<std::string> uploadOutputKeys(const fnd::Json& content) {
    // Elements without a string "customOutput" are skipped and duplicates are kept. Outputs of
    // "a", 3 and "b" give the two keys "a" and "b".
    std::vector<std::string> keys;
    if (const fnd::Json* outputs = fnd::jsonArrayOfObjects(content, "outputs")) {
        for (const auto& output : *outputs) {
            if (auto key = fnd::jsonString(output, "customOutput")) {
                keys.push_back(std::move(*key));
            }
        }
    }
    return keys;
}

} // namespace

// The base class is initialised before the members, so stepContext.theme is read before
// stepContext is moved from. Title and text start empty here and are filled in by build.
BVNetworkUploadStep::BVNetworkUploadStep(std::string identifier, StepContext stepContext,
                                         std::shared_ptr<Session> session, std::shared_ptr<StepServices> services,
                                         Fields fields)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, stepContext.theme),
      stepContext_(std::move(stepContext)), session_(std::move(session)), services_(std::move(services)),
      fields_(std::move(fields)) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVNetworkUploadStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    auto url = fnd::jsonString(content, "url");
    if (!url) {
        return std::unexpected(
            ParseError::invalidStepData("Invalid NetworkStep url for " + stepInfo.data.identifier).toError());
    }
    // Only the URL is mandatory. A missing identifier list becomes an empty one and a missing
    // queue flag becomes false, so neither makes the build fail.
    Fields fields{std::move(*url),
                  fnd::jsonArrayOfStrings(content, "requestPropertyIdentifiers").value_or(std::vector<std::string>{}),
                  fnd::jsonBoolean(content, "queueNetworkUploads").value_or(false), uploadOutputKeys(content)};
    auto step = std::make_shared<BVNetworkUploadStep>(stepInfo.data.identifier, stepInfo.context, stepInfo.session,
                                                      services, std::move(fields));
    step->setTitle(translatedStepText(stepInfo, services, "title"));
    step->setText(translatedStepText(stepInfo, services, "text"));
    return step;
}

void BVNetworkUploadStep::loadContent(LoadCompletion completion) {
    // A failure to read the token is reported through completion before this method returns, and
    // no request is made. Callers must therefore be ready for completion to run synchronously.
    auto credential = storedSessionToken(*services_);
    if (!credential) {
        completion(std::unexpected(std::move(credential.error())));
        return;
    }
    ResultsUploadTask task(fields_.url, fields_.requestPropertyIdentifiers, std::move(*credential),
                           fields_.queueNetworkUploads);
    services_->perform(task, session_, [completion = std::move(completion)](TaskResult<fnd::Data> body) {
        if (!body) {
            completion(std::unexpected(std::move(body.error())));
            return;
        }
        completion(NetworkStepResponse::fromData(*body));
    });
}

std::shared_ptr<StepViewController> BVNetworkUploadStep::instantiateViewController() {
    return std::make_shared<BVNetworkUploadStepViewController>(shared_from_this());
}

std::shared_ptr<BVNetworkUploadStep> BVNetworkUploadStepViewController::remoteContentStep() const {
    // Null when the screen's step is of another type, which is why convertBinaries and loadContent
    // check the result before using it.
    return std::dynamic_pointer_cast<BVNetworkUploadStep>(bvStep());
}

void BVNetworkUploadStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    convertBinaries();
}

void BVNetworkUploadStepViewController::convertBinaries() {
    setIsLoading(true);
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    // Holds the screen until the conversion ends.
    auto self = std::static_pointer_cast<BVNetworkUploadStepViewController>(shared_from_this());
    // The results request waits for the conversion to succeed; on an error it is not sent at all.
    // The outcome is passed to the main queue because both branches change the screen.
    step->session()->checkAndConvertBinaries([self](std::optional<fnd::Error> error) {
        dispatch::Queue::main().async([self, error = std::move(error)] {
            if (error) {
                self->showUploadError(*error);
            } else {
                self->loadContent();
            }
        });
    });
}

void BVNetworkUploadStepViewController::loadContent() {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    setIsLoading(true);
    // Taken before the request starts, so the time the request itself needs counts towards the
    // minimum.
    auto shownFrom = dispatch::clock().after(minimumLoadingTime);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    step->loadContent([weak, shownFrom](std::expected<NetworkStepResponse, fnd::Error> answer) {
        // Holds the screen weakly: if it has gone by the time the answer is due, the answer is
        // dropped and no result is added.
        auto deliver = [weak, answer = std::move(answer)] {
            auto screen = std::static_pointer_cast<BVNetworkUploadStepViewController>(weak.lock());
            if (!screen) {
                return;
            }
            if (answer) {
                screen->handleUploadResponse(*answer);
            } else {
                screen->handleUploadFailure(answer.error());
            }
        };
        // Only the rest of the two seconds is waited. An answer after 0.5 s leaves 1.5 s to wait;
        // one after 3 s leaves -1 s and is delivered without a delay. Both branches go through the
        // main queue, so the handlers run there whichever thread the answer came on.
        auto remaining = dispatch::Seconds(shownFrom - dispatch::clock().now());
        if (remaining > dispatch::Seconds(0)) {
            dispatch::Queue::main().asyncAfter(remaining, std::move(deliver));
        } else {
            dispatch::Queue::main().async(std::move(deliver));
        }
    });
}

void BVNetworkUploadStepViewController::handleUploadFailure(const fnd::Error& error) {
    // Being put in the queue arrives as an error, although for the user the step is done. It must
    // be told apart here, or a queued upload would be shown as a failure and lead backward.
    if (QueueControllerNetworkAsyncTaskService::exception(error) !=
        QueueControllerNetworkAsyncTaskService::Exceptions::ItemEnqueued) {
        showUploadError(error);
        return;
    }
    auto step = remoteContentStep();
    std::vector<std::string> fileIdentifiers;
    for (const auto& file : step->session()->fetchFiles()) {
        fileIdentifiers.push_back(file.identifier);
    }
    // Built before the alert appears, so it names the files the session held at this moment, not
    // those it holds when OK is tapped.
    auto result = std::make_shared<NetworkUploadStepEnqueuedResult>(step->identifier(), std::move(fileIdentifiers));
    auto alert =
        ui::AlertController::create(localizations::networkStep::enqueuedTitle(),
                                    localizations::networkStep::enqueuedMessage(), ui::AlertController::Style::alert);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The result is added and the screen moves on only when OK is tapped. The weak reference keeps
    // the alert's action from holding the screen that presents it.
    alert->addAction(ui::AlertAction::create(
        localizations::alert::okTitle(), ui::AlertAction::Style::default_, [weak, result](ui::AlertAction&) {
            auto screen = std::static_pointer_cast<BVStepViewController>(weak.lock());
            if (screen) {
                screen->addStepResult(result);
                screen->goForward();
            }
        }));
    present(alert, true);
}

void BVNetworkUploadStepViewController::handleUploadResponse(const NetworkStepResponse& response) {
    // An empty binariesURL means the server wants no files, so the answer is final and becomes the
    // result at once.
    if (!response.binariesURL.empty()) {
        uploadBinaries(response);
        return;
    }
    setLoadingError(std::nullopt);
    setIsLoading(false);
    update(response);
}

void BVNetworkUploadStepViewController::uploadBinaries(const NetworkStepResponse& response) {
    setIsLoading(true);
    auto step = remoteContentStep();
    MultipleFileUploadTask task(response.binariesURL, step->queueNetworkUploads());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The answer is captured by value because it is needed again after the files are up: it, and
    // not anything from the file upload, becomes the step's result.
    step->services()->perform(task, step->session(), [weak, response](TaskResult<FileUploadUpdate> update) {
        auto screen = std::static_pointer_cast<BVNetworkUploadStepViewController>(weak.lock());
        if (!screen) {
            return;
        }
        // The task itself can fail, or it can deliver an update that reports a failure; both end
        // in the same error path. An update that is neither a failure nor a completion changes
        // nothing, so the loading state stays on.
        if (!update) {
            screen->showUploadError(update.error());
        } else if (auto* failed = std::get_if<FileUploadFailed>(&*update)) {
            screen->showUploadError(failed->error);
        } else if (std::holds_alternative<FileUploadCompleted>(*update)) {
            screen->setLoadingError(std::nullopt);
            screen->setIsLoading(false);
            screen->update(response);
        }
    });
}

void BVNetworkUploadStepViewController::update(NetworkStepResponse content) {
    auto step = remoteContentStep();
    // The result is added before the delegate is told to go forward, so it is in place when the
    // next step is chosen. Without a delegate the result is still kept but no navigation follows.
    addStepResult(std::make_shared<NetworkUploadStepResult>(step->identifier(), content.response, step->outputKeys()));
    if (auto delegate = bvDelegate()) {
        delegate->bvStepViewController(*this, NavigationDirection::forward);
    }
}

// Loading ends before the error is shown, and going backward is left to the closure handed to
// show. That closure does nothing if the screen has gone by then.
void BVNetworkUploadStepViewController::showUploadError(const fnd::Error& error) {
    setLoadingError(error);
    setIsLoading(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    show(*this, error, [weak] {
        if (auto screen = std::static_pointer_cast<BVStepViewController>(weak.lock())) {
            screen->goBackward();
        }
    });
}

} // namespace brivant
