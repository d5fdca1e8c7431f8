#pragma once

#include "Components/StateView.h"
#include "Configuration/StepContext.h"
#include "Network/AsyncTask.h"
#include "Network/Credential.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Steps/Display/BVStackStepViewController.h"
#include "Steps/Display/StackStep.h"
#include "Steps/Shared/RemoteContentStep.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "foundation/Coding.h"
#include "foundation/URL.h"
#include "ui/RefreshControl.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The load of a network display step's items: a GET of the resolved URL, the answer a JSON array of items.
class NetworkStackStepItemTask final : public URLGetTask<std::vector<StackStepItem>> {
public:
    using URLGetTask::URLGetTask;
};

// One element of what a deletion answers; any JSON value, not read.
struct RemoteDeleteResult {};
inline RemoteDeleteResult decode(fnd::Decoder&, std::type_identity<RemoteDeleteResult>) {
    return {};
}

// The "networkDisplay" step: a display step whose items come from its URL on every appearance.
class BVNetworkStackStep : public StackStep, public SyncableRemoteContentStep<std::vector<StackStepItem>> {
public:
    BVNetworkStackStep(std::string identifier, std::shared_ptr<Theme> theme, std::optional<std::string> url,
                       StepContext stepContext, std::shared_ptr<Session> session,
                       std::shared_ptr<StepServices> services);

    // "url" (a string template); never fails.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    const std::optional<std::string>& url() const { return url_; }

    const StepContext& stepContext() const override { return stepContext_; }
    std::shared_ptr<Session> session() const override { return StackStep::session(); }
    std::shared_ptr<StepServices> services() const override { return StackStep::services(); }
    std::optional<std::string> contentURL() const override { return url_; }
    // No URL, or one that does not resolve: a bad-URL error at once.
    void loadContent(LoadCompletion completion) override;

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> url_;
    StepContext stepContext_;
};

// The network display screen: loads on every appearance, a spinner in the table's background for the first load,
// pull to refresh afterwards, and PUT and DELETE buttons that change the server's data.
class BVNetworkStackStepViewController : public BVStackStepViewController,
                                         public RemoteContentStepViewController<BVNetworkStackStep>,
                                         public ContentClearable {
public:
    using BVStackStepViewController::BVStackStepViewController;

    std::shared_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate() const override {
        return BVStackStepViewController::workflowPresentationDelegate();
    }
    void setWorkflowPresentationDelegate(const std::shared_ptr<WorkflowPresentationDelegate>& delegate) override {
        BVStackStepViewController::setWorkflowPresentationDelegate(delegate);
    }

    // Made on first use.
    const std::shared_ptr<StateView>& stateView();
    const std::shared_ptr<ui::RefreshControl>& refreshControl();

    // Pull to refresh: loads again, keeping the rows until the answer replaces them.
    virtual void reloadContent();

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<BVNetworkStackStep> remoteContentStep() const override;
    void showLoading() override;
    void hideLoading() override;
    void update(std::vector<StackStepItem> content) override;
    void clearContent() override { update({}); }

    void performRemoteAction(const RemoteAction& action) override;
    void handleSuccessAction(SuccessAction action) override;

    void viewWillAppear(bool animated) override;

private:
    // One load of the step, answered as a refresh is.
    void loadAgain();
    void sendRemoteAction(const RemoteAction& action);

    std::shared_ptr<StateView> stateView_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
};

} // namespace brivant
