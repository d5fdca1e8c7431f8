/*
 * Runs the screen of a stack step: it loads row pictures as cells appear, turns taps on image and
 * button cells into actions, and plays media inside the tapped cell. Cells report taps through
 * delegates set just before display; the tapped cell is mapped back to its item, and the item's
 * representation decides what happens. One player controller is shared by the rows and moved
 * between them. Image loads are kept by index path so that they can be cancelled when a row leaves
 * the screen. Work that finishes later reaches the screen through weak pointers.
 */
#include "Steps/Display/BVStackStepViewController.h"

#include "Components/FullScreenImageViewController.h"
#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Steps/Display/StackStepItemRepresentation.h"
#include "Workflow/StepServices.h"
#include "foundation/Bundle.h"
#include "media/AudioSession.h"
#include "media/Player.h"
#include "ui/AlertController.h"
#include "ui/Application.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace brivant {

namespace {
constexpr double stackSectionSpacing = 8;

// Buttons come from the definition or a server, so only web, phone, mail and message links and the app's own
// links are handed to the system.
bool opensAsSystemAction(const std::string& urlText) {
    // Text that does not parse and a link without a scheme are both refused.
    auto url = fnd::URL::parse(urlText);
    auto scheme = url ? url->scheme() : std::nullopt;
    if (!scheme) {
        return false;
    }
    // Schemes are case-insensitive, so "HTTPS" has to match "https". The lambda takes unsigned
    // char because std::tolower is undefined for negative values other than EOF.
    std::string lower = *scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::string_view, 5> allowed{"https", "http", "tel", "mailto", "sms"};
    return std::find(allowed.begin(), allowed.end(), lower) != allowed.end() ||
           fnd::Bundle::main()->declaresURLScheme(lower);
}

std::shared_ptr<ui::View> stackSpacer() {
    return std::make_shared<ui::View>();
}
} // namespace

std::string BVStackStepViewControllerError::errorDescription() const {
    return localizations::stackStep::urlActionsUnsupportedError();
}

fnd::Error BVStackStepViewControllerError::toError() const {
    return fnd::errorFromEnumeration("BVStackStepViewControllerError", 0, errorDescription());
}

BVStackStepViewController::BVStackStepViewController(std::shared_ptr<StackStep> tableStep)
    : BVTableStepViewController<StackStep>(std::move(tableStep)) {}

// Created on first use and then kept, so later calls return the same indicator.
const std::shared_ptr<ProgressIndicator>& BVStackStepViewController::progressIndicator() {
    if (!progressIndicator_) {
        progressIndicator_ = ProgressIndicator::create();
    }
    return progressIndicator_;
}

void BVStackStepViewController::viewWillAppear(bool animated) {
    // Coming back reloads the rows: with the default estimate for those not on screen, the rows below would be
    // placed as if 44 points high, and scrolling to one would leave it off screen once it is measured.
    const auto& table = tableView();
    // The heights must be taken before the base class call below, while the table still has its
    // old layout. On a first appearance there are no visible cells, the list stays empty, and the
    // table uses its default estimate.
    heightsBeforeReload_.clear();
    if (table && !table->visibleCells().empty()) {
        const long rows = table->numberOfRows(0);
        for (long row = 0; row < rows; ++row) {
            heightsBeforeReload_.push_back(table->rectForRow(ui::IndexPath::forRow(row, 0)).height());
        }
    }
    BVTableStepViewController<StackStep>::viewWillAppear(animated);
}

std::optional<double> BVStackStepViewController::estimatedHeightForRow(ui::TableView&,
                                                                      const ui::IndexPath& indexPath) {
    // The record covers section 0 only and may be shorter than the current row count. With three
    // heights stored, row 2 gets its old height and row 3 gets none, which leaves the estimate to
    // the table. The negative check must come before the cast, which would turn -1 into a huge
    // index.
    if (indexPath.section != 0 || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= heightsBeforeReload_.size()) {
        return std::nullopt;
    }
    return heightsBeforeReload_[static_cast<std::size_t>(indexPath.row)];
}

void BVStackStepViewController::viewDidLoad() {
    BVTableStepViewController<StackStep>::viewDidLoad();
    // Taps are handled by the controls inside the cells, so the rows themselves need no selection.
    tableView()->setAllowsSelection(false);
    // The notification centre holds the closure, so a strong pointer in it would keep the screen
    // alive for as long as it is observed.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    resignActiveObservation_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        ui::applicationWillResignActiveNotification, nullptr, [weak](const fnd::Notification&) {
            if (auto screen = std::dynamic_pointer_cast<BVStackStepViewController>(weak.lock())) {
                screen->appBackgrounded();
            }
        });
}

