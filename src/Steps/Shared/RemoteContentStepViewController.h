#pragma once

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Network/ResponseError.h"
#include "Session/Session.h"
#include "Steps/Shared/RemoteContentStep.h"
#include "Workflow/WorkflowPresentationContracts.h"
#include "Workflow/WorkflowViewController.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "ui/ViewController.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brivant {

// A load's token: a fresh one is unequal to every earlier one.
template <class T>
concept LoadState = std::equality_comparable<T> && std::default_initializable<T> && std::copyable<T>;

// A screen that applies only the answer of its newest load.
template <LoadState Token = fnd::UUID> class HasLoadState {
public:
    using LoadStateType = Token;

    virtual ~HasLoadState() = default;

    // The token of the load whose answer the screen waits for; none when it waits for none, and then every answer
    // still in flight is ignored.
    const std::optional<Token>& loadState() const { return loadState_; }
    void setLoadState(std::optional<Token> loadState) { loadState_ = std::move(loadState); }

private:
    std::optional<Token> loadState_;
};

enum class SyncResult { alreadyInSync, didSync };

// A step that knows which URL its shown content came from.
class SyncableContentSource {
public:
    virtual ~SyncableContentSource() = default;

    // None on a new step; changed only by syncContentSource().
    virtual const std::optional<fnd::URL>& resolvedURL() const = 0;
    virtual void setResolvedURL(std::optional<fnd::URL> url) = 0;
    // didSync when the content URL now resolves to another URL than the stored one (or stopped resolving), which
    // it then stores.
    virtual SyncResult syncContentSource() = 0;
};

// A remote content step that keeps the URL of its content. The base is virtual so that a step may also adopt other
// refinements of it.
template <class Response>
class SyncableRemoteContentStep : public virtual RemoteContentStep<Response>, public SyncableContentSource {
public:
    const std::optional<fnd::URL>& resolvedURL() const override { return resolvedURL_; }
    void setResolvedURL(std::optional<fnd::URL> url) override { resolvedURL_ = std::move(url); }

    SyncResult syncContentSource() override {
        std::optional<fnd::URL> url;
        if (auto template_ = this->contentURL()) {
            url = this->session()->resolveURL(*template_);
        }
        if (url == resolvedURL_) {
            return SyncResult::alreadyInSync;
        }
        resolvedURL_ = std::move(url);
        return SyncResult::didSync;
    }

private:
    std::optional<fnd::URL> resolvedURL_;
};

// A screen that can remove the content it shows.
class ContentClearable {
public:
    virtual ~ContentClearable() = default;
    virtual void clearContent() = 0;
};

