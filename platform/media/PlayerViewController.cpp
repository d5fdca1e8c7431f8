/*
 * Builds the player screen: a view that draws the current video frame with controls over it, and
 * the controller that feeds it. The controller holds the settings, and refreshView copies them
 * into the view whenever one changes, the view loads or it is about to appear. The view keeps no
 * playback state; on drawing it asks the player for rate, item and time, and an image generator
 * for the picture. Touches go the other way, from the play disc to the player and from the close
 * disc to the controller. The simulate methods change the full-screen and picture-in-picture flags
 * and consult the delegate.
 */
#include "media/PlayerViewController.h"

#include "media/AssetImageGenerator.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/Screen.h"

#include "ui/Control.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace media {

namespace {

// "0:07", "12:30", "1:02:03".
std::string clockText(double seconds) {
    // Cuts off fractions, so callers choose the rounding first. 3723 seconds give 1 hour, 62 % 60
    // = 2 minutes and 3 seconds, shown as "1:02:03".
    const auto whole = static_cast<long long>(std::max(0.0, seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    char text[32];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    }
    return text;
}

// A round control over the video: a translucent disc with a white glyph.
class PlayerControl : public fnd::Subclass<PlayerControl, ui::Control> {
public:
    static void describe(fnd::ClassBuilder<PlayerControl>& builder) { builder.name("PlayerControl"); }

    // Draws the symbol inside the disc it is given; draw() has set white for both fill and stroke
    // by then.
    std::function<void(ui::GraphicsContext&, const ui::Rect&)> glyph;
    // Asked anew at each query, for a control whose meaning changes; when empty, the label set on
    // the control counts.
    std::function<std::string()> label;

    std::optional<std::string> accessibilityLabel() const override {
        return label ? std::optional(label()) : ui::Control::accessibilityLabel();
    }

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        ui::Control::draw(context, rect);
        // The disc fills the whole bounds, whatever part `rect` asks for, so the glyph's
        // proportions do not depend on the area being redrawn.
        const ui::Rect disc = bounds();
        context.setFillColor(ui::Color::whiteAlpha(0.1, isHighlighted() ? 0.7 : 0.5));
        context.fill(*ui::BezierPath::ovalIn(disc));
        context.setFillColor(ui::Color::whiteAlpha(1, 0.95));
        // Both colours are set because the glyphs differ: play and pause are filled, the cross is
        // stroked.
        context.setStrokeColor(ui::Color::whiteAlpha(1, 0.95));
        if (glyph) {
            glyph(context, disc);
        }
    }
};

void drawPlay(ui::GraphicsContext& context, const ui::Rect& disc) {
    const double side = disc.width();
    auto triangle = ui::BezierPath::create();
    // The corners lie at 0.38, 0.38 and 0.74 of the width, which average 0.5, so the triangle's
    // centre of mass sits on the middle of the disc.
    triangle->moveTo({disc.minX() + side * 0.38, disc.minY() + side * 0.28});
    triangle->addLineTo({disc.minX() + side * 0.74, disc.midY()});
    triangle->addLineTo({disc.minX() + side * 0.38, disc.maxY() - side * 0.28});
    triangle->close();
    context.fill(*triangle);
}

void drawPause(ui::GraphicsContext& context, const ui::Rect& disc) {
    const double side = disc.width();
    // The bars cover 0.33 to 0.45 and 0.55 to 0.67 of the width, evenly either side of the middle.
    for (double left : {0.33, 0.55}) {
        context.fill(*ui::BezierPath::roundedRect(
            ui::Rect(disc.minX() + side * left, disc.minY() + side * 0.3, side * 0.12, side * 0.4), side * 0.02));
    }
}

void drawCross(ui::GraphicsContext& context, const ui::Rect& disc) {
    const double inset = disc.width() * 0.34;
    const ui::Rect box = disc.insetBy(inset, inset);
    auto cross = ui::BezierPath::create();
    cross->moveTo({box.minX(), box.minY()});
    cross->addLineTo({box.maxX(), box.maxY()});
    // A second moveTo starts a separate stroke; a line here would join the two diagonals along the
    // side.
    cross->moveTo({box.maxX(), box.minY()});
    cross->addLineTo({box.minX(), box.maxY()});
    // In the 30-point close disc the line is 2.1 points wide; the floor of 1.5 takes over in discs
    // narrower than about 21 points.
    cross->lineWidth = std::max(1.5, disc.width() * 0.07);
    cross->lineCapStyle = ui::LineCap::round;
    context.stroke(*cross);
}

// Draws the frame of the player's item at its current time and, when controls show, the player's controls over it:
// close at the top, play or pause in the middle, and along the foot the time played, a position bar and the time
// left.
class PlayerView : public fnd::Subclass<PlayerView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PlayerView>& builder) { builder.name("PlayerView"); }

    static constexpr double closeSide = 30;
    static constexpr double playSide = 64;
    static constexpr double footHeight = 44;

    std::shared_ptr<Player> player;
    LayerVideoGravity gravity = LayerVideoGravity::resizeAspect;

    PlayerView() {
        close_->glyph = drawCross;
        close_->setAccessibilityLabel("Close");
        // The callbacks of this control capture `this` unowned, so they must not be called after
        // the view is gone. They read the rate when called, which keeps symbol, label and action
        // in step with a player that is paused from elsewhere or stops at its end.
        playPause_->glyph = [this](ui::GraphicsContext& context, const ui::Rect& disc) {
            playing() ? drawPause(context, disc) : drawPlay(context, disc);
        };
        playPause_->label = [this] { return std::string(playing() ? "Pause" : "Play"); };
        playPause_->addAction(ui::Action("playPause",
                                         [this] {
                                             if (player) {
                                                 playing() ? player->pause() : player->play();
                                             }
                                             setNeedsDisplay();
                                         }),
                              ui::ControlEvents::touchUpInside);
    }

    // Called once make_shared has returned: inside the constructor no shared_ptr owns the view
    // yet, so shared_from_this would fail there.
    void install() {
        addSubview(close_);
        addSubview(playPause_);
    }

    const std::shared_ptr<PlayerControl>& close() const { return close_; }

    void setShowsControls(bool shows) {
        // The flag governs the timeline, which is drawn by the view itself; the two discs are
        // subviews and have to be hidden on their own.
        showsControls_ = shows;
        close_->setHidden(!shows);
        playPause_->setHidden(!shows);
        setNeedsDisplay();
    }

    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const ui::Rect area = bounds();
        const ui::EdgeInsets safe = safeAreaInsets();
        // The close disc takes a touch of the 44-point square around it.
        close_->setFrame(ui::Rect(area.minX() + safe.left + 16, area.minY() + safe.top + 12, closeSide, closeSide));
        // Small views shrink the disc to a third of their shorter side: 120 by 90 gives 30 points,
        // while 390 by 844 keeps the full 64.
        const double side = std::min({playSide, area.width() / 3, area.height() / 3});
        playPause_->setFrame(ui::Rect(area.midX() - side / 2, area.midY() - side / 2, side, side));
    }

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        ui::View::draw(context, rect);
        const ui::Rect area = bounds();
        if (auto frame = currentFrame()) {
            // The picture can be larger than the view when the gravity fills it, hence the clip;
            // restoring the state keeps that clip off the timeline drawn next.
            context.saveGState();
            context.clip(area);
            context.drawImage(*frame, ui::contentsRect(videoContentsGravity(gravity), frame->size(), area));
            context.restoreGState();
        }
        if (showsControls_) {
            drawTimeline(context);
        }
    }