void BVStackStepViewController::viewDidDisappear(bool animated) {
    BVTableStepViewController<StackStep>::viewDidDisappear(animated);
    // Full-screen playback can make this screen disappear while the video is still running, so the
    // player is left alone while the flag is set. Otherwise playback is paused and the controller
    // detached from its parent, but it stays in currentPlayerController_ for the next playMedia to
    // reuse.
    if (isPlayingInFullScreen_ || !currentPlayerController_) {
        return;
    }
    if (const auto& player = currentPlayerController_->player()) {
        player->pause();
    }
    currentPlayerController_->removeFromParent();
}

std::shared_ptr<ui::View> BVStackStepViewController::viewForHeader(ui::TableView&, long) {
    return stackSpacer();
}
std::optional<double> BVStackStepViewController::heightForHeader(ui::TableView&, long) {
    return stackSectionSpacing;
}
std::shared_ptr<ui::View> BVStackStepViewController::viewForFooter(ui::TableView&, long) {
    return stackSpacer();
}
std::optional<double> BVStackStepViewController::heightForFooter(ui::TableView&, long) {
    return stackSectionSpacing;
}

void BVStackStepViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                const ui::IndexPath& indexPath) {
    // Delegates are set at display time, which covers new and reused cells alike. Without them a
    // tap would not reach imageCell or buttonCell.
    auto self = std::dynamic_pointer_cast<BVStackStepViewController>(shared_from_this());
    if (auto* image = dynamic_cast<BVImageTableViewCell*>(&cell)) {
        image->setDelegate(self);
    }
    if (auto* button = dynamic_cast<BVButtonTableViewCell*>(&cell)) {
        button->setDelegate(self);
    }
    loadImage(cell, indexPath);
}

void BVStackStepViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell&,
                                                     const ui::IndexPath& indexPath) {
    // The token is cancelled before it is erased. A load that has already finished has removed its
    // own entry, and then there is nothing to do here.
    auto found = ongoingImageLoads_.find(indexPath);
    if (found != ongoingImageLoads_.end()) {
        found->second.cancel();
        ongoingImageLoads_.erase(found);
    }
}

void BVStackStepViewController::loadImage(ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
    auto step = tableStep();
    if (!step || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= step->itemList().size()) {
        return;
    }
    const auto& item = step->itemList()[static_cast<std::size_t>(indexPath.row)];
    auto* imageCell = dynamic_cast<BVImageTableViewCell*>(&cell);
    // A reused cell may still carry another row's picture, so an item without a preview has to
    // clear it explicitly.
    if (!item.previewURL()) {
        if (imageCell) {
            imageCell->setBackgroundImage(nullptr);
            imageCell->setNeedsLayout();
        }
        return;
    }
    const auto& services = step->services();
    auto images = services ? services->imageLoadingService() : nullptr;
    if (!images) {
        return;
    }
    // The load may outlive both the screen and the cell, so it holds neither. If only the cell is
    // gone, the picture is dropped but the row's entry is still removed; if the screen is gone,
    // nothing happens.
    std::weak_ptr<ui::ViewController> weakScreen = shared_from_this();
    std::weak_ptr<ui::View> weakCell = cell.shared_from_this();
    auto token = images->asyncLoad(
        *item.previewURL(), step->session(), [weakScreen, weakCell, indexPath](std::shared_ptr<ui::Image> image) {
            auto screen = std::dynamic_pointer_cast<BVStackStepViewController>(weakScreen.lock());
            if (!screen) {
                return;
            }
            if (auto row = std::dynamic_pointer_cast<BVImageTableViewCell>(weakCell.lock())) {
                row->setBackgroundImage(std::move(image));
                row->setNeedsLayout();
            }
            screen->ongoingImageLoads_.erase(indexPath);
        });
    // A new load of the row replaces (and so cancels) the earlier one.
    auto earlier = ongoingImageLoads_.find(indexPath);
    // The old entry must be erased first, because emplace leaves an existing key untouched and the
    // new token would be lost.
    if (earlier != ongoingImageLoads_.end()) {
        earlier->second.cancel();
        ongoingImageLoads_.erase(earlier);
    }
    // No token means there is nothing to cancel later, so no entry is made.
    if (token) {
        ongoingImageLoads_.emplace(indexPath, std::move(*token));
    }
}

// Finds the item by the cell's present position, since a reused cell can belong to a different row
// than before. The result is null when the cell is not in the table or its row lies outside the
// item list. The pointer refers into the step's list, so use it at once and do not store it.
const StackStepItem* BVStackStepViewController::itemShownIn(const ui::TableViewCell& cell) const {
    auto indexPath = tableView()->indexPathForCell(cell);
    auto step = tableStep();
    if (!indexPath || !step || indexPath->row < 0 ||
        static_cast<std::size_t>(indexPath->row) >= step->itemList().size()) {
        return nullptr;
    }
    return &step->itemList()[static_cast<std::size_t>(indexPath->row)];
}