// The screen of a remote content step: loads the step's content under a loading state, drops answers a newer load
// has overtaken (with HasLoadState), reacts to errors (a bad URL shows nothing, a server asking for sign-in opens
// the app's authentication workflow, anything else an alert) and loads again when the values behind the step's URL
// changed. Adopters supply how loading and content show. Answers and did-dismiss callbacks hold the screen weakly.
template <class StepType> class RemoteContentStepViewController : public virtual WorkflowPresentationDelegator {
public:
    using Content = typename StepType::ResponseType;

    // The adopter itself: the screen that presents the alerts.
    virtual std::shared_ptr<ui::ViewController> asViewController() = 0;
    // The screen's step when it is of StepType.
    virtual std::shared_ptr<StepType> remoteContentStep() const = 0;
    virtual bool showBadURLError() const { return false; }
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The answer is the screen's to keep: an answer of many rows moves into the step rather than being copied.
    virtual void update(Content content) = 0;

    // The load-state variant for screens with HasLoadState<UUID>, the plain one for the others.
    virtual void loadContent() {
        if (auto* stateful = dynamic_cast<HasLoadState<fnd::UUID>*>(this)) {
            loadContentKeepingNewest(*stateful);
        } else {
            loadContentApplyingEveryAnswer();
        }
    }

    // Held weakly. Set by the screen of the primary-workflow navigation style only.
    std::shared_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate() const override {
        return workflowPresentationDelegate_.lock();
    }
    void setWorkflowPresentationDelegate(const std::shared_ptr<WorkflowPresentationDelegate>& delegate) override {
        workflowPresentationDelegate_ = delegate;
    }

    // Bad URL: nothing unless showBadURLError. 401 or authentication required: the sign-in workflow. Anything else:
    // the error's alert, whose button calls the handler.
    virtual void handleError(const fnd::Error& error, std::function<void()> actionHandler = {}) {
        auto code = extractCode(error);
        if (code == fnd::URLError::badURL && !showBadURLError()) {
            return;
        }
        if (code == 401 || code == fnd::URLError::userAuthenticationRequired) {
            presentAuthenticationWorkflow(error);
            return;
        }
        showError(error, std::move(actionHandler));
    }

    // The app's authentication workflow, not discardable; without one named, the error's alert. A screen that
    // cannot present workflows shows the error's alert too, so that a sign-in request never goes unnoticed.
    virtual void presentAuthenticationWorkflow(const fnd::Error& error) {
        auto step = remoteContentStep();
        const auto& workflowId = step ? step->stepContext().authenticationWorkflowId : std::nullopt;
        auto delegate = workflowPresentationDelegate();
        if (!workflowId || !delegate) {
            showError(error, {});
            return;
        }
        std::weak_ptr<ui::ViewController> weak = asViewController();
        delegate->presentWorkflowWithId(*workflowId, false, true, nullptr,
                                        [weak, error](const WorkflowFinishReason& reason) {
                                            if (auto screen = screenFrom(weak)) {
                                                screen->authenticationWorkflowDidDismiss(reason, error);
                                            }
                                        });
    }

    // Completed: load again. Otherwise a confirmation whose retry loads again.
    virtual void authenticationWorkflowDidDismiss(const WorkflowFinishReason& reason, const fnd::Error& error) {
        if (reason.kind() == WorkflowFinishReason::Kind::completed) {
            loadContent();
            return;
        }
        auto host = asViewController();
        std::weak_ptr<ui::ViewController> weak = host;
        showConfirmationAlert(*host, localizations::alert::errorTitle(), error.localizedDescription(), std::nullopt,
                              localizations::alert::retryTitle(), false, [weak](bool confirmed) {
                                  auto screen = screenFrom(weak);
                                  if (confirmed && screen) {
                                      screen->loadContent();
                                  }
                              });
    }

    // Clears the shown content when the step's URL changed, then loads in every case.
    virtual void resyncContent() {
        auto step = remoteContentStep();
        auto* source = dynamic_cast<SyncableContentSource*>(step.get());
        auto* clearable = dynamic_cast<ContentClearable*>(this);
        if (source && clearable && source->syncContentSource() == SyncResult::didSync) {
            clearable->clearContent();
        }
        loadContent();
    }

protected:
    // Every answer is applied, in the order the answers arrive.
    void loadContentApplyingEveryAnswer() {
        auto step = remoteContentStep();
        if (!step) {
            return;
        }
        showLoading();
        std::weak_ptr<ui::ViewController> weak = asViewController();
        step->loadContent([weak](std::expected<Content, fnd::Error> answer) {
            if (auto screen = screenFrom(weak)) {
                screen->apply(std::move(answer));
            }
        });
    }

    // Only the answer of the newest load is applied; the loading state stays as the newer load set it.
    template <LoadState Token> void loadContentKeepingNewest(HasLoadState<Token>& state) {
        auto step = remoteContentStep();
        if (!step) {
            return;
        }
        showLoading();
        Token token;
        state.setLoadState(token);
        std::weak_ptr<ui::ViewController> weak = asViewController();
        step->loadContent([weak, token](std::expected<Content, fnd::Error> answer) {
            auto screen = screenFrom(weak);
            auto* stateful = dynamic_cast<HasLoadState<Token>*>(screen.get());
            if (!stateful || stateful->loadState() != token) {
                return;
            }
            stateful->setLoadState(std::nullopt);
            screen->apply(std::move(answer));
        });
    }

private:
    static std::shared_ptr<RemoteContentStepViewController> screenFrom(const std::weak_ptr<ui::ViewController>& weak) {
        return std::dynamic_pointer_cast<RemoteContentStepViewController>(weak.lock());
    }

    void apply(std::expected<Content, fnd::Error> answer) {
        hideLoading();
        if (answer) {
            update(std::move(*answer));
        } else {
            handleError(answer.error());
        }
    }

    void showError(const fnd::Error& error, std::function<void()> actionHandler) {
        if (auto host = asViewController()) {
            show(*host, error, std::move(actionHandler));
        }
    }

    std::weak_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate_;
};

} // namespace brivant