private:
    // Tells the rate asked for, not whether the picture moves: an item still loading counts as
    // playing once play() was called.
    bool playing() const { return player && player->rate() != 0; }

    // The time played and left either side of the position bar, at the foot of the safe area.
    void drawTimeline(ui::GraphicsContext& context) {
        auto item = player ? player->currentItem() : nullptr;
        const double duration = item && item->duration().isValid() ? item->duration().seconds() : 0;
        // An unknown duration counts as 0, which also forces the elapsed time to 0; the texts then
        // read "0:00" and "-0:00" and the bar stays empty.
        const double elapsed =
            std::clamp(player ? player->currentTime().seconds() : 0.0, 0.0, duration > 0 ? duration : 0.0);
        const ui::Rect area = bounds();
        const ui::EdgeInsets safe = safeAreaInsets();
        const double left = area.minX() + safe.left + 16;
        const double right = area.maxX() - safe.right - 16;
        const double middle = area.maxY() - safe.bottom - footHeight / 2;

        const ui::Font font = ui::Font::systemFont(13, ui::FontWeight::semibold);
        ui::TextAttributes attributes;
        attributes.font = font;
        attributes.foregroundColor = ui::Color::whiteAlpha(1, 0.9);
        // Whole seconds played, and the seconds left counted up, so that the two add up to the duration.
        const ui::AttributedString played(clockText(std::floor(elapsed)), attributes);
        // In a 10-second item at 3.4 seconds, 3 are shown as played and 6.6 is raised to 7 as
        // left.
        const ui::AttributedString remaining("-" + clockText(std::ceil(duration - elapsed)), attributes);
        // Both texts as wide as the longer one could be, so that the bar keeps its length as time moves.
        const double textWidth =
            ui::measureText(ui::AttributedString("-" + clockText(std::ceil(duration)), attributes)).size.width;
        const double textHeight = ui::measureText(played).size.height;
        ui::drawText(context, played, {left, middle - textHeight / 2});
        const double remainingWidth = ui::measureText(remaining).size.width;
        // Set flush right by its own width, while the bar is placed by the reserved width, so a
        // shorter text leaves the bar where it is.
        ui::drawText(context, remaining, {right - remainingWidth, middle - textHeight / 2});

        // With 16 to 374 available and texts 40 wide, the bar starts at 68 and is 358 - 104 = 254
        // long, ending 12 short of the right text's space. In a view too narrow for both texts the
        // length stops at 0.
        const ui::Rect track(left + textWidth + 12, middle - 2, std::max(0.0, right - left - 2 * (textWidth + 12)), 4);
        context.setFillColor(ui::Color::whiteAlpha(1, 0.35));
        context.fill(*ui::BezierPath::roundedRect(track, 2));
        const double fraction = duration > 0 ? elapsed / duration : 0;
        if (fraction > 0) {
            context.setFillColor(ui::Color::whiteAlpha(1, 0.95));
            context.fill(*ui::BezierPath::roundedRect(
                ui::Rect(track.minX(), track.minY(), track.width() * fraction, track.height()), 2));
        }
    }

    // Gives null without a ready item or when no image can be made; draw() then leaves the
    // background showing.
    std::shared_ptr<ui::Image> currentFrame() {
        auto item = player ? player->currentItem() : nullptr;
        if (!item || item->status() != PlayerItemStatus::readyToPlay) {
            return nullptr;
        }
        // The generator is kept between draws and replaced when the asset differs, so two items of
        // one asset share it.
        if (!generator_ || generator_->asset() != item->asset()) {
            generator_ = AssetImageGenerator::create(item->asset());
            // A player shows the video turned as its track says, as a recording held upright is.
            generator_->setAppliesPreferredTrackTransform(true);
        }
        // The picture is fetched during drawing, so the time this takes is added to the draw.
        auto generated = generator_->copyImageAtTime(item->currentTime());
        return generated ? generated->image : nullptr;
    }

    bool showsControls_ = true;
    std::shared_ptr<PlayerControl> close_ = std::make_shared<PlayerControl>();
    std::shared_ptr<PlayerControl> playPause_ = std::make_shared<PlayerControl>();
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
    view->install();
    // The controller owns the view, which owns the close disc and its action; a strong pointer in
    // the action would close that ring and keep them all alive.
    std::weak_ptr<PlayerViewController> weak = std::static_pointer_cast<PlayerViewController>(shared_from_this());
    view->close()->addAction(ui::Action("close",
                                        [weak] {
                                            // The user leaving the full-screen player: a presented one goes.
                                            auto self = weak.lock();
                                            if (!self) {
                                                return;
                                            }
                                            if (self->isPresentedItself()) {
                                                self->dismiss(true);
                                            } else {
                                                // Does nothing when the player is inline, since
                                                // leaving full screen requires having entered it.
                                                self->simulateExitFullScreen();
                                            }
                                        }),
                             ui::ControlEvents::touchUpInside);
    // The view has to be set first: refreshView finds it through viewIfLoaded().
    setView(view);
    refreshView();
}