void BVStackStepViewController::imageCell(BVImageTableViewCell& cell, ui::Button&) {
    const auto* shownItem = itemShownIn(cell);
    auto step = tableStep();
    if (!shownItem || !step) {
        return;
    }
    const auto& item = *shownItem;
    auto shown = representation(item);
    using R = StackStepItemRepresentation;
    if (std::holds_alternative<R::Image>(shown.value)) {
        if (!item.fullScreenImageOnTap()) {
            return;
        }
        // The full-screen picture wins and the preview is the fallback; with neither, the tap does
        // nothing.
        if (auto url = item.fullScreenImageURL() ? item.fullScreenImageURL() : item.previewURL()) {
            showFullScreenImage(*url);
        }
    } else if (auto* video = std::get_if<R::Video>(&shown.value)) {
        auto url = video->url ? step->session()->resolveURL(*video->url) : std::nullopt;
        if (url) {
            // The picture-in-picture flag is passed twice: once to allow the floating window, and
            // once as the background flag, so that appBackgrounded leaves the audio session active
            // for such a video.
            playMedia(*url, cell, video->pictureInPictureEnabled, video->pictureInPictureEnabled);
        }
    } else if (auto* audio = std::get_if<R::Audio>(&shown.value)) {
        auto url = audio->url ? step->session()->resolveURL(*audio->url) : std::nullopt;
        if (url) {
            // Audio gets no picture in picture; only its own background flag decides whether the
            // session survives the app going inactive.
            playMedia(*url, cell, false, audio->playAudioInBackgroundEnabled);
        }
    }
}

void BVStackStepViewController::buttonCell(BVButtonTableViewCell& cell, CustomButton&) {
    const auto* item = itemShownIn(cell);
    if (!item) {
        return;
    }
    auto shown = representation(*item);
    if (auto* button = std::get_if<StackStepItemRepresentation::Button>(&shown.value)) {
        // The style travels with the action because a confirmation alert needs to know whether the
        // button is a dangerous one.
        runButtonAction(button->action, item->buttonStyle());
    }
}

// Chooses by the kind of action: a simple tap runs its success action at once, a modal workflow
// runs it after finishing, a remote action may ask for confirmation first, and a system link must
// pass the scheme check. The closures copy what they need out of the action, since they can run
// after this call has returned and the caller's representation is gone.
void BVStackStepViewController::runButtonAction(const StackStepItemButtonAction& action,
                                                std::optional<ButtonStyle> style) {
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto screenFrom = [](const std::weak_ptr<ui::ViewController>& w) {
        return std::dynamic_pointer_cast<BVStackStepViewController>(w.lock());
    };
    using A = StackStepItemButtonAction;
    if (auto* tap = std::get_if<A::SimpleTap>(&action.value)) {
        if (tap->onSuccess) {
            handleSuccessAction(*tap->onSuccess);
        }
    } else if (auto* modal = std::get_if<A::ModalWorkflow>(&action.value)) {
        auto presenter = workflowPresentationDelegate();
        if (!presenter) {
            return;
        }
        presenter->presentWorkflowWithName(
            modal->workflow, true, true, nullptr,
            [weak, screenFrom, onSuccess = modal->onSuccess](const WorkflowFinishReason& reason) {
                auto screen = screenFrom(weak);
                // A workflow that ends for another reason than completion must not trigger the
                // follow-up, so cancelling a modal does not move this screen on.
                if (screen && onSuccess && reason.kind() == WorkflowFinishReason::Kind::completed) {
                    screen->handleSuccessAction(*onSuccess);
                }
            });
    } else if (auto* remote = std::get_if<A::Remote>(&action.value)) {
        if (!remote->confirmationAlert) {
            performRemoteAction(remote->action);
            return;
        }
        const auto& alert = *remote->confirmationAlert;
        // An empty style compares unequal to danger, so a button without a style gets the ordinary
        // confirmation.
        showConfirmationAlert(*this, alert.title, alert.text, std::nullopt, alert.title, style == ButtonStyle::danger,
                              [weak, screenFrom, remoteAction = remote->action](bool confirmed) {
                                  auto screen = screenFrom(weak);
                                  if (confirmed && screen) {
                                      screen->performRemoteAction(remoteAction);
                                  }
                              });
    } else if (auto* system = std::get_if<A::SystemAction>(&action.value)) {
        // The scheme is checked before anything is opened. A refused link and a link that fails to
        // open both end in an error shown to the user.
        if (!opensAsSystemAction(system->url)) {
            show(*this, SystemActionError::cannotOpenURL(system->url).toError());
            return;
        }
        if (auto opened = performSystemAction(*this, system->url); !opened) {
            show(*this, opened.error().toError());
        }
    }
}

