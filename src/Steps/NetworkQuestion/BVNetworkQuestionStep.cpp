/*
 * Carries a question from a server into a Pollaris question screen. The step holds the URL, the
 * session and the services; its view controller starts a load at each appearance and receives the
 * parsed question in update. There the question is turned into a Pollaris step, given a screen,
 * and laid over the loading screen. Replacing that screen goes through one setter, which keeps the
 * covering and the stored pointer in agreement.
 */
#include "Steps/NetworkQuestion/BVNetworkQuestionStep.h"

#include "Components/ViewControllerHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Workflow/StepServices.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

// The base class is initialised before the members, so the theme is read from stepContext before
// the context is moved into stepContext_.
BVNetworkQuestionStep::BVNetworkQuestionStep(std::string identifier, std::optional<std::string> url,
                                             StepContext stepContext, std::shared_ptr<Session> session,
                                             std::shared_ptr<StepServices> services)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, stepContext.theme), url_(std::move(url)),
      stepContext_(std::move(stepContext)), session_(std::move(session)), services_(std::move(services)) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVNetworkQuestionStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    auto step = std::make_shared<BVNetworkQuestionStep>(stepInfo.data.identifier, fnd::jsonString(content, "url"),
                                                        stepInfo.context, stepInfo.session, services);
    step->setIsOptional(fnd::jsonBoolean(content, "optional").value_or(false));
    return step;
}

void BVNetworkQuestionStep::loadContent(LoadCompletion completion) {
    loadContentWith<NetworkQuestionTask>(std::move(completion));
}

std::shared_ptr<StepViewController> BVNetworkQuestionStep::instantiateViewController() {
    return std::make_shared<BVNetworkQuestionStepViewController>(shared_from_this());
}

std::shared_ptr<BVNetworkQuestionStep> BVNetworkQuestionStepViewController::remoteContentStep() const {
    return std::dynamic_pointer_cast<BVNetworkQuestionStep>(bvStep());
}

void BVNetworkQuestionStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    reloadContent();
}

void BVNetworkQuestionStepViewController::reloadContent() {
    loadingView()->configure(true, std::nullopt, std::nullopt, std::nullopt, stepTheme());
    loadContent();
}

void BVNetworkQuestionStepViewController::handleError(const fnd::Error& error, std::function<void()> actionHandler) {
    // The check looks at both domain and code, because the same number in another domain means a
    // different error.
    if (error.domain() == fnd::URLError::domain && error.code() == fnd::URLError::cancelled) {
        return;
    }
    RemoteContentStepViewController::handleError(error, std::move(actionHandler));
}

void BVNetworkQuestionStepViewController::update(NetworkQuestion content) {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    // The Pollaris step takes over this step's identifier, title, uuid, session and optional flag,
    // so the question screen works with the same identity as the step it covers.
    auto question = pollaris::PLQQuestionStep::questionStepWithIdentifier(step->identifier(), step->title(),
                                                                          content.question, content.answerFormat);
    question->optional = step->isOptional();
    question->bvSession = step->session();
    question->uuid = step->uuid();
    auto screen = pollaris::PLQStepViewController::make<pollaris::PLQQuestionStepViewController>(question);
    // The cast gives null when the workflow's delegate does not also implement the Pollaris
    // delegate interface.
    screen->setDelegate(std::dynamic_pointer_cast<pollaris::PLQStepViewControllerDelegate>(bvDelegate()));
    setPlqQuestionStepViewController(std::move(screen));
}

void BVNetworkQuestionStepViewController::setPlqQuestionStepViewController(
    std::shared_ptr<pollaris::PLQQuestionStepViewController> screen) {
    // The old screen is taken off while the member still points to it; after the assignment below
    // it could no longer be found. Passing null therefore just uncovers this screen.
    if (plqQuestionStepViewController_) {
        removeCovering(*this, plqQuestionStepViewController_);
    }
    plqQuestionStepViewController_ = std::move(screen);
    if (plqQuestionStepViewController_) {
        addCovering(*this, plqQuestionStepViewController_);
    }
}

} // namespace brivant
