#pragma once

#include "Configuration/StepContext.h"
#include "Network/NetworkStepResponse.h"
#include "Steps/Shared/BVLoadingStepViewController.h"
#include "Steps/Shared/RemoteContentStep.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "Workflow/BVStep.h"
#include "dispatch/Clock.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

class StepServices;

// The "network" step: sends the session values it names, with their files, to its URL and keeps the server's
// answer as its result, so that later steps can read the answer's output keys.
class BVNetworkUploadStep : public BVStep, public RemoteContentStep<NetworkStepResponse> {
public:
    struct Fields {
        // As written: the network service resolves it against the session when it builds the request.
        std::string url;
        std::vector<std::string> requestPropertyIdentifiers;
        // Handed to both upload tasks: whether the offline queue may keep them.
        bool queueNetworkUploads = false;
        std::vector<std::string> outputKeys;
    };

    BVNetworkUploadStep(std::string identifier, StepContext stepContext, std::shared_ptr<Session> session,
                        std::shared_ptr<StepServices> services, Fields fields);

    // "url" is required (a string); "title" and "text" are translated; the other keys of another type count as
    // absent.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    const StepContext& stepContext() const override { return stepContext_; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }
    std::optional<std::string> contentURL() const override { return fields_.url; }

    const std::string& url() const { return fields_.url; }
    const std::vector<std::string>& requestPropertyIdentifiers() const { return fields_.requestPropertyIdentifiers; }
    bool queueNetworkUploads() const { return fields_.queueNetworkUploads; }
    const std::vector<std::string>& outputKeys() const { return fields_.outputKeys; }

    // The results upload with the stored session token (none when none is stored); the answer's body read as a
    // NetworkStepResponse.
    void loadContent(LoadCompletion completion) override;

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    StepContext stepContext_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
    Fields fields_;
};

// Converts the session's videos, uploads the results (showing the outcome no sooner than two seconds after the
// request), then the files the server asks for, and finishes forward with the answer as the result. A failure
// shows the error and goes back; an upload the offline queue took is announced and goes forward. Runs every time
// the screen is about to appear.
class BVNetworkUploadStepViewController
    : public fnd::Subclass<BVNetworkUploadStepViewController, BVLoadingStepViewController>,
      public RemoteContentStepViewController<BVNetworkUploadStep> {
public:
    static void describe(fnd::ClassBuilder<BVNetworkUploadStepViewController>& builder) {
        builder.name("BVNetworkUploadStepViewController");
    }

    // The least time between the results request and showing its outcome.
    static constexpr dispatch::Seconds minimumLoadingTime{2.0};

    using Subclass::Subclass;

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<BVNetworkUploadStep> remoteContentStep() const override;
    void showLoading() override { BVLoadingStepViewController::showLoading(); }
    void hideLoading() override { BVLoadingStepViewController::hideLoading(); }
    // Keeps the answer's "response" as the result and finishes forward.
    void update(NetworkStepResponse content) override;

    virtual void convertBinaries();
    void loadContent() override;
    virtual void handleUploadFailure(const fnd::Error& error);
    virtual void handleUploadResponse(const NetworkStepResponse& response);
    virtual void uploadBinaries(const NetworkStepResponse& response);
    virtual void showUploadError(const fnd::Error& error);

    void viewWillAppear(bool animated) override;
};

} // namespace brivant