void BVStackStepViewController::playMedia(const fnd::URL& url, ui::TableViewCell& cell, bool allowsPictureInPicture,
                                          bool playInBackground) {
    // Stored for appBackgrounded, which runs much later and no longer knows which item is playing.
    canPlayAudioInBackground_ = playInBackground;
    auto& audio = media::AudioSession::sharedInstance();
    (void)audio.setCategory(media::AudioSession::Category::playback, media::AudioSession::Mode::default_,
                            media::AudioSession::CategoryOptions::none);
    (void)audio.setActive(true);
    auto controller = currentPlayerController_;
    // One controller serves all rows, so starting a second item pauses the first and takes its
    // view out of the old cell. Only then can the same controller be attached to the new cell.
    if (controller) {
        if (const auto& player = controller->player()) {
            player->pause();
        }
        controller->view()->removeFromSuperview();
        controller->removeFromParent();
    } else {
        controller = std::make_shared<media::PlayerViewController>();
    }
    controller->setDelegate(std::dynamic_pointer_cast<BVStackStepViewController>(shared_from_this()));
    controller->setPlayer(media::Player::create(url));
    controller->setShowsPlaybackControls(true);
    controller->setAllowsPictureInPicturePlayback(allowsPictureInPicture);
    controller->setCanStartPictureInPictureAutomaticallyFromInline(allowsPictureInPicture);
    const auto& content = cell.contentView();
    controller->view()->setFrame(content->bounds());
    // Containment has a fixed order: add the child, insert its view, then tell it the move is
    // done. The frame is set beforehand from the cell's content bounds.
    addChild(controller);
    content->addSubview(controller->view());
    controller->didMove(shared_from_this());
    controller->player()->play();
    currentPlayerController_ = std::move(controller);
}

void BVStackStepViewController::appBackgrounded() {
    // Deactivating the session silences an item that may not play in the background. Before the
    // first playMedia there is no controller, and the session is left alone.
    if (!canPlayAudioInBackground_ && currentPlayerController_) {
        (void)media::AudioSession::sharedInstance().setActive(false);
    }
}

void BVStackStepViewController::showFullScreenImage(const std::string& url) {
    auto step = tableStep();
    if (!step) {
        return;
    }
    // The step may have no services; the full-screen viewer is then created with a null image
    // loader.
    const auto& services = step->services();
    present(FullScreenImageViewController::create(url, step->session(),
                                                  services ? services->imageLoadingService() : nullptr, step->theme()),
            true);
}

void BVStackStepViewController::showProgressIndicator() {
    // The navigation controller's view is preferred because it also contains the bar, so the
    // indicator is placed over the whole navigation area and not just this screen's content.
    auto navigation = navigationController();
    progressIndicator()->showActivityIndicatory(navigation ? navigation->view() : view());
}

void BVStackStepViewController::performRemoteAction(const RemoteAction&) {
    // Titled with the limit itself: the general error title would suggest a failure the user could retry.
    auto alert = ui::AlertController::create(localizations::stackStep::urlActionsUnsupportedTitle(),
                                             BVStackStepViewControllerError{}.errorDescription(),
                                             ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::create(localizations::alert::okTitle(), ui::AlertAction::Style::default_));
    present(alert, true);
}

// Shared by simple taps and completed modal workflows. Reload asks the table for its rows again
// without rebuilding the step, backward goes through the delegate and does nothing when there is
// none, and forward uses the inherited path.
void BVStackStepViewController::handleSuccessAction(SuccessAction action) {
    switch (action) {
    case SuccessAction::none:
        break;
    case SuccessAction::reload:
        tableView()->reloadData();
        break;
    case SuccessAction::backward:
        if (auto delegate = bvDelegate()) {
            delegate->bvStepViewController(*this, NavigationDirection::backward);
        }
        break;
    case SuccessAction::forward:
        goForward();
        break;
    }
}

void BVStackStepViewController::playerViewControllerWillBeginFullScreenPresentation(media::PlayerViewController&,
                                                                                    ui::TransitionCoordinator&) {
    // Set as the transition begins, so that viewDidDisappear already sees it and does not pause
    // the video.
    isPlayingInFullScreen_ = true;
}

void BVStackStepViewController::playerViewControllerWillEndFullScreenPresentation(media::PlayerViewController&,
                                                                                  ui::TransitionCoordinator&) {
    isPlayingInFullScreen_ = false;
}

bool BVStackStepViewController::playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
    media::PlayerViewController&) {
    // False keeps the full-screen player in place when picture in picture starts, where the system
    // would otherwise dismiss it.
    return false;
}

} // namespace brivant
