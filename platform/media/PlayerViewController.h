#pragma once

#include "media/CaptureVideoPreviewLayer.h"
#include "media/Player.h"
#include "ui/ViewController.h"

#include <memory>

namespace media {

class PlayerViewController;

// Told of the player screen's full-screen and picture-in-picture changes, on the main queue.
class PlayerViewControllerDelegate {
public:
    virtual ~PlayerViewControllerDelegate() = default;
    virtual void playerViewControllerWillBeginFullScreenPresentation(PlayerViewController& controller,
                                                                     ui::TransitionCoordinator& coordinator);
    virtual void playerViewControllerWillEndFullScreenPresentation(PlayerViewController& controller,
                                                                   ui::TransitionCoordinator& coordinator);
    // Whether a presented player screen is dismissed when picture in picture starts; yes unless overridden.
    virtual bool
    playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(PlayerViewController& controller);
};

// The system's player screen: its view shows the player's current item at the current time (the frame the image
// generator gives), placed by the video gravity, so that a screen with a player renders like any other. Presented
// or in full screen it draws its controls over the frame (while `showsPlaybackControls`); inline it draws the frame
// alone. Full screen and picture in picture have no system behind them; tests and hosts enter and leave them through
// the hooks below. Main thread only.
class PlayerViewController : public fnd::Subclass<PlayerViewController, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<PlayerViewController>& builder) { builder.name("PlayerViewController"); }
    // Presented, it covers the screen unless told otherwise.
    PlayerViewController() { setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen); }

    const std::shared_ptr<Player>& player() const { return player_; }
    void setPlayer(const std::shared_ptr<Player>& player);

    // Aspect until set.
    LayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(LayerVideoGravity gravity);
    // On until set.
    bool showsPlaybackControls() const { return showsPlaybackControls_; }
    void setShowsPlaybackControls(bool shows);
    // Allowed until set.
    bool allowsPictureInPicturePlayback() const { return allowsPictureInPicture_; }
    void setAllowsPictureInPicturePlayback(bool allows) { allowsPictureInPicture_ = allows; }
    // Off until set.
    bool canStartPictureInPictureAutomaticallyFromInline() const { return startsPictureInPictureFromInline_; }
    void setCanStartPictureInPictureAutomaticallyFromInline(bool can) { startsPictureInPictureFromInline_ = can; }

    std::shared_ptr<PlayerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PlayerViewControllerDelegate>& delegate) { delegate_ = delegate; }

    bool isFullScreen() const { return fullScreen_; }
    bool isPictureInPictureActive() const { return pictureInPicture_; }

    // Test hooks: the user enters or leaves full screen (the delegate hears of it first; nothing happens when it is
    // already so), or picture in picture starts (only when allowed; a presented screen is dismissed unless the
    // delegate says no) or stops. Return whether anything changed.
    bool simulateEnterFullScreen();
    bool simulateExitFullScreen();
    bool simulatePictureInPictureStart();
    bool simulatePictureInPictureStop();

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void refreshView();
    // Presented as a screen of its own rather than shown inside a presented one.
    bool isPresentedItself() const;

    std::shared_ptr<Player> player_;
    LayerVideoGravity gravity_ = LayerVideoGravity::resizeAspect;
    bool showsPlaybackControls_ = true;
    bool allowsPictureInPicture_ = true;
    bool startsPictureInPictureFromInline_ = false;
    bool fullScreen_ = false;
    bool pictureInPicture_ = false;
    std::weak_ptr<PlayerViewControllerDelegate> delegate_;
};

} // namespace media
