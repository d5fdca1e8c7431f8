#pragma once

#include "Components/BVButtonTableViewCell.h"
#include "Components/BVImageTableViewCell.h"
#include "Components/ProgressIndicator.h"
#include "Steps/Display/StackStep.h"
#include "Steps/Shared/SuccessAction.h"
#include "Workflow/BVTableStepViewController.h"
#include "Workflow/WorkflowPresentationContracts.h"
#include "foundation/NotificationCenter.h"
#include "foundation/URL.h"
#include "media/PlayerViewController.h"
#include "reactive/Cancellable.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The one error of the display screen.
struct BVStackStepViewControllerError {
    // The only case: urlActionsUnsupported. "stackStep.urlActionsUnsupportedError".
    std::string errorDescription() const;
    fnd::Error toError() const;
};

// A screen that runs the remote actions of its buttons.
class RemoteActionStepViewController {
public:
    virtual ~RemoteActionStepViewController() = default;
    virtual void performRemoteAction(const RemoteAction& action) = 0;
};

// The screen of the display steps: loads the rows' preview images while they are shown, plays video and audio in
// their row with one player, shows images full screen and carries out the buttons' actions. Main thread only;
// callbacks that outlive a tap hold the screen weakly.
class BVStackStepViewController : public BVTableStepViewController<StackStep>,
                                  public BVImageTableViewCellDelegate,
                                  public BVButtonTableViewCellDelegate,
                                  public SuccessActionHandler,
                                  public virtual WorkflowPresentationDelegator,
                                  public RemoteActionStepViewController,
                                  public media::PlayerViewControllerDelegate {
public:
    explicit BVStackStepViewController(std::shared_ptr<StackStep> tableStep);

    // Held weakly; set by the primary-workflow navigation style's screen.
    std::shared_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate() const override {
        return workflowPresentationDelegate_.lock();
    }
    void setWorkflowPresentationDelegate(const std::shared_ptr<WorkflowPresentationDelegate>& delegate) override {
        workflowPresentationDelegate_ = delegate;
    }

    const std::map<ui::IndexPath, rx::AnyCancellable>& ongoingImageLoads() const { return ongoingImageLoads_; }
    const std::shared_ptr<media::PlayerViewController>& currentPlayerController() const {
        return currentPlayerController_;
    }
    bool isPlayingInFullScreen() const { return isPlayingInFullScreen_; }
    bool canPlayAudioInBackground() const { return canPlayAudioInBackground_; }
    // Made on first use.
    const std::shared_ptr<ProgressIndicator>& progressIndicator();

    // Deactivates the audio session unless the item playing may go on in the background.
    virtual void appBackgrounded();
    // Starts the row's preview load; without a preview URL an image row shows no image.
    virtual void loadImage(ui::TableViewCell& cell, const ui::IndexPath& indexPath);
    virtual void showFullScreenImage(const std::string& url);
    virtual void playMedia(const fnd::URL& url, ui::TableViewCell& cell, bool allowsPictureInPicture,
                           bool playInBackground);
    // Over the navigation controller's view, else over this screen's.
    virtual void showProgressIndicator();
    // Here only refused with the alert of BVStackStepViewControllerError.
    void performRemoteAction(const RemoteAction& action) override;
    void handleSuccessAction(SuccessAction action) override;

    void imageCell(BVImageTableViewCell& cell, ui::Button& button) override;
    void buttonCell(BVButtonTableViewCell& cell, CustomButton& button) override;

    void playerViewControllerWillBeginFullScreenPresentation(media::PlayerViewController& controller,
                                                             ui::TransitionCoordinator& coordinator) override;
    void playerViewControllerWillEndFullScreenPresentation(media::PlayerViewController& controller,
                                                           ui::TransitionCoordinator& coordinator) override;
    bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
        media::PlayerViewController& controller) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    std::optional<double> estimatedHeightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, long section) override;
    std::optional<double> heightForFooter(ui::TableView& tableView, long section) override;

private:
    // The item of the row the cell shows; none for a cell off the table.
    const StackStepItem* itemShownIn(const ui::TableViewCell& cell) const;
    void runButtonAction(const StackStepItemButtonAction& action, std::optional<ButtonStyle> style);

    std::weak_ptr<WorkflowPresentationDelegate> workflowPresentationDelegate_;
    std::map<ui::IndexPath, rx::AnyCancellable> ongoingImageLoads_;
    // Each row's height before the table last reloaded, its estimate until it is measured again.
    std::vector<double> heightsBeforeReload_;
    std::shared_ptr<ProgressIndicator> progressIndicator_;
    std::shared_ptr<media::PlayerViewController> currentPlayerController_;
    bool isPlayingInFullScreen_ = false;
    bool canPlayAudioInBackground_ = false;
    std::optional<fnd::NotificationCenter::Token> resignActiveObservation_;
};

} // namespace brivant