void PlayerViewController::refreshView() {
    // Before the view is loaded, or if it is of another type, there is nothing to update; settings
    // made early are kept in the fields and reach the view from loadView.
    auto view = std::dynamic_pointer_cast<PlayerView>(viewIfLoaded());
    if (!view) {
        return;
    }
    // Player and gravity go in before setShowsControls, which also requests the redraw that makes
    // them visible.
    view->player = player_;
    view->gravity = gravity_;
    // An inline player is part of someone else's screen, whose own bars would cover the controls: they are the
    // full-screen player's only.
    view->setShowsControls(showsPlaybackControls_ && (fullScreen_ || isPresentedItself()));
}

bool PlayerViewController::isPresentedItself() const {
    auto presenter = presentingViewController();
    // A controller inside a presented container can have a presenter too, but that presenter's
    // presented controller is then the container, not this one.
    return presenter && presenter->presentedViewController().get() == this;
}

void PlayerViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The view may have been loaded before the controller was presented, so whether controls show
    // is decided again here.
    refreshView();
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
    // Lives on the stack for the length of this call, so a delegate must not keep a reference to
    // it.
    ui::ImmediateTransitionCoordinator coordinator;
    if (auto target = delegate()) {
        target->playerViewControllerWillBeginFullScreenPresentation(*this, coordinator);
    }
    // Changed after the delegate has been told, so isFullScreen() still gives the old answer
    // inside its callback.
    fullScreen_ = true;
    refreshView();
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
    refreshView();
    return true;
}

bool PlayerViewController::simulatePictureInPictureStart() {
    if (!allowsPictureInPicture_ || pictureInPicture_) {
        return false;
    }
    // Set before the delegate is asked, which therefore sees picture in picture as active, unlike
    // the full-screen hooks.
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
    // Clears the flag alone: a screen dismissed at the start is not presented again, and the
    // delegate is not told.
    pictureInPicture_ = false;
    return true;
}

} // namespace media
