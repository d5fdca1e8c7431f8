#include "media/PlayerViewController.h"

#include "media/AssetImageGenerator.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/Screen.h"

#include <algorithm>

namespace media {

namespace {

// Draws the frame of the player's item at its current time, and a play symbol while paused when controls show.
class PlayerView : public fnd::Subclass<PlayerView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PlayerView>& builder) { builder.name("PlayerView"); }

    std::shared_ptr<Player> player;
    LayerVideoGravity gravity = LayerVideoGravity::resizeAspect;
    bool showsControls = true;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        ui::View::draw(context, rect);
        const ui::Rect area = bounds();
        if (auto frame = currentFrame()) {
            context.saveGState();
            context.clip(area);
            context.drawImage(*frame, ui::contentsRect(videoContentsGravity(gravity), frame->size(), area));
            context.restoreGState();
        }
        if (showsControls && player && player->rate() == 0) {
            const double side = std::min({44.0, area.width() / 3, area.height() / 3});
            const ui::Rect disc(area.midX() - side / 2, area.midY() - side / 2, side, side);
            context.setFillColor(ui::Color::whiteAlpha(0, 0.5));
            context.fill(*ui::BezierPath::ovalIn(disc));
            auto triangle = ui::BezierPath::create();
            triangle->moveTo({disc.minX() + side * 0.38, disc.minY() + side * 0.28});
            triangle->addLineTo({disc.minX() + side * 0.74, disc.midY()});
            triangle->addLineTo({disc.minX() + side * 0.38, disc.maxY() - side * 0.28});
            triangle->close();
            context.setFillColor(ui::Color::whiteAlpha(1, 0.9));
            context.fill(*triangle);
        }
    }

private:
    std::shared_ptr<ui::Image> currentFrame() {
        auto item = player ? player->currentItem() : nullptr;
        if (!item || item->status() != PlayerItemStatus::readyToPlay) {
            return nullptr;
        }
        if (!generator_ || generator_->asset() != item->asset()) {
            generator_ = AssetImageGenerator::create(item->asset());
            // A player shows the video turned as its track says, as a recording held upright is.
            generator_->setAppliesPreferredTrackTransform(true);
        }
        auto generated = generator_->copyImageAtTime(item->currentTime());
        return generated ? generated->image : nullptr;
    }

    std::shared_ptr<AssetImageGenerator> generator_;
};

} // namespace

void PlayerViewControllerDelegate::playerViewControllerWillBeginFullScreenPresentation(PlayerViewController&,
                                                                                       ui::TransitionCoordinator&) {}

void PlayerViewControllerDelegate::playerViewControllerWillEndFullScreenPresentation(PlayerViewController&,
                                                                                     ui::TransitionCoordinator&) {}

bool PlayerViewControllerDelegate::playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(
    PlayerViewController&) {
    return true;
}

void PlayerViewController::loadView() {
    auto view = std::make_shared<PlayerView>();
    view->setFrame(ui::Screen::main().bounds());
    view->setBackgroundColor(ui::Color::black());
    setView(view);
    refreshView();
}

void PlayerViewController::refreshView() {
    auto view = std::dynamic_pointer_cast<PlayerView>(viewIfLoaded());
    if (!view) {
        return;
    }
    view->player = player_;
    view->gravity = gravity_;
    view->showsControls = showsPlaybackControls_;
    view->setNeedsDisplay();
}

void PlayerViewController::setPlayer(const std::shared_ptr<Player>& player) {
    player_ = player;
    refreshView();
}

void PlayerViewController::setVideoGravity(LayerVideoGravity gravity) {
    gravity_ = gravity;
    refreshView();
}

void PlayerViewController::setShowsPlaybackControls(bool shows) {
    showsPlaybackControls_ = shows;
    refreshView();
}

bool PlayerViewController::simulateEnterFullScreen() {
    if (fullScreen_) {
        return false;
    }
    ui::ImmediateTransitionCoordinator coordinator;
    if (auto target = delegate()) {
        target->playerViewControllerWillBeginFullScreenPresentation(*this, coordinator);
    }
    fullScreen_ = true;
    return true;
}

bool PlayerViewController::simulateExitFullScreen() {
    if (!fullScreen_) {
        return false;
    }
    ui::ImmediateTransitionCoordinator coordinator;
    if (auto target = delegate()) {
        target->playerViewControllerWillEndFullScreenPresentation(*this, coordinator);
    }
    fullScreen_ = false;
    return true;
}

bool PlayerViewController::simulatePictureInPictureStart() {
    if (!allowsPictureInPicture_ || pictureInPicture_) {
        return false;
    }
    pictureInPicture_ = true;
    auto target = delegate();
    const bool dismisses =
        !target || target->playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(*this);
    if (dismisses && presentingViewController()) {
        dismiss(true);
    }
    return true;
}

bool PlayerViewController::simulatePictureInPictureStop() {
    if (!pictureInPicture_) {
        return false;
    }
    pictureInPicture_ = false;
    return true;
}

} // namespace media
