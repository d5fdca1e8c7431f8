#pragma once

#include "Configuration/StepContext.h"
#include "Steps/NetworkQuestion/NetworkQuestion.h"
#include "Steps/Shared/BVLoadingStepViewController.h"
#include "Steps/Shared/RemoteContentStep.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "Workflow/BVStep.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {
class PLQQuestionStepViewController;
}

namespace brivant {

class StepServices;

// The "networkQuestion" step: one question whose text and answer format a server gives each time the step is
// shown; the answer is stored under the step's identifier.
class BVNetworkQuestionStep : public BVStep, public RemoteContentStep<NetworkQuestion> {
public:
    // No title, text or uuid: the step factory sets them.
    BVNetworkQuestionStep(std::string identifier, std::optional<std::string> url, StepContext stepContext,
                          std::shared_ptr<Session> session, std::shared_ptr<StepServices> services);

    // "url" (a string) and "optional" (a Boolean, false otherwise); never fails.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    const std::optional<std::string>& url() const { return url_; }

    const StepContext& stepContext() const override { return stepContext_; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }
    std::optional<std::string> contentURL() const override { return url_; }

    // No URL, or one that resolves to no http(s) URL: the URL error badURL at once. Otherwise the question from the
    // first task service that takes the task, with the stored session token.
    void loadContent(LoadCompletion completion) override;

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> url_;
    StepContext stepContext_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

// Asks the server every time it is about to appear (a bare spinner meanwhile) and covers itself with a question
// screen for the answer, which reports straight to the workflow. An earlier question screen stays until the next
// answer replaces it.
class BVNetworkQuestionStepViewController
    : public fnd::Subclass<BVNetworkQuestionStepViewController, BVLoadingStepViewController>,
      public RemoteContentStepViewController<BVNetworkQuestionStep> {
public:
    static void describe(fnd::ClassBuilder<BVNetworkQuestionStepViewController>& builder) {
        builder.name("BVNetworkQuestionStepViewController");
    }

    using Subclass::Subclass;

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<BVNetworkQuestionStep> remoteContentStep() const override;
    void showLoading() override { BVLoadingStepViewController::showLoading(); }
    void hideLoading() override { BVLoadingStepViewController::hideLoading(); }
    // A new question screen for the answer, replacing the earlier one.
    void update(NetworkQuestion content) override;

    const std::shared_ptr<pollaris::PLQQuestionStepViewController>& plqQuestionStepViewController() const {
        return plqQuestionStepViewController_;
    }
    // Takes the earlier screen off this one and covers this one with the new screen, when there is one.
    void setPlqQuestionStepViewController(std::shared_ptr<pollaris::PLQQuestionStepViewController> screen);

    // As for every remote screen, except that a request superseded by a newer one (the same question asked again
    // on appearing and after signing in) shows nothing: the newer one answers.
    void handleError(const fnd::Error& error, std::function<void()> actionHandler = {}) override;

    void viewWillAppear(bool animated) override;
    // Asks the server again, as an appearance does.
    virtual void reloadContent();

private:
    std::shared_ptr<pollaris::PLQQuestionStepViewController> plqQuestionStepViewController_;
};

} // namespace brivant
