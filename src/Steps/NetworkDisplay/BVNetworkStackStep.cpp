/*
 * Shows a stack of items fetched from a URL and sends the changes its buttons ask for. The step
 * begins with no items; a load hands its answer to update, which stores the items in the step and
 * reloads the table. The loading spinner and the empty text share one state view, placed as the
 * table's background, so showLoading, hideLoading and update all act on the same slot. Remote
 * actions go from performRemoteAction, with a confirmation for deletions, to sendRemoteAction, and
 * a success may then trigger another load or navigation through handleSuccessAction.
 */
#include "Steps/NetworkDisplay/BVNetworkStackStep.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Workflow/StepServices.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/Json.h"

namespace brivant {

// Passes an empty item list to the base class. showLoading depends on this, since it takes an
// empty list as the sign that nothing is on screen yet.
BVNetworkStackStep::BVNetworkStackStep(std::string identifier, std::shared_ptr<Theme> theme,
                                       std::optional<std::string> url, StepContext stepContext,
                                       std::shared_ptr<Session> session, std::shared_ptr<StepServices> services)
    : StackStep(std::move(identifier), std::move(theme), {}, std::move(session), std::move(services)),
      url_(std::move(url)), stepContext_(std::move(stepContext)) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVNetworkStackStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    return std::make_shared<BVNetworkStackStep>(stepInfo.data.identifier, stepInfo.context.theme,
                                                fnd::jsonString(stepInfo.data.content, "url"), stepInfo.context,
                                                stepInfo.session, services);
}

void BVNetworkStackStep::loadContent(LoadCompletion completion) {
    loadContentWith<NetworkStackStepItemTask>(std::move(completion));
}

std::shared_ptr<StepViewController> BVNetworkStackStep::instantiateViewController() {
    return std::make_shared<BVNetworkStackStepViewController>(std::static_pointer_cast<StackStep>(shared_from_this()));
}

const std::shared_ptr<StateView>& BVNetworkStackStepViewController::stateView() {
    if (!stateView_) {
        stateView_ = StateView::create(ui::Rect{});
        stateView_->setTranslatesAutoresizingMaskIntoConstraints(true);
    }
    return stateView_;
}

const std::shared_ptr<ui::RefreshControl>& BVNetworkStackStepViewController::refreshControl() {
    if (!refreshControl_) {
        refreshControl_ = ui::RefreshControl::create();
        // The screen owns the control and the control keeps this action, so a strong reference
        // here would form a cycle and neither would be released.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        refreshControl_->addAction(
            ui::Action("reloadContent",
                       [weak] {
                           if (auto screen = std::dynamic_pointer_cast<BVNetworkStackStepViewController>(weak.lock())) {
                               screen->reloadContent();
                           }
                       }),
            ui::ControlEvents::valueChanged);
    }
    return refreshControl_;
}

std::shared_ptr<BVNetworkStackStep> BVNetworkStackStepViewController::remoteContentStep() const {
    return std::dynamic_pointer_cast<BVNetworkStackStep>(tableStep());
}

void BVNetworkStackStepViewController::viewWillAppear(bool animated) {
    BVStackStepViewController::viewWillAppear(animated);
    resyncContent();
}

void BVNetworkStackStepViewController::showLoading() {
    const auto& table = tableView();
    stateView()->setBackgroundColor(table->backgroundColor());
    auto step = tableStep();
    // The spinner is only for a table with nothing in it. With three rows already shown, or while
    // the pull control is turning, the table is left as it is. After an empty answer the list is
    // still empty, so the next load that was not pulled shows the spinner again.
    if (refreshControl()->isRefreshing() || !step || !step->itemList().empty()) {
        return;
    }
    stateView()->configure(true, std::nullopt, std::nullopt, std::nullopt, step->theme());
    table->setBackgroundView(stateView());
    // Removed so that the user cannot pull to refresh while the spinner shows; hideLoading puts
    // the control back.
    table->setRefreshControl(nullptr);
}

void BVNetworkStackStepViewController::hideLoading() {
    const auto& table = tableView();
    // Clears whatever the background holds, including the empty text that update places there.
    // Calling this after update would wipe that text out.
    table->setBackgroundView(nullptr);
    refreshControl()->endRefreshing();
    table->setRefreshControl(refreshControl());
}

