/*
 * Keeps a position in an asset without a timer: it stores the last settled position, the rate and
 * the clock reading at which the run began, and currentTime() works out the rest on demand.
 * Loading finishes on the main queue, where finishLoading settles the status; the player then
 * moves the item with run, hold and holdAt.
 */
#include "media/PlayerItem.h"

#include "dispatch/Queue.h"

#include <algorithm>

namespace media {

namespace {

// For positions of an item whose duration is not known yet.
constexpr std::int32_t fallbackTimescale = 600;

} // namespace

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}

std::shared_ptr<PlayerItem> PlayerItem::create(const fnd::URL& url) {
    return create(Asset::create(url));
}

std::shared_ptr<PlayerItem> PlayerItem::create(const std::shared_ptr<Asset>& asset) {
    if (!asset) {
        return nullptr;
    }
    auto item = std::make_shared<PlayerItem>(asset);
    item->startLoading();
    return item;
}

void PlayerItem::startLoading() {
    std::weak_ptr<PlayerItem> weak = std::static_pointer_cast<PlayerItem>(shared_from_this());
    asset_->loadValuesAsynchronously([weak] {
        dispatch::Queue::main().async([weak] {
            if (auto item = weak.lock()) {
                item->finishLoading();
            }
        });
    });
}

void PlayerItem::finishLoading() {
    willChangeValueForKey("status");
    if (asset_->isPlayable() && asset_->duration().isValid()) {
        // Duration and position are in place before the change is announced, because the player
        // answers it by asking for the seconds left.
        duration_ = asset_->duration();
        position_ = Time::make(0, duration_.timescale);
        status_ = PlayerItemStatus::readyToPlay;
    } else {
        error_ = asset_->error().value_or(
            AVError::make(AVError::fileFormatNotRecognized, "The item holds nothing that can be played."));
        status_ = PlayerItemStatus::failed;
    }
    didChangeValueForKey("status");
}

Time PlayerItem::currentTime() const {
    if (rate_ == 0) {
        return position_;
    }
    const double elapsed = std::chrono::duration<double>(dispatch::clock().now() - anchor_).count();
    // Settled at 2 seconds, 4 seconds of running at rate 1.5 give 8; if the duration is 6, the
    // duration itself is returned.
    const double seconds = std::max(0.0, position_.seconds() + elapsed * rate_);
    if (duration_.isValid() && seconds >= duration_.seconds()) {
        return duration_;
    }
    return Time::makeWithSeconds(seconds, duration_.isValid() ? duration_.timescale : fallbackTimescale);
}

void PlayerItem::hold() {
    // Read before the rate is cleared: at rate 0 currentTime() gives the old position, and the
    // time played since would be lost.
    position_ = currentTime();
    rate_ = 0;
}

void PlayerItem::holdAt(Time time) {
    position_ = time;
    rate_ = 0;
}

void PlayerItem::run(double rate) {
    // Settles the time played at the previous rate before the anchor moves.
    hold();
    rate_ = rate;
    anchor_ = dispatch::clock().now();
}

bool PlayerItem::isAtEnd() const {
    return duration_.isValid() && currentTime() == duration_;
}

double PlayerItem::secondsLeft(double rate) const {
    if (!duration_.isValid() || rate <= 0) {
        return 0;
    }
    return std::max(0.0, (duration_.seconds() - currentTime().seconds()) / rate);
}

} // namespace media