void BVNetworkStackStepViewController::update(std::vector<StackStepItem> content) {
    auto step = tableStep();
    if (!step) {
        return;
    }
    // Read before the move on the next line, because content can no longer be relied on after it.
    const bool empty = content.empty();
    // The step must have the new items before the table reloads, since the step is where they are
    // kept.
    step->setItems(std::move(content));
    tableView()->reloadData();
    if (empty) {
        stateView()->configure(false, std::nullopt, localizations::listStep::defaultEmptyText(), std::nullopt,
                               step->theme());
        tableView()->setBackgroundView(stateView());
    }
}

void BVNetworkStackStepViewController::reloadContent() {
    loadAgain();
}

void BVNetworkStackStepViewController::loadAgain() {
    // The plain load of the remote screens: loading shown, then the answer applied whenever it comes.
    if (remoteContentStep()) {
        loadContent();
    }
}

// PUT is sent at once, DELETE only after the user confirms, and any other method is logged and
// dropped without a request.
void BVNetworkStackStepViewController::performRemoteAction(const RemoteAction& action) {
    switch (action.httpMethod) {
    case HTTPMethod::PUT:
        sendRemoteAction(action);
        return;
    case HTTPMethod::DELETE: {
        auto step = tableStep();
        // The alert names the step's title, not a single row, and falls back to a generic name
        // when there is no step or no title.
        auto title = step ? step->title() : std::nullopt;
        std::string name = title ? *title : localizations::alert::genericItemName();
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        showConfirmationAlert(*this, localizedFormat("alert.deleteConfirmationTitle", std::nullopt, {name}),
                              localizedFormat("alert.deleteConfirmationMessage", std::nullopt, {name}), std::nullopt,
                              std::nullopt, true, [weak, action](bool confirmed) {
                                  auto screen =
                                      std::dynamic_pointer_cast<BVNetworkStackStepViewController>(weak.lock());
                                  if (confirmed && screen) {
                                      screen->sendRemoteAction(action);
                                  }
                              });
        return;
    }
    default:
        fnd::DiagnosticsLog::info("Unsupported http method: {}", rawValue(action.httpMethod));
        return;
    }
}

void BVNetworkStackStepViewController::sendRemoteAction(const RemoteAction& action) {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    showProgressIndicator();
    // The request holds the screen until its answer.
    auto self = std::dynamic_pointer_cast<BVNetworkStackStepViewController>(shared_from_this());
    // Copied out of action so that the callbacks below do not depend on a reference that may end
    // before the answer arrives.
    auto onSuccess = action.onSuccess;
    if (action.httpMethod == HTTPMethod::PUT) {
        step->perform<std::vector<StackStepItem>>(
            action.url, HTTPMethod::PUT,
            [self, onSuccess](std::expected<std::vector<StackStepItem>, fnd::Error> answer) {
                // Hidden before the answer is examined, so the indicator goes away on failure as
                // well as on success.
                self->progressIndicator()->hideActivityIndicator();
                if (!answer) {
                    show(*self, answer.error());
                    return;
                }
                // A PUT answers with the complete new list, which replaces the rows before the
                // success action runs. With a reload as that action, the user sees these rows
                // while the next load is under way.
                self->update(std::move(*answer));
                if (onSuccess) {
                    self->handleSuccessAction(*onSuccess);
                }
            });
        return;
    }
    // Any 2xx answer means the item is gone, whatever the server says in its body.
    performRemoteRequest<std::vector<RemoteDeleteResult>>(
        step->session(), step->services(), action.url, HTTPMethod::DELETE,
        [](const fnd::Data&) -> TaskResult<std::vector<RemoteDeleteResult>> { return {}; },
        [self, onSuccess](std::expected<std::vector<RemoteDeleteResult>, fnd::Error> answer) {
            self->progressIndicator()->hideActivityIndicator();
            if (!answer) {
                show(*self, answer.error());
                return;
            }
            // The deletion itself does not touch the rows: the table keeps showing the old ones
            // until a later load, such as the one a reload action starts here.
            if (onSuccess) {
                self->handleSuccessAction(*onSuccess);
            }
        });
}

void BVNetworkStackStepViewController::handleSuccessAction(SuccessAction action) {
    switch (action) {
    case SuccessAction::none:
        break;
    case SuccessAction::reload:
        loadAgain();
        break;
    case SuccessAction::backward:
    case SuccessAction::forward:
        // Both directions go through the delegate; without one, the action ends here and the
        // screen stays.
        if (auto delegate = bvDelegate()) {
            delegate->bvStepViewController(*this, action == SuccessAction::forward ? NavigationDirection::forward
                                                                                   : NavigationDirection::backward);
        }
        break;
    }
}

} // namespace brivant
